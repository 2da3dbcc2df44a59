// What a failed save or a missing file is reported as: the file the user
// knows (the map in the maps folder, the preview, the tile sheet a map
// names), never a temporary, and the older files left whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "output/commands.h"
#include "output/tileset.h"
#include "outputfixture.h"
#include "platform/errors.h"
#include "testsupport.h"

using namespace kv;
using namespace outtest;
namespace fs = std::filesystem;

namespace {

// Covers every path the save cases below expect in an error, plus the pieces an open save writes
// beside them. Each file is filled with its own name, so a swap between two of them would show as
// well.
const std::vector<std::string> olderfiles = {"maps/Random.kvmap", "maps/Random.wrl", "maps/Random.cfg",
                                             "maps/Random.dat", "maps/Random-minimap.bmp"};

}  // namespace

TEST(FailedSave, TheErrorNamesTheMapsFileAndTheOlderMapStaysWhole) {
  // path is the file the error must name, relative to the work folder and with forward slashes.
  struct savecase {
    mapformat format;
    packing pack;
    bool fulldisk;  // else the maps folder takes no new files
    std::string path;
  };
  // A 200 x 200 map: the tile grid alone is 80,000 bytes, beyond the limit.
  const std::vector<savecase> cases = {
      {mapformat::native, packing::compact, true, "maps/Random.kvmap"},
      {mapformat::native, packing::full, true, "maps/Random.kvmap"},
      {mapformat::native, packing::open, true, "maps/Random.dat"},
      {mapformat::classic, packing::compact, true, "maps/Random.wrl"},
      {mapformat::native, packing::compact, false, "maps/Random.kvmap"},
      {mapformat::native, packing::open, false, "maps/Random.cfg"},
      {mapformat::classic, packing::compact, false, "maps/Random.wrl"},
  };
  for (const savecase& c : cases) {
    SCOPED_TRACE(c.path + (c.fulldisk ? ", full disk" : ", locked folder"));
    // A new work folder for each case, so that nothing left by one save can affect the next.
    kvtest::workfolder wf;
    makefolders();
    // The older files must be in place before the limit or the lock takes hold, as both would
    // hinder writing them.
    for (const std::string& f : olderfiles) kvtest::writefile(f, "older " + f);
    genstate g = mapstate(200, 200);
    g.outformat = c.format;
    g.packmode = c.pack;
    answeryes ask;
    kvtest::failure f;
    if (c.fulldisk) {
      // The limit ends with this block, so the checks below run without it. The same holds for the
      // lock in the other branch.
      kvtest::filesizelimit limit(20000);
      f = kvtest::ioerrorof([&] { savemap(g, ask); });
    } else {
      kvtest::lockedfolder locked("maps");
      // Skipping leaves the whole test, not just this case. The full-disk cases stand first in the
      // list and have run by then.
      if (!locked.ok()) GTEST_SKIP() << "no way to lock a folder here";
      f = kvtest::ioerrorof([&] { savemap(g, ask); });
    }
    EXPECT_EQ(f.message, c.fulldisk ? "Disk full" : "File access denied");
    EXPECT_EQ(f.path, c.path);
    for (const std::string& older : olderfiles) EXPECT_EQ(kvtest::readfile(older), bytes("older " + older));
    // A failed save has to remove its own temporaries as well as keep the older files.
    EXPECT_EQ(kvtest::temporariesin("maps"), std::vector<std::string>{});
  }
}

TEST(FailedSave, AFailedPreviewNamesThePreview) {
  for (bool fulldisk : {true, false}) {
    SCOPED_TRACE(fulldisk ? "full disk" : "locked folder");
    kvtest::workfolder wf;
    makefolders();
    // At one byte per pixel the preview needs 512 * 512 = 262,144 bytes, four times the limit of
    // 65,536 set below.
    genstate g = mapstate(512, 512);  // a preview of 263 KiB
    g.islandcount = g.lakecount = g.objectcount = 0;
    kvtest::failure f;
    if (fulldisk) {
      kvtest::filesizelimit limit(64 * 1024);
      f = kvtest::ioerrorof([&] { generatemap(g); });
    } else {
      // A locked folder refuses new files, but one already there might still be written in place.
      // Removing it first forces the preview to be created; remove does not throw if there is
      // none.
      fs::remove("maps/randomizer/tmpminimap.bmp");
      kvtest::lockedfolder locked("maps/randomizer");
      if (!locked.ok()) GTEST_SKIP() << "no way to lock a folder here";
      f = kvtest::ioerrorof([&] { generatemap(g); });
    }
    EXPECT_EQ(f.message, fulldisk ? "Disk full" : "File access denied");
    EXPECT_EQ(f.path, "maps/randomizer/tmpminimap.bmp");
    EXPECT_EQ(kvtest::temporariesin("maps/randomizer"), std::vector<std::string>{});
  }
}

TEST(MissingFiles, ATileSheetAMapNamesIsNotFoundAlsoWithoutItsFolder) {
  struct sheetcase {
    std::string what;
    std::string blocksfile;  // UTF-8
    std::string path;
  };
  const std::vector<sheetcase> cases = {
      {"the type's folder is missing", "mytype\\blocks.bmp", "maps/mytype/blocks.bmp"},
      {"the folder is there, the sheet is not", "лес\\нет.bmp", "maps/лес/нет.bmp"},
  };
  for (const sheetcase& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::workfolder wf;
    makefolders();
    savedmap m;
    m.kind = savedkind::container;
    // Saved maps hold the name in Windows-1251 with backslashes, while the error must give it in
    // UTF-8 with forward slashes.
    m.blocksfile = kvtest::cp(c.blocksfile);
    const kvtest::failure f = kvtest::ioerrorof([&] { tilesforsaved(m, "maps\\"); });
    // A missing folder must read the same as a missing sheet, although the system can report the
    // two differently.
    EXPECT_EQ(f.message, "File not found");
    EXPECT_EQ(f.path, c.path);
  }
}
