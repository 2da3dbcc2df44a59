/*
 * Exercises the generator's presets: listing the .sav files of maps/randomizer into a table,
 * applying an entry to the generation settings, and saving the settings back as a 32-byte file.
 * The tests that touch files open a workfolder first and then use relative paths; file contents
 * come from presetfile, and whole entries are compared through samepreset. State travels in the
 * genstate, whose presets table and presetindex link loadpresets, applypreset and savepreset,
 * while the names come back in a separate list with matching positions. A listing that found files
 * leaves one spare entry behind theirs.
 */
#include "output/presets.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/errors.h"
#include "testsupport.h"
#include "teststate.h"

namespace fs = std::filesystem;
using kvtest::cp;
using kvtest::putu32;
using kvtest::readfile;
using kvtest::workfolder;
using kvtest::writefile;

namespace {

// The cast is defined for negative values too: -7 is written as the bits of 0xFFFFFFF9. Eight
// values make the 32 bytes of a whole preset.
std::string presetfile(std::initializer_list<int32_t> values) {
  std::string out;
  for (int32_t v : values) putu32(out, static_cast<uint32_t>(v));
  return out;
}

bool samepreset(const kv::presettyp& a, const kv::presettyp& b) {
  return kv::presetbytes(a) == kv::presetbytes(b);
}

}  // namespace

TEST(Presets, ReadsTheEightValuesInFileOrder) {
  workfolder w;
  // The eight values all differ, so two fields read in the wrong order would show.
  writefile("maps/randomizer/Big.sav", presetfile({100, 80, 30, 10, 12, 5, 200, -7}));
  kv::genstate g = kvtest::teststate();
  std::vector<kv::text> names;
  kv::loadpresets(g, names);
  ASSERT_EQ(names, std::vector<kv::text>{"Big"});
  ASSERT_EQ(g.presets.size(), 2u);
  const kv::presettyp& p = g.presets[0];
  EXPECT_EQ(p.width, 100);
  EXPECT_EQ(p.height, 80);
  EXPECT_EQ(p.islandcount, 30);
  EXPECT_EQ(p.lakecount, 10);
  EXPECT_EQ(p.islandsize, 12);
  EXPECT_EQ(p.lakesize, 5);
  EXPECT_EQ(p.objectcount, 200);
  EXPECT_EQ(p.seed, -7);

  // applypreset takes entry presetindex into the settings and currentpreset gathers the settings
  // again, so a field lost on either way breaks the equality.
  g.presetindex = 0;
  ASSERT_TRUE(kv::applypreset(g));
  EXPECT_TRUE(samepreset(kv::currentpreset(g), p));
}

TEST(Presets, NamesAndTableAfterAListing) {
  workfolder w;
  // A file called just ".sav" has no extension for std::filesystem, yet it is listed, with an
  // empty name.
  writefile("maps/randomizer/.sav", presetfile({1, 0, 0, 0, 0, 0, 0, 0}));
  writefile(fs::path(u8"maps/randomizer/Остров.SAV"), presetfile({2, 0, 0, 0, 0, 0, 0, 0}));
  // Longer files are read in their first 32 bytes.
  writefile("maps/randomizer/b.sav", presetfile({3, 0, 0, 0, 0, 0, 0, 0, 99, 99}));
  // Neither another extension nor a folder is listed, even when the folder's name ends in .sav.
  writefile("maps/randomizer/notes.txt", "x");
  fs::create_directories("maps/randomizer/folder.sav");

  kv::genstate g = kvtest::teststate();
  kv::presettyp spare;
  spare.seed = 1234;
  // Three files need four entries, so the table already has its final size and index 3 is the
  // spare one.
  g.presets.assign(4, kv::presettyp{});
  g.presets[3] = spare;
  std::vector<kv::text> names;
  kv::loadpresets(g, names);
  EXPECT_EQ(names, (std::vector<kv::text>{"", "b", cp("Остров")}));
  ASSERT_EQ(g.presets.size(), 4u);
  EXPECT_EQ(g.presets[0].width, 1);
  EXPECT_EQ(g.presets[1].width, 3);
  EXPECT_EQ(g.presets[2].width, 2);
  // The spare entry keeps what it held.
  EXPECT_TRUE(samepreset(g.presets[3], spare));
}

