// Saves write their pieces straight into the container and the world file.
// What they write must be, byte for byte, what packing the pieces from a real
// folder and joining them from the workspace give; where the workspace could
// make the two differ, the save goes through the workspace as it always did.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kvmapreader.h"
#include "output/classic.h"
#include "output/commands.h"
#include "output/container.h"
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

using answering = answeryes;

// The pieces of a native save of g in the given packing, as the save makes them.
std::vector<streampiece> nativepieces(const genstate& g, packing pack) {
  const genmap& m = *g.map;
  std::vector<streampiece> pieces = {mapdatpiece(m), minibmppiece(m),
                                     mapcfgpiece(m, pack, g.mapname)};
  if (pack == packing::full) {
    pieces.push_back(copiedpiece("blocks.bmp", g.mapsdir + m.type.blocksfile, g.mapsdir));
    pieces.push_back(copiedpiece("pass.dat", g.mapsdir + m.type.passfile, g.mapsdir));
  }
  return pieces;
}

// A name at the file system's limit of 255 bytes.
std::string longname() { return std::string(250, 'q') + ".long"; }

}  // namespace

TEST(StraightPack, PiecesPackAsThoughWrittenIntoTheFolder) {
  struct leftovercase {
    const char* what;
    std::function<void()> fill;  // what the folder "w" holds besides the pieces
  };
  const std::vector<leftovercase> leftovers = {
      {"nothing", [] { fs::create_directories("w"); }},
      {"subfolders",
       [] {
         writefile("w/extra/note.txt", "note");
         writefile("w/extra/deeper/x", std::string(1500, 'x'));
         fs::create_directories("w/Zed");
       }},
      {"odd files",
       [] {
         // Around the pieces in the listing order: before, between, after,
         // hidden, upper case, Cyrillic, a block and a half, empty.
         writefile("w/.hidden", "h");
         writefile("w/MAP.CF", "before map.cfg");
         writefile("w/map.data", "after map.dat");
         writefile("w/MINIMAP.BMQ", std::string(768, 'm'));
         writefile("w/" + cp("Лес.txt"), "l");
         writefile("w/a", "");
         writefile("w/" + longname(), "long");
       }},
      {"a directory of several blocks",
       [] {
         // 20 root entries of 64 bytes and more: two directory blocks, a root
         // count above 16 in the header.
         for (int i = 0; i < 20; ++i)
           writefile("w/" + std::string(45, static_cast<char>('a' + i)), std::to_string(i));
         writefile("w/sub/inner", "i");
       }},
  };
  struct sizecase {
    int32_t width, height;
  };
  for (const leftovercase& l : leftovers) {
    for (sizecase s : {sizecase{1, 1}, sizecase{13, 7}, sizecase{112, 112}, sizecase{301, 5}}) {
      for (packing pack : {packing::compact, packing::full}) {
        SCOPED_TRACE(std::string(l.what) + ", " + std::to_string(s.width) + "x" +
                     std::to_string(s.height) + (pack == packing::full ? " full" : " compact"));
        kvtest::workfolder wf;
        makefolders();
        l.fill();
        const genstate g = mapstate(s.width, s.height);
        const std::vector<streampiece> pieces = nativepieces(g, pack);

        // Through a real folder: the leftovers and the pieces written as files.
        fs::copy("w", "folder", fs::copy_options::recursive);
        for (const streampiece& p : pieces) writepiece(p, "folder\\" + p.name);
        packfolder("folder", "folder.kvmap");

        const auto before = filesin("w");
        packfolder("w", "straight.kvmap", pieces);
        EXPECT_EQ(filesin("w"), before);  // nothing was written into the folder

        const auto want = readfile("folder.kvmap"), got = readfile("straight.kvmap");
        ASSERT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
        EXPECT_EQ(readkvmap(got).root.size(), readkvmap(want).root.size());
      }
    }
  }
}

