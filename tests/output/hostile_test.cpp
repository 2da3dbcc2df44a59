// Saves among hostile files and folders: links planted at temporary names or
// leading out of the maps folder or the workspace, folders in a target's
// place, names no file system should get.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "output/presets.h"
#include "output/commands.h"
#include "output/container.h"
#include "output/pieces.h"
#include "outputfixture.h"
#include "platform/errors.h"
#include "platform/replacingfile.h"
#include "testsupport.h"

using namespace kv;
using namespace outtest;
using kvtest::cp;
using kvtest::readfile;
using kvtest::writefile;
namespace fs = std::filesystem;

namespace {

using answering = answeryes;

// The error text of f, "" when it ends normally.
template <class F>
std::string errorof(F f) {
  // Catches kverror and what derives from it; any other exception escapes and fails the test that
  // called errorof.
  try {
    f();
  } catch (const kverror& e) {
    return e.what();
  }
  return "";
}

// Packing 0 is compact, 1 full and 2 open; format 0 is native and 1 classic. The map comes ready
// filled from mapstate, so these saves need no generation.
genstate saving(int packmode, int outformat = 0) {
  genstate g = mapstate(8, 8);
  g.packmode = static_cast<packing>(packmode);
  g.outformat = static_cast<mapformat>(outformat);
  return g;
}

}  // namespace

TEST(Hostile, LinksAtTemporaryNamesAreNeverWrittenThrough) {
  struct linkcase {
    int packmode, outformat;
    std::string link;  // planted under maps/, pointing at ../victim
    std::string saved;
  };
  // The planted names are the target's own name with .kvtmp behind it, or .kvtmp0 and .kvtmp1;
  // each save must get past the link and still produce its file.
  const std::vector<linkcase> cases = {
      {0, 0, "Random.kvmap.kvtmp", "Random.kvmap"},
      {0, 0, ".kvtmp0", "Random.kvmap"},
      {2, 0, ".kvtmp1", "Random.dat"},
      {2, 0, "Random.cfg.kvtmp", "Random.cfg"},
      {0, 1, ".kvtmp0", "Random.wrl"},
      {0, 1, "Random.wrl.kvtmp", "Random.wrl"},
  };
  for (const linkcase& c : cases) {
    SCOPED_TRACE(c.link);
    kvtest::workfolder wf;
    makefolders();
    writefile("victim", "not yours");
    // A relative link is resolved from the folder that holds it, so ../victim under maps is the
    // victim file at the top of the work folder.
    fs::create_symlink("../victim", "maps/" + c.link);
    genstate g = saving(c.packmode, c.outformat);
    answering ask;
    savemap(g, ask);
    EXPECT_EQ(readfile("victim"), bytes("not yours"));
    // symlink_status looks at the name itself without following it, so a link that ended up at the
    // target's name would fail here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("maps/" + c.saved)));
  }
}

TEST(Hostile, PresetAndPreviewAreNeverWrittenThroughLinks) {
  for (const std::string link : {"Random.sav.new", ".kvtmp0", "Random.sav", "tmpminimap.bmp"}) {
    SCOPED_TRACE(link);
    kvtest::workfolder wf;
    makefolders();
    // makefolders has already written a preview, and create_symlink fails on a name that exists,
    // as it would in the tmpminimap.bmp case.
    fs::remove("maps/randomizer/tmpminimap.bmp");
    writefile("victim", "not yours");
    // This folder lies one level deeper than maps, hence two steps up to reach the victim.
    fs::create_symlink("../../victim", "maps/randomizer/" + link);
    genstate g = mapstate(8, 8);
    g.presets.assign(1, presettyp{});
    savepreset(g, 0);
    g.islandcount = g.lakecount = g.objectcount = 0;
    generatemap(g);  // writes the preview
    EXPECT_EQ(readfile("victim"), bytes("not yours"));
    EXPECT_EQ(readfile("maps/randomizer/Random.sav").size(), presetfilesize);
    // Two of the links stand at the final names themselves; the writers must replace such a link
    // with a regular file, not write into its target.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("maps/randomizer/Random.sav")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("maps/randomizer/tmpminimap.bmp")));
  }
}

