/*
 * Runs generatemap on a small map type in a scratch work folder and checks what it leaves behind:
 * the map in the state, the preview bitmap and an empty temp folder. The save tests then pass that
 * map to savecommand or savemap and read the results back from maps. A finished map keeps its own
 * size and type, so later edits to the state's settings must not reach the saved files. The last
 * two tests separate a refusal, which keeps the older map, from a failure during generation, which
 * drops it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "kvmapreader.h"
#include "app/mapcommands.h"
#include "output/commands.h"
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

using yes = answeryes;

// The defaults with the small map type and no map yet.
genstate freshstate(int32_t width, int32_t height) {
  genstate g = kvtest::teststate(width, height, {smalltype()});
  kvtest::setshapes(g, {3, 1, 4, 2, 10});
  return g;
}

}  // namespace

TEST(GenerateMap, PreviewGridsAndEmptyWorkspace) {
  kvtest::workfolder wf;
  makefolders();
  // Planted so that the later check of temp shows generatemap clearing the folder, not just
  // leaving it unused.
  writefile("temp/leftover", "x");
  genstate g = freshstate(40, 30);
  g.randseed = 7;
  generatemap(g);
  ASSERT_TRUE(g.map);
  EXPECT_EQ(g.map->width, 40);
  EXPECT_EQ(g.map->height, 30);
  EXPECT_EQ(g.map->maptype, 0);
  EXPECT_EQ(g.map->type.name, "Small");
  EXPECT_TRUE(filesin("temp").empty());
  ASSERT_EQ(g.map->classmap.size(), 1200u);
  ASSERT_EQ(g.map->tilemap.size(), 1200u);
  // Each shape was drawn in a window of its own: no third whole grid.
  EXPECT_TRUE(g.drawmap.empty());
  EXPECT_TRUE(g.shapecanvas.empty());
  const auto b = readfile("maps/randomizer/tmpminimap.bmp");
  // The pixels follow 54 header bytes and 256 palette entries of 4 bytes, 1078 in all; rows of 40
  // need no padding.
  ASSERT_EQ(b.size(), 1078u + 40 * 30);
  // Rows are stored bottom first: the first pixel is cell 29 * 40 = 1160, the left end of the last
  // row, and the last pixel is cell 39, the right end of the top row.
  EXPECT_EQ(b[1078], g.map->classmap[29 * 40]);
  EXPECT_EQ(b.back(), g.map->classmap[39]);

  // The same seed makes the same map.
  const auto classmap = g.map->classmap;
  const auto tilemap = g.map->tilemap;
  g.randseed = 7;
  generatemap(g);
  EXPECT_EQ(g.map->classmap, classmap);
  EXPECT_EQ(g.map->tilemap, tilemap);
}

TEST(GenerateMap, EverySaveModeEndToEnd) {
  struct modecase {
    mapformat format;
    packing pack;
    std::vector<std::string> files;
  };
  const modecase cases[] = {
      {mapformat::native, packing::compact, {"Random.kvmap"}},
      {mapformat::native, packing::full, {"Random.kvmap"}},
      {mapformat::native, packing::open, {"Random-minimap.bmp", "Random.cfg", "Random.dat"}},
      {mapformat::classic, packing::compact, {"Random.wrl"}},
  };
  for (const modecase& c : cases) {
    // Gives format and packing as one number: native with open shows as 2, classic with compact as
    // 10.
    SCOPED_TRACE(int(c.format) * 10 + int(c.pack));
    kvtest::workfolder wf;
    makefolders();
    genstate g = freshstate(112, 112);
    generatemap(g);
    EXPECT_TRUE(fs::exists("maps/randomizer/tmpminimap.bmp"));
    g.outformat = c.format;
    g.packmode = c.pack;
    yes ask;
    savecommand(g, ask);
    // filesin sorts by byte value and skips folders, so the names in the table must be in that
    // order: "-" comes before ".", which puts Random-minimap.bmp first.
    EXPECT_EQ(filesin("maps"), c.files);
    EXPECT_TRUE(filesin("temp").empty());
    EXPECT_FALSE(fs::exists("maps/randomizer/tmpminimap.bmp"));
    if (c.format == mapformat::classic) {
      // 112 * 112 = 12544 cells take 3 bytes each and the small type's 20 tiles 4097 each, which
      // makes 120351 bytes with the fixed part.
      EXPECT_EQ(readfile("maps/Random.wrl").size(), 779u + 3 * 12544 + 4097 * 20);
    } else if (c.pack != packing::open) {
      const kvcontainer k = readkvmap(readfile("maps/Random.kvmap"));
      // Full packing has two root entries more than compact, in line with the blocks.bmp and
      // pass.dat that its map.cfg names.
      EXPECT_EQ(k.root.size(), c.pack == packing::compact ? 3u : 5u);
      const kvnode* dat = find(k.root, "map.dat");
      ASSERT_NE(dat, nullptr);
      ASSERT_EQ(dat->data.size(), 2u * 12544);
      for (size_t i = 0; i < 12544; ++i)
        ASSERT_EQ(u16at(dat->data, 2 * i), g.map->tilemap[i]) << i;
    }
  }
}

TEST(GenerateMap, SaveWritesTheMapAsGenerated) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = freshstate(40, 30);
  // A second type that differs in palette and sheet: a save that looked up the type by the changed
  // maptype would write red 0xEE and other.bmp.
  mapsdbtyp other = smalltype();
  other.palette.fill(0xEE);
  other.blocksfile = "other.bmp";
  g.maptypes.push_back(other);
  generatemap(g);
  // Changed in the window after the map was made; the name is taken now.
  g.mapwidth = 112;
  g.mapheight = 112;
  g.maptype = 1;
  g.mapname = "Later";
  g.packmode = packing::open;
  yes ask;
  savemap(g, ask);
  EXPECT_EQ(readfile("maps/Later.cfg"),
            bytes(cp("Размерx=40\r\nРазмерy=30\r\nКарта=Later.dat\r\nБлоки=лес\\Тайлы.bmp\r\n"
                     "Проходимость=лес\\тайлы.pas\r\nМиникарта=Later-minimap.bmp\r\n")));
  EXPECT_EQ(readfile("maps/Later.dat").size(), 2u * 40 * 30);
  const auto bmp = readfile("maps/Later-minimap.bmp");
  EXPECT_EQ(bmp[54 + 4 * 5 + 2], 5);  // red of entry 5 in the first type's palette
}

TEST(GenerateMap, RefusalsChangeNothing) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = freshstate(20, 20);
  generatemap(g);
  const auto classmap = g.map->classmap;
  const auto preview = readfile("maps/randomizer/tmpminimap.bmp");
  // Each refused call must leave the 20 x 20 map and the preview of the first generation as they
  // were.
  const auto check = [&](genstate& h) {
    EXPECT_THROW(generatemap(h), refusal);
    ASSERT_TRUE(h.map);
    EXPECT_EQ(h.map->width, 20);
    EXPECT_EQ(h.map->classmap, classmap);
    EXPECT_EQ(readfile("maps/randomizer/tmpminimap.bmp"), preview);
  };
  genstate h = g;
  h.maptype = 1;  // only one type loaded
  check(h);
  h = g;
  h.maptypes.clear();
  check(h);
  // An empty side, a negative side, and 400 million cells, which is too many although both sides
  // are positive.
  for (auto [w, ht] : {std::pair{0, 20}, std::pair{20, -1}, std::pair{20000, 20000}}) {
    h = g;
    h.mapwidth = w;
    h.mapheight = ht;
    check(h);
  }
}

TEST(GenerateMap, FailedGenerationLeavesNoMapToSave) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = freshstate(20, 20);
  generatemap(g);
  // The preview file outlives the failed run even though the map does not, so its presence doesn't
  // mean there is a map to save.
  const auto preview = readfile("maps/randomizer/tmpminimap.bmp");
  g.islandsize = 0;  // the shape phase divides by zero
  EXPECT_THROW(generatemap(g), fperror);
  EXPECT_FALSE(g.map);
  EXPECT_EQ(readfile("maps/randomizer/tmpminimap.bmp"), preview);
  yes ask;
  EXPECT_THROW(savecommand(g, ask), refusal);
  EXPECT_TRUE(filesin("maps").empty());
}