TEST(StraightPack, APieceMeetingAnEntryOfItsNameIsRefused) {
  // Writing the piece into the folder would land on the entry: a folder at
  // its name, in any letter case, is what a save can meet.
  for (const char* taken : {"map.dat", "MAP.DAT", "Map.Dat"}) {
    SCOPED_TRACE(taken);
    kvtest::workfolder wf;
    makefolders();
    fs::create_directories(fs::path("w") / taken);
    const genstate g = mapstate(4, 4);
    try {
      packfolder("w", "out.kvmap", nativepieces(g, packing::compact));
      FAIL() << "no error";
    } catch (const ioerror& e) {
      EXPECT_STREQ(e.what(), "File access denied");
      EXPECT_EQ(e.path(), "w/" + std::string(taken));
    }
  }
}

TEST(StraightWorldFile, SameBytesAsJoinedFromTheWorkspace) {
  struct wrlcase {
    int32_t width, height, tilecount;
    int sheetpixels, sheetfield;  // the sheet's stored rows and height field
  };
  for (wrlcase c : {wrlcase{112, 112, 20, 128, 128}, wrlcase{7, 5, 3, 128, 128},
                    wrlcase{1, 1, 0, 128, 128}, wrlcase{300, 2, 20, 200, 130},
                    wrlcase{9, 9, 30, 192, 192}, wrlcase{2, 300, 11, 256, 192}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
                 std::to_string(c.tilecount) + " tiles, sheet " + std::to_string(c.sheetpixels) +
                 "/" + std::to_string(c.sheetfield));
    kvtest::workfolder wf;
    makefolders();
    writefile("maps/лес/Тайлы.bmp", sheet(c.sheetpixels, c.sheetfield));
    genstate g = mapstate(c.width, c.height);
    g.map->type.tilecount = c.tilecount;
    const genmap& m = *g.map;
    const text sheetpath = g.mapsdir + m.type.blocksfile, passpath = g.mapsdir + m.type.passfile;

    writemapdat(m, "temp\\bigmap.dat");
    writeminidat(m, "temp\\minimap.dat");
    writeclassiccfg(m, g.workdir);
    copyfile(passpath, "temp\\passtab.dat");
    cuttiles(sheetpath, g.workdir);
    buildwrl(g.workdir, "joined.wrl");

    writewrl(mapwrlparts(m, sheetpath, passpath, g.mapsdir), "straight.wrl");
    const auto want = readfile("joined.wrl"), got = readfile("straight.wrl");
    ASSERT_EQ(got.size(), wrlsize(static_cast<uint16_t>(c.width), static_cast<uint16_t>(c.height),
                                  static_cast<uint16_t>(c.tilecount)));
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
  }
}

TEST(StraightSave, FailuresNameTheFileAndKeepTheOlderMap) {
  struct failcase {
    const char* what;
    mapformat format;
    packing pack;
    std::function<void(genstate&)> spoil;
    const char* error;
    const char* path;  // host path the error names
  };
  const std::string passpath = "maps/лес/тайлы.pas", sheetpath = "maps/лес/Тайлы.bmp";
  const std::vector<failcase> cases = {
      {"sheet missing", mapformat::native, packing::full,
       [&](genstate&) { fs::remove(sheetpath); }, "File not found", "maps/лес/Тайлы.bmp"},
      {"passability missing", mapformat::classic, packing::compact,
       [&](genstate&) { fs::remove(passpath); }, "File not found", "maps/лес/тайлы.pas"},
      {"sheet unreadable", mapformat::classic, packing::compact,
       [&](genstate&) {
         fs::remove(sheetpath);
         fs::create_directory(sheetpath);
       },
       "File access denied", "maps/лес/Тайлы.bmp"},
      {"sheet shorter than its height field", mapformat::classic, packing::compact,
       [&](genstate&) { writefile(sheetpath, sheet(128).substr(0, 1078 + 640 * 127)); },
       "Read beyond end of file", "maps/лес/Тайлы.bmp"},
      {"sheet header cut", mapformat::classic, packing::compact,
       [&](genstate&) { writefile(sheetpath, sheet(128).substr(0, 1000)); },
       "Read beyond end of file", "maps/лес/Тайлы.bmp"},
      {"more tiles than the sheet holds", mapformat::classic, packing::compact,
       [](genstate& g) { g.map->type.tilecount = 21; }, "Read beyond end of file",
       "maps/лес/Тайлы.bmp"},
      {"passability shorter than the tile count", mapformat::classic, packing::compact,
       [&](genstate&) { writefile(passpath, std::string(19, '\1')); }, "Read beyond end of file",
       "maps/лес/тайлы.pas"},
  };
  for (const failcase& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::workfolder wf;
    makefolders();
    const std::string result =
        c.format == mapformat::classic ? "maps/Random.wrl" : "maps/Random.kvmap";
    writefile(result, "older map, byte for byte");
    genstate g = mapstate(112, 112);
    g.outformat = c.format;
    g.packmode = c.pack;
    c.spoil(g);
    answering ask;
    try {
      savemap(g, ask);
      FAIL() << "no error";
    } catch (const ioerror& e) {
      EXPECT_STREQ(e.what(), c.error);
      EXPECT_EQ(e.path(), c.path);
    }
    EXPECT_EQ(readfile(result), bytes("older map, byte for byte"));
    EXPECT_EQ(filesin("maps").size(), 1u);  // no temporary left behind
  }
}