TEST(Presets, NoFilesKeeps255EntriesAndTheOldOnes) {
  workfolder w;
  fs::create_directories("maps/randomizer");
  kv::genstate g = kvtest::teststate();
  // The table starts with one entry and grows to 255: entry 0 keeps its seed and the added ones
  // hold default values.
  g.presets.assign(1, kv::presettyp{});
  g.presets[0].seed = 5;
  std::vector<kv::text> names;
  kv::loadpresets(g, names);
  EXPECT_TRUE(names.empty());
  ASSERT_EQ(g.presets.size(), 255u);
  EXPECT_EQ(g.presets[0].seed, 5);
  EXPECT_TRUE(samepreset(g.presets[254], kv::presettyp{}));
}

TEST(Presets, AShortFileEndsTheListingUncut) {
  workfolder w;
  writefile("maps/randomizer/a.sav", presetfile({7, 0, 0, 0, 0, 0, 0, 0}));
  // One byte short of a preset. The listing stops here with an error: "a" stays listed, c.sav is
  // not reached, the 8 does not get into entry 1, and the table keeps its 255 entries instead of
  // being cut to the files found.
  writefile("maps/randomizer/b.sav", presetfile({8, 0, 0, 0, 0, 0, 0, 0}).substr(0, 31));
  writefile("maps/randomizer/c.sav", presetfile({9, 0, 0, 0, 0, 0, 0, 0}));
  kv::genstate g = kvtest::teststate();
  std::vector<kv::text> names;
  try {
    kv::loadpresets(g, names);
    FAIL() << "no error";
  } catch (const kv::ioerror& e) {
    EXPECT_STREQ(e.what(), "Read beyond end of file");
    EXPECT_NE(e.path().find("b.sav"), std::string::npos);
  }
  EXPECT_EQ(names, std::vector<kv::text>{"a"});
  EXPECT_EQ(g.presets.size(), 255u);
  EXPECT_EQ(g.presets[0].width, 7);
  EXPECT_EQ(g.presets[1].width, 0);
}

TEST(Presets, AtMost254FilesSoTheSpareEntryFits) {
  workfolder w;
  for (int i = 0; i < 256; ++i) {
    char name[64];
    // The padding to three digits makes the order by name the order by number, so the last name to
    // fit is p253.
    std::snprintf(name, sizeof name, "maps/randomizer/p%03d.sav", i);
    writefile(name, presetfile({i, 0, 0, 0, 0, 0, 0, 0}));
  }
  kv::genstate g = kvtest::teststate();
  std::vector<kv::text> names;
  kv::loadpresets(g, names);
  ASSERT_EQ(names.size(), 254u);
  EXPECT_EQ(names.back(), "p253");
  ASSERT_EQ(g.presets.size(), 255u);
  EXPECT_EQ(g.presets[253].width, 253);

  // Index 254 is the spare entry, the last of the 255, so saving there needs no larger table.
  kv::savepreset(g, static_cast<int32_t>(names.size()));
  EXPECT_EQ(g.presetindex, 254);
  EXPECT_EQ(g.presets.size(), 255u);
}

TEST(Presets, SaveWritesThe32BytesInFieldOrder) {
  workfolder w;
  fs::create_directories("maps/randomizer");
  kv::genstate g = kvtest::teststate();
  // Index 2, saved to below, must already exist in the table.
  g.presets.assign(3, kv::presettyp{});
  g.mapname = cp("Мой");
  g.mapwidth = 100;
  g.mapheight = 80;
  g.islandcount = 30;
  g.lakecount = 10;
  g.islandsize = 12;
  g.lakesize = 5;
  g.objectcount = 200;
  g.seed = -7;
  kv::savepreset(g, 2);
  EXPECT_EQ(g.presetindex, 2);
  std::vector<uint8_t> bytes = readfile(fs::path(u8"maps/randomizer/Мой.sav"));
  std::string expected = presetfile({100, 80, 30, 10, 12, 5, 200, -7});
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  EXPECT_TRUE(samepreset(g.presets[2], kv::currentpreset(g)));
  // Nothing but the preset is left in the folder.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("maps/randomizer")) ++files;
  EXPECT_EQ(files, 1);
}

