/*
 * Checks what saving a map leaves on disk: which files appear under maps, what bytes they hold,
 * and what becomes of the workspace temp and of the preview in maps/randomizer. A save test sets
 * up a work folder, fills it with makefolders, builds a state with mapstate and adjusts format,
 * packing or name before saving. savemap does the save itself; savecommand saves too and then
 * deletes the preview, even when the user says no. A failed save must keep the older map, and a
 * refused one must not even clear the workspace. The last tests try copyfile and clearworkdir on
 * their own.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "kvmapreader.h"
#include "app/mapcommands.h"
#include "output/commands.h"
#include "output/pieces.h"
#include "outputfixture.h"
#include "platform/errors.h"
#include "testsupport.h"

using namespace kv;
using namespace outtest;
using kvtest::cp;
using kvtest::readfile;
using kvtest::writefile;
namespace fs = std::filesystem;

namespace {

// Stands in for the user: gives the same fixed answer to every size question and records each one,
// so an empty asked proves that nothing was asked.
struct answering : userchoices {
  explicit answering(bool yes) : yes(yes) {}
  bool confirmclassicsize(const text& question) override {
    asked.push_back(question);
    return yes;
  }
  bool yes;
  std::vector<text> asked;
};

// The pieces of g as the writers make them, for comparison with saved maps.
struct pieces {
  std::vector<uint8_t> dat, bmp, cfg;
};
// Reads the current packmode and mapname for map.cfg, so a test must set both before calling this.
// It works in a folder of its own and removes it again, which keeps temp and maps untouched for
// the checks that follow.
pieces expectedpieces(genstate g) {
  fs::create_directories("expect");
  writemapdat(*g.map, "expect\\map.dat");
  writeminibmp(*g.map, "expect\\minimap.bmp");
  writemapcfg(*g.map, g.packmode, g.mapname, "expect\\map.cfg");
  pieces p{readfile("expect/map.dat"), readfile("expect/minimap.bmp"), readfile("expect/map.cfg")};
  fs::remove_all("expect");
  return p;
}

// The source files that a full save copies in unchanged as blocks.bmp and pass.dat. They are read
// from disk at each call, so makefolders must have run in the current work folder.
std::vector<uint8_t> sheetbytes() { return readfile("maps/лес/Тайлы.bmp"); }
std::vector<uint8_t> passbytes() { return readfile("maps/лес/тайлы.pas"); }

}  // namespace

TEST(SaveMap, CompactEndToEnd) {
  kvtest::workfolder wf;
  makefolders();
  // A stale file in the workspace must be cleared before packing: it may show up neither in temp
  // afterwards nor among the container's entries.
  writefile("temp/leftover", "x");
  genstate g = mapstate(112, 112);
  const pieces want = expectedpieces(g);
  answering ask(true);
  const auto saved = savecommand(g, ask);
  EXPECT_EQ(saved, (std::vector<text>{"maps\\Random.kvmap"}));
  EXPECT_TRUE(ask.asked.empty());
  EXPECT_TRUE(filesin("temp").empty());
  EXPECT_EQ(filesin("maps"), (std::vector<std::string>{"Random.kvmap"}));
  EXPECT_TRUE(filesin("maps/randomizer").empty());  // the preview is gone

  const kvcontainer c = readkvmap(readfile("maps/Random.kvmap"));
  // ASSERT rather than EXPECT, because the lines below index root by position and would read out
  // of range if an entry were absent.
  ASSERT_EQ(names(c.root), (std::vector<std::string>{"map.cfg", "map.dat", "minimap.bmp"}));
  EXPECT_EQ(c.root[0].data, want.cfg);
  EXPECT_EQ(c.root[1].data, want.dat);
  EXPECT_EQ(c.root[2].data, want.bmp);
  // The container is made of whole 512-byte blocks: 79 of them, 40448 bytes, for this map.
  EXPECT_EQ(readfile("maps/Random.kvmap").size(), 79u * 512);

  // Saving again with the same name replaces the first save.
  g.packmode = packing::full;
  // The preview is already gone here, so this also shows that a save does not need it. Five
  // entries are the three pieces plus the sheet and the passability table.
  savemap(g, ask);
  EXPECT_EQ(readkvmap(readfile("maps/Random.kvmap")).root.size(), 5u);
}

TEST(SaveMap, FullPacksSheetAndPassability) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = mapstate(20, 10);
  g.packmode = packing::full;
  const pieces want = expectedpieces(g);
  answering ask(true);
  savemap(g, ask);
  EXPECT_TRUE(filesin("temp").empty());
  const kvcontainer c = readkvmap(readfile("maps/Random.kvmap"));
  ASSERT_EQ(names(c.root),
            (std::vector<std::string>{"blocks.bmp", "map.cfg", "map.dat", "minimap.bmp", "pass.dat"}));
  EXPECT_EQ(c.root[0].data, sheetbytes());
  EXPECT_EQ(c.root[1].data, want.cfg);
  EXPECT_EQ(c.root[4].data, passbytes());
  // Spells the text out as well, since comparing with want.cfg alone would miss a mistake in
  // writemapcfg, which makes both sides.
  EXPECT_EQ(c.root[1].data, bytes(cp("Размерx=20\r\nРазмерy=10\r\nКарта=map.dat\r\nБлоки=blocks.bmp\r\n"
                                     "Проходимость=pass.dat\r\nМиникарта=minimap.bmp\r\n")));
}

TEST(SaveMap, OpenWritesLooseFiles) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = mapstate(13, 7);
  g.packmode = packing::open;
  // The name is held in the program's single-byte encoding, while the file names checked below are
  // in the host's, so the save has to convert it.
  g.mapname = cp("Остров");
  const pieces want = expectedpieces(g);
  answering ask(true);
  const auto saved = savemap(g, ask);
  EXPECT_EQ(saved.size(), 3u);
  EXPECT_TRUE(filesin("temp").empty());
  EXPECT_EQ(filesin("maps"),
            (std::vector<std::string>{"Остров-minimap.bmp", "Остров.cfg", "Остров.dat"}));
  EXPECT_EQ(readfile("maps/Остров.cfg"), want.cfg);
  EXPECT_EQ(readfile("maps/Остров.dat"), want.dat);
  EXPECT_EQ(readfile("maps/Остров-minimap.bmp"), want.bmp);
}

TEST(SaveMap, WorkspaceFolderIsPackedAsSubfolder) {
  kvtest::workfolder wf;
  makefolders();
  writefile("temp/extra/note.txt", "note");
  genstate g = mapstate(8, 8);
  answering ask(true);
  savemap(g, ask);
  EXPECT_TRUE(filesin("temp").empty());
  EXPECT_TRUE(fs::exists("temp/extra/note.txt"));  // folders stay in the workspace
  const kvcontainer c = readkvmap(readfile("maps/Random.kvmap"));
  ASSERT_EQ(names(c.root), (std::vector<std::string>{"extra", "map.cfg", "map.dat", "minimap.bmp"}));
  EXPECT_EQ(c.root[0].flags, 0x1000);
  // A subfolder's listing starts with a ".." entry, which the root does not have, so note.txt is
  // child 1 and not 0.
  ASSERT_EQ(names(c.root[0].children), (std::vector<std::string>{"..", "note.txt"}));
  EXPECT_EQ(c.root[0].children[1].data, bytes("note"));
}

TEST(SaveMap, Classic112AsksNothing) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = mapstate(112, 112);
  g.outformat = mapformat::classic;
  g.packmode = packing::full;  // not looked at
  // Answers no, so that a question asked by mistake would also stop the save and leave no world
  // file.
  answering ask(false);
  const auto saved = savecommand(g, ask);
  EXPECT_TRUE(ask.asked.empty());
  EXPECT_EQ(saved, (std::vector<text>{"maps\\Random.wrl"}));
  EXPECT_EQ(filesin("maps"), (std::vector<std::string>{"Random.wrl"}));
  EXPECT_TRUE(filesin("temp").empty());
  EXPECT_TRUE(filesin("maps/randomizer").empty());
  const auto w = readfile("maps/Random.wrl");
  // 112 x 112 is 12544 cells at three bytes each, and each of the 20 tiles adds 4097 bytes: 779 +
  // 37632 + 81940 = 120351.
  ASSERT_EQ(w.size(), 779u + 3 * 12544 + 4097 * 20);
  EXPECT_EQ(u16at(w, 5), 112);
  // The class bytes start at offset 9, so cell 5 is byte 14.
  EXPECT_EQ(w[9 + 5], g.map->classmap[5]);
  EXPECT_EQ(w.back(), 100 + 19);  // the passability table's byte of tile 19
}

TEST(SaveMap, ClassicSizeQuestion) {
  // One side other than 112 is enough to bring up the question, whichever side it is.
  for (auto [w, h] : {std::pair{100, 112}, std::pair{112, 100}}) {
    for (bool yes : {false, true}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (yes ? " yes" : " no"));
      kvtest::workfolder wf;
      makefolders();
      genstate g = mapstate(w, h);
      g.outformat = mapformat::classic;
      answering ask(yes);
      const auto saved = savemap(g, ask);
      ASSERT_EQ(ask.asked.size(), 1u);
      EXPECT_EQ(ask.asked[0], classicsizequestion());
      EXPECT_TRUE(filesin("temp").empty());
      if (yes) {
        // 100 x 112 is 11200 cells, so only the middle term differs from the 112 x 112 file: 779 +
        // 33600 + 81940 = 116319.
        EXPECT_EQ(readfile("maps/Random.wrl").size(), 779u + 3 * 11200 + 4097 * 20);
      } else {
        EXPECT_TRUE(saved.empty());
        EXPECT_TRUE(filesin("maps").empty());
        EXPECT_TRUE(fs::exists("maps/randomizer/tmpminimap.bmp"));  // nothing deleted
        savecommand(g, ask);
        EXPECT_FALSE(fs::exists("maps/randomizer/tmpminimap.bmp"));  // the button deletes it
        EXPECT_TRUE(filesin("maps").empty());
      }
    }
  }
}

TEST(SaveMap, ClassicSizeQuestionText) {
  const text q = classicsizequestion();
  EXPECT_EQ(q.rfind("Vavove: ", 0), 0u);
  const size_t at = q.find("112");
  ASSERT_NE(at, text::npos);
  // Offsets count single bytes from the first "112": the letter is at 3, the second "112", the
  // full stop and the two line-end characters fill 4 to 9, and the last sentence starts at 10. The
  // line end is \n\r, not the usual \r\n.
  EXPECT_EQ(static_cast<uint8_t>(q[at + 3]), 0xF5);  // the Cyrillic letter
  EXPECT_EQ(q.substr(at + 4, 6), "112.\n\r");
  EXPECT_EQ(q.substr(at + 10), cp("Всё равно?"));
  EXPECT_EQ(q, cp("Vavove: Данная карта не будет работать в QorClassic, т.к. размер отличен от "
                  "112х112.\n\rВсё равно?"));
}

// The classic cases use compact packing and still fail, because a world file needs the sheet and
// the passability table whatever the packing.
TEST(SaveMap, MissingSheetOrPassabilityKeepsOlderMap) {
  struct failcase {
    mapformat format;
    packing pack;
    const char* missing;
    const char* result;
  };
  for (failcase c : {failcase{mapformat::native, packing::full, "maps/лес/Тайлы.bmp", "maps/Random.kvmap"},
                     failcase{mapformat::native, packing::full, "maps/лес/тайлы.pas", "maps/Random.kvmap"},
                     failcase{mapformat::classic, packing::compact, "maps/лес/Тайлы.bmp", "maps/Random.wrl"},
                     failcase{mapformat::classic, packing::compact, "maps/лес/тайлы.pas", "maps/Random.wrl"}}) {
    SCOPED_TRACE(std::string(c.missing) + " " + c.result);
    kvtest::workfolder wf;
    makefolders();
    fs::remove(c.missing);
    writefile(c.result, "older map, byte for byte");
    genstate g = mapstate(112, 112);
    g.outformat = c.format;
    g.packmode = c.pack;
    answering ask(true);
    try {
      savecommand(g, ask);
      FAIL() << "no error";
    } catch (const ioerror& e) {
      EXPECT_STREQ(e.what(), "File not found");
    }
    EXPECT_EQ(readfile(c.result), bytes("older map, byte for byte"));
    // filesin lists files and not folders, so the one entry is the older map; the subfolders of
    // maps do not count.
    EXPECT_EQ(filesin("maps").size(), 1u);  // no temporary left behind
  }
}

TEST(SaveMap, FailedPackKeepsOlderMap) {
  kvtest::workfolder wf;
  makefolders();
  fs::create_directories("temp/sub");
  // A link to nothing is listed but cannot be opened, so packing fails partway. It has to sit in a
  // subfolder, since clearing the workspace deletes only the files directly in temp.
  fs::create_symlink("missing-target", "temp/sub/broken");
  writefile("maps/Random.kvmap", "older");
  genstate g = mapstate(8, 8);
  answering ask(true);
  EXPECT_THROW(savemap(g, ask), ioerror);
  EXPECT_EQ(readfile("maps/Random.kvmap"), bytes("older"));
  EXPECT_EQ(filesin("maps"), (std::vector<std::string>{"Random.kvmap"}));
}

TEST(SaveMap, MoreTilesThanTheSheetHoldsWritesNoWorldFile) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = mapstate(112, 112);
  g.outformat = mapformat::classic;
  // The sheet holds 20 tiles, so cutting the 21st reads past its end. No partly written world file
  // may remain.
  g.map->type.tilecount = 21;
  answering ask(true);
  EXPECT_THROW(savemap(g, ask), ioerror);
  EXPECT_TRUE(filesin("maps").empty());
}

TEST(SaveMap, RefusalsWriteNothing) {
  struct refusecase {
    const char* what;
    void (*change)(genstate&);
  };
  const refusecase cases[] = {
      {"no map yet", [](genstate& g) { g.map.reset(); }},
      {"backslash", [](genstate& g) { g.mapname = "a\\b"; }},
      {"slash", [](genstate& g) { g.mapname = "a/b"; }},
      {"dot", [](genstate& g) { g.mapname = "."; }},
      {"dot dot", [](genstate& g) { g.mapname = ".."; }},
      {"classic too wide",
       [](genstate& g) {
         // Width and tile count are 16-bit in a world file; 70000 would wrap to 4464, so such a
         // map has to be refused, not written.
         g = mapstate(70000, 1);
         g.outformat = mapformat::classic;
       }},
      {"classic too many tiles",
       [](genstate& g) {
         g.outformat = mapformat::classic;
         g.map->type.tilecount = 70000;
       }},
      {"unknown format", [](genstate& g) { g.outformat = static_cast<mapformat>(2); }},
      {"unknown packing", [](genstate& g) { g.packmode = static_cast<packing>(3); }},
  };
  for (const refusecase& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::workfolder wf;
    makefolders();
    writefile("temp/piece", "kept");
    genstate g = mapstate(30, 30);
    c.change(g);
    answering ask(true);
    // kverror is the common base of ioerror and refusal, so cases of both kinds pass here; the
    // next test tells them apart.
    EXPECT_THROW(savecommand(g, ask), kverror);
    // The classic cases are not 112 x 112, so an empty list shows that the refusal comes before
    // the size question.
    EXPECT_TRUE(ask.asked.empty());
    EXPECT_EQ(filesin("maps"), std::vector<std::string>{});
    // The workspace file survives, so the checks run before anything is cleared.
    EXPECT_EQ(filesin("temp"), std::vector<std::string>{"piece"});
    EXPECT_TRUE(fs::exists("maps/randomizer/tmpminimap.bmp"));
  }
}

TEST(SaveMap, InvalidNameIsAnInputOutputError) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = mapstate(8, 8);
  g.mapname = "..";
  answering ask(true);
  try {
    savemap(g, ask);
    FAIL() << "no error";
  } catch (const ioerror& e) {
    EXPECT_STREQ(e.what(), "Invalid filename");
  }
  // A fresh state brings back a valid name, leaving the absent map as the only reason to fail.
  g = mapstate(8, 8);
  g.map.reset();
  EXPECT_THROW(savemap(g, ask), refusal);
}

TEST(FileOps, CopyFile) {
  kvtest::workfolder wf;
  writefile("empty", "");
  writefile("full", std::string(70000, 'q'));
  writefile("dest", "older and longer");
  // The target already holds text, so an empty result shows that its old content is cut off and
  // not just overwritten from the start.
  copyfile("empty", "dest");
  EXPECT_TRUE(readfile("dest").empty());
  copyfile("full", "dest");
  EXPECT_EQ(readfile("dest").size(), 70000u);
  struct copycase {
    const char *from, *to, *error;
  };
  for (copycase c : {copycase{"missing", "d2", "File not found"},
                     copycase{"full", "nofolder\\d2", "Invalid filename"},
                     copycase{"full", ".", "File access denied"}}) {
    SCOPED_TRACE(c.to);
    try {
      copyfile(c.from, c.to);
      FAIL() << "no error";
    } catch (const ioerror& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  // The source is opened before the target is created: copying from a missing file must not leave
  // an empty d2.
  EXPECT_FALSE(fs::exists("d2"));
}

TEST(FileOps, ClearWorkdirDeletesFilesOnly) {
  kvtest::workfolder wf;
  genstate g = kvtest::teststate();
  writefile("temp/a.dat", "a");
  writefile("temp/.hidden", "h");
  writefile("temp/sub/inner", "i");
  // A read-only file must be deleted too, as must the hidden one.
  fs::permissions("temp/a.dat", fs::perms::owner_read);
  clearworkdir(g);
  EXPECT_TRUE(filesin("temp").empty());
  EXPECT_TRUE(fs::exists("temp/sub/inner"));
  fs::remove_all("temp");
  clearworkdir(g);  // a missing workspace is no error
  EXPECT_EQ(previewpath(g), "maps\\randomizer\\tmpminimap.bmp");
}