TEST(StraightSave, WorkspaceThatWouldChangeTheOutcomeIsUsedAsBefore) {
  // Each of these makes writing a piece into the workspace fail: the save
  // goes through the workspace and fails there, as it always did.
  struct blockcase {
    const char* what;
    mapformat format;
    packing pack;
    std::function<void()> block;
    const char* error;
    const char* path;
  };
  const std::vector<blockcase> cases = {
      {"folder at a piece's name", mapformat::native, packing::compact,
       [] { fs::create_directories("temp/Map.Dat"); }, "File access denied", "temp/Map.Dat"},
      {"folder at the tile sheet's name", mapformat::native, packing::full,
       [] { fs::create_directories("temp/BLOCKS.BMP"); }, "File access denied", "temp/BLOCKS.BMP"},
      {"folder at an open piece's name", mapformat::native, packing::open,
       [] { fs::create_directories("temp/minimap.bmp"); }, "File access denied", "temp/minimap.bmp"},
      {"folder at a classic piece's name", mapformat::classic, packing::compact,
       [] { fs::create_directories("temp/hdr.dat"); }, "File access denied", "temp/hdr.dat"},
      {"folder at a tile bitmap's name", mapformat::classic, packing::compact,
       [] { fs::create_directories("temp/TILE-7.bmp"); }, "File access denied", "temp/TILE-7.bmp"},
      {"no workspace", mapformat::native, packing::compact, [] { fs::remove_all("temp"); },
       "Invalid filename", "temp/map.dat"},
      {"no workspace, classic", mapformat::classic, packing::compact,
       [] { fs::remove_all("temp"); }, "Invalid filename", "temp/bigmap.dat"},
  };
  for (const blockcase& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::workfolder wf;
    makefolders();
    writefile("maps/Random.kvmap", "older");
    writefile("maps/Random.wrl", "older");
    writefile("maps/Random.dat", "older");
    c.block();
    genstate g = mapstate(16, 16);
    g.outformat = c.format;
    g.packmode = c.pack;
    answering ask;
    try {
      savemap(g, ask);
      FAIL() << "no error";
    } catch (const ioerror& e) {
      EXPECT_STREQ(e.what(), c.error);
      EXPECT_EQ(e.path(), c.path);
    }
    for (const char* f : {"maps/Random.kvmap", "maps/Random.wrl", "maps/Random.dat"})
      EXPECT_EQ(readfile(f), bytes("older")) << f;
  }
}

TEST(StraightSave, ClassicThroughTheWorkspaceSavesTheSameBytes) {
  // A leftover folder named like a tile bitmap sends the classic save
  // through the workspace; the world file must not tell the routes apart.
  for (auto [width, height] : {std::pair{40, 30}, std::pair{112, 112}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    std::vector<uint8_t> saved[2];
    for (int through : {0, 1}) {
      kvtest::workfolder wf;
      makefolders();
      if (through) writefile("temp/tile-notes/a", "kept");
      genstate g = mapstate(width, height);
      g.outformat = mapformat::classic;
      answering ask;
      savemap(g, ask);
      EXPECT_TRUE(filesin("temp").empty());
      EXPECT_EQ(filesin("maps"), std::vector<std::string>{"Random.wrl"});
      saved[through] = readfile("maps/Random.wrl");
    }
    ASSERT_EQ(saved[0].size(), saved[1].size());
    EXPECT_TRUE(saved[0] == saved[1]);
  }
}