TEST(Hostile, NamesFromTheMapTypeStayInsideTheMapsFolderByWhereTheyLead) {
  struct confinecase {
    std::string passfile;  // UTF-8, relative to maps/
    bool refused;
  };
  const std::vector<confinecase> cases = {
      {"out\\pass.dat", true},                  // a linked folder leading out
      {"лес\\leak.pas", true},                  // a linked file leading out
      {"deep\\x\\..\\..\\leak.dat", true},  // ".." behind a link, inside by its text
      {"alias\\тайлы.pas", false},              // a link that stays inside
      {"лес\\same.pas", false},
  };
  // Both formats read the passability table: the native one in full packing, which is mode 1, and
  // the classic one.
  for (int outformat : {0, 1}) {
    for (const confinecase& c : cases) {
      SCOPED_TRACE(c.passfile + (outformat ? " classic" : " full"));
      kvtest::workfolder wf;
      makefolders();
      // The outside files exist and are 30 bytes long like the real table, so a refusal comes from
      // where the path leads, not from a missing or short file.
      writefile("outside/pass.dat", std::string(30, '\1'));
      fs::create_directory_symlink("../outside", "maps/out");
      writefile("outside/a/leak.dat", std::string(30, '\2'));
      fs::create_directories("outside/a/b/x");
      // Taken as text, deep\x\..\..\leak.dat shortens to leak.dat inside maps. Followed on disk,
      // deep is outside/a/b, x lies in it, and two steps up end in outside/a, where leak.dat
      // exists.
      fs::create_directory_symlink("../outside/a/b", "maps/deep");
      fs::create_symlink("../../outside/pass.dat", "maps/лес/leak.pas");
      fs::create_directory_symlink("лес", "maps/alias");
      fs::create_symlink("тайлы.pas", "maps/лес/same.pas");
      genstate g = saving(1, outformat);
      // The path is set on the type kept in the map, because a save takes its paths from there and
      // not from the state's list of types.
      g.map->type.passfile = cp(c.passfile);
      answering ask;
      EXPECT_EQ(errorof([&] { savemap(g, ask); }), c.refused ? "Invalid filename" : "");
      // A refused save must not leave a target file either.
      EXPECT_EQ(fs::exists(outformat ? "maps/Random.wrl" : "maps/Random.kvmap"), !c.refused);
    }
  }
  // The tile sheet, cut for the classic format, the same way.
  kvtest::workfolder wf;
  makefolders();
  fs::create_directories("outside");
  // An exact copy of the good sheet, so its place outside maps is the one thing wrong with it.
  fs::copy_file("maps/лес/Тайлы.bmp", "outside/sheet.bmp");
  fs::create_directory_symlink("../outside", "maps/out");
  genstate g = saving(0, 1);
  g.map->type.blocksfile = "out\\sheet.bmp";
  answering ask;
  EXPECT_EQ(errorof([&] { savemap(g, ask); }), "Invalid filename");
  EXPECT_FALSE(fs::exists("maps/Random.wrl"));
}

TEST(Hostile, PackingNeverFollowsALinkOutOfTheWorkspace) {
  struct packcase {
    std::string what;
    bool refused;
  };
  // A link to a folder is refused even when it stays inside: "folder in" points at its own folder,
  // and following it would give w/sub/link/link and so on without end. A link to a file inside the
  // folder is accepted.
  for (const packcase& c : {packcase{"file out", true}, packcase{"folder out", true},
                            packcase{"folder in", true}, packcase{"file in", false}}) {
    SCOPED_TRACE(c.what);
    kvtest::workfolder wf;
    writefile("w/a", "a");
    writefile("w/sub/b", "b");
    writefile("secret", "private");
    fs::create_directories("elsewhere");
    if (c.what == "file out") fs::create_symlink("../../secret", "w/sub/link");
    if (c.what == "folder out") fs::create_directory_symlink("../elsewhere", "w/link");
    if (c.what == "folder in") fs::create_directory_symlink(".", "w/sub/link");  // a loop
    if (c.what == "file in") fs::create_symlink("../a", "w/sub/link");
    std::string path;
    try {
      packfolder("w", "out.kvmap");
    } catch (const ioerror& e) {
      EXPECT_STREQ(e.what(), "Invalid filename");
      // The error names the link as it was met in the folder, not the place it leads to; path
      // stays empty when packing succeeds.
      path = e.path();
    }
    EXPECT_EQ(path, c.refused ? (c.what == "folder out" ? "w/link" : "w/sub/link") : "");
    if (!c.refused) {
      std::vector<uint8_t> packed = readfile("out.kvmap");
      EXPECT_EQ(std::string(packed.begin(), packed.end()).find("private"), std::string::npos);
    }
  }
}

TEST(Hostile, PackingRefusesNamesThatBeginAsTheProgramsOwnTemporaries) {
  // The second name shows that letter case makes no difference, the third that subfolders are
  // checked too.
  for (const std::string name : {".kvtmp0-1-2-abcdef", ".KvOld0-1-x", "sub/.kvjournal-1-0-abcdef"}) {
    SCOPED_TRACE(name);
    kvtest::workfolder wf;
    writefile("w/a", "a");
    writefile("w/" + name, "left by a killed run");
    std::string message;
    try {
      packfolder("w", "out.kvmap");
    } catch (const refusal& e) {
      message = e.what();
    }
    // If packfolder doesn't throw, message is still empty and the search fails, so a missing
    // refusal is caught as well.
    EXPECT_NE(message.find("занято Рандомайзером"), std::string::npos) << message;
  }
}