TEST(Presets, SavingTwiceReplacesTheFile) {
  workfolder w;
  fs::create_directories("maps/randomizer");
  kv::genstate g = kvtest::teststate();
  std::vector<kv::text> names;
  kv::loadpresets(g, names);
  // The file is named after the map name that teststate sets, which the listing below shows to be
  // "Random".
  kv::savepreset(g, 0);
  names.clear();
  kv::loadpresets(g, names);
  ASSERT_EQ(names, std::vector<kv::text>{"Random"});

  g.seed = 42;
  // With one file listed, index 1 is the spare entry. The map name is unchanged, so the save goes
  // to the same Random.sav, and the next listing reads 42 back into entry 0.
  kv::savepreset(g, 1);
  names.clear();
  kv::loadpresets(g, names);
  EXPECT_EQ(names, std::vector<kv::text>{"Random"});
  ASSERT_EQ(g.presets.size(), 2u);
  EXPECT_EQ(g.presets[0].seed, 42);
  // The spare entry still holds what was just saved.
  EXPECT_EQ(g.presets[1].seed, 42);
  EXPECT_EQ(readfile("maps/randomizer/Random.sav").size(), 32u);
}

TEST(Presets, NamesThatAreNoPlainFileNameAreRefused) {
  for (const char* name : {"a\\b", "a/b", ".", "..", "..\\x", "/tmp/x"}) {
    SCOPED_TRACE(name);
    workfolder w;
    // The folder a exists so that "a/b" would have somewhere to land if it were taken as a path.
    fs::create_directories("maps/randomizer/a");
    kv::genstate g = kvtest::teststate();
    g.presets.assign(1, kv::presettyp{});
    g.mapname = name;
    g.seed = 9;
    try {
      kv::savepreset(g, 0);
      FAIL() << "no error";
    } catch (const kv::ioerror& e) {
      EXPECT_STREQ(e.what(), "Invalid filename");
    }
    // The handler ends after the table entry was set.
    EXPECT_EQ(g.presetindex, 0);
    EXPECT_EQ(g.presets[0].seed, 9);
    EXPECT_TRUE(fs::is_empty("maps/randomizer/a"));
    // The name "." with .sav appended would give this file.
    EXPECT_FALSE(fs::exists("maps/randomizer/..sav"));
  }
}

TEST(Presets, AFailedSaveLeavesNoTemporaryFile) {
  workfolder w;
  // The preset's name is taken by a folder: the rename fails.
  fs::create_directories("maps/randomizer/Random.sav");
  kv::genstate g = kvtest::teststate();
  g.presets.assign(1, kv::presettyp{});
  EXPECT_THROW(kv::savepreset(g, 0), kv::ioerror);
  EXPECT_TRUE(fs::is_directory("maps/randomizer/Random.sav"));
  int files = 0;
  // The one entry counted is the folder Random.sav itself.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("maps/randomizer")) ++files;
  EXPECT_EQ(files, 1);

  // A missing folder names the preset, not the temporary file.
  fs::remove_all("maps");
  try {
    kv::savepreset(g, 0);
    FAIL() << "no error";
  } catch (const kv::ioerror& e) {
    EXPECT_STREQ(e.what(), "Invalid filename");
    EXPECT_EQ(e.path(), "maps/randomizer/Random.sav");
  }
}

TEST(Presets, NoEntryIsReadOutsideTheTable) {
  kv::genstate g = kvtest::teststate();
  g.presets.assign(2, kv::presettyp{});
  // The valid indexes are 0 and 1, so 2 is the first one past the end.
  for (int32_t index : {-1, 2, 1000}) {
    g.presetindex = index;
    EXPECT_EQ(kv::selectedpreset(g), nullptr);
    EXPECT_FALSE(kv::applypreset(g));
    // 112 is the width teststate starts with; a refused preset leaves it alone.
    EXPECT_EQ(g.mapwidth, 112);
  }
}