TEST(Hostile, OpenModeReplacesAllThreeFilesOrNone) {
  kvtest::workfolder wf;
  makefolders();
  // Older files under two of the three target names; both must keep these bytes after the failed
  // save.
  writefile("maps/Random.cfg", "old cfg");
  writefile("maps/Random.dat", "old dat");
  // The third file's name is taken by a folder: its rename must fail.
  fs::create_directories("maps/Random-minimap.bmp/inside");
  genstate g = saving(2);
  answering ask;
  EXPECT_EQ(errorof([&] { savemap(g, ask); }), "File access denied");
  EXPECT_EQ(readfile("maps/Random.cfg"), bytes("old cfg"));
  EXPECT_EQ(readfile("maps/Random.dat"), bytes("old dat"));
  // filesin leaves out folders, so the folder in the third file's place is not listed, while a
  // leftover temporary file would be.
  EXPECT_EQ(filesin("maps"), (std::vector<std::string>{"Random.cfg", "Random.dat"}));
}

TEST(Hostile, AFailedRenamePutsTheOlderFilesBack) {
  kvtest::workfolder wf;
  // Only the first of the three temporaries is made; new-b and new-c stay missing on purpose.
  writefile("new-a", "new a");
  writefile("a", "old a");
  writefile("b", "old b");
  // The second temporary is missing: the first is renamed before that fails.
  EXPECT_EQ(errorof([] { replaceall({{"new-a", "a"}, {"new-b", "b"}, {"new-c", "c"}}); }),
            "File not found");
  EXPECT_EQ(readfile("a"), bytes("old a"));
  EXPECT_EQ(readfile("b"), bytes("old b"));
  EXPECT_FALSE(fs::exists("c"));
  // new-a is gone as well: the failed replacement gives back the older files and keeps none of the
  // new ones.
  EXPECT_EQ(filesin("."), (std::vector<std::string>{"a", "b"}));
}

TEST(Hostile, NamesNoFileSystemShouldGetAreInvalidFilenames) {
  // The name with a zero byte needs its length given, since a plain literal would stop at that
  // byte and become the valid name "a".
  const std::vector<std::string> names = {"", "a\nb", "a\rb", std::string("a\0b", 3), "\x01",
                                          "a\x7f", "tab\there", "a/b", ".."};
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    kvtest::workfolder wf;
    makefolders();
    // The piece must still be there at the end, which shows that the name is refused before the
    // save touches temp.
    writefile("temp/piece", "p");
    genstate g = saving(2);
    g.mapname = name;
    // savepreset builds its file name from mapname too, so the same names must be refused there.
    g.presets.assign(1, presettyp{});
    answering ask;
    EXPECT_EQ(errorof([&] { savemap(g, ask); }), "Invalid filename");
    EXPECT_EQ(errorof([&] { savepreset(g, 0); }), "Invalid filename");
    EXPECT_TRUE(filesin("maps").empty());
    EXPECT_EQ(filesin("maps/randomizer"), std::vector<std::string>{"tmpminimap.bmp"});
    EXPECT_EQ(filesin("temp"), std::vector<std::string>{"piece"});
  }
}

TEST(Hostile, NamesUpToTheLimitAreSavedAndOneByteMoreIsRefused) {
  struct lengthcase {
    int packmode, outformat;
    std::string name;  // UTF-8
    bool fits;
  };
  std::string zh124, zh125;
  for (int i = 0; i < 124; ++i) zh124 += "Ж";
  zh125 = zh124 + "Ж";
  // The longest file name a save produces may have 255 bytes: 249 + 6 for .kvmap, 243 + 12 for
  // -minimap.bmp, 251 + 4 for .wrl. Bytes are counted in UTF-8, where Ж takes two: 124 letters
  // give 248 + 6 = 254, which fits, and 125 give 256, which does not.
  const std::vector<lengthcase> cases = {
      {0, 0, std::string(249, 'n'), true},  {0, 0, std::string(250, 'n'), false},
      {2, 0, std::string(243, 'n'), true},  {2, 0, std::string(244, 'n'), false},
      {0, 1, std::string(251, 'n'), true},  {0, 1, std::string(252, 'n'), false},
      {1, 0, zh124, true},                  {1, 0, zh125, false},
  };
  for (const lengthcase& c : cases) {
    SCOPED_TRACE(std::to_string(c.name.size()) + " bytes, mode " + std::to_string(c.packmode));
    kvtest::workfolder wf;
    makefolders();
    genstate g = saving(c.packmode, c.outformat);
    g.mapname = cp(c.name);
    answering ask;
    EXPECT_EQ(errorof([&] { savemap(g, ask); }), c.fits ? "" : "Invalid filename");
    // Open packing leaves three files, the other modes one, and a refused name none, not even
    // those of the three whose shorter endings would fit.
    EXPECT_EQ(filesin("maps").size(), c.fits ? (c.packmode == 2 ? 3u : 1u) : 0u);
    EXPECT_TRUE(filesin("temp").empty());
  }
  // A preset name of 251 bytes fits with ".sav"; 252 does not.
  kvtest::workfolder wf;
  makefolders();
  genstate g = mapstate(8, 8);
  g.presets.assign(1, presettyp{});
  g.mapname = std::string(251, 'p');
  EXPECT_EQ(errorof([&] { savepreset(g, 0); }), "");
  g.mapname += "p";
  EXPECT_EQ(errorof([&] { savepreset(g, 0); }), "Invalid filename");
}
