/*
 * Checks the writers of a map's single pieces: the minimap bitmap, the raw tile and colour grids
 * and the cfg text, and the rules makegenmap sets for the grids it accepts. Each writer gets a map
 * that mapstate filled with known values, and the file is read back and compared with those values
 * byte by byte. makefolders has to run before a writer, as it creates the temp and maps/randomizer
 * folders they write into. The writers work from the finished map, so the state's current width
 * and height play no part.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "output/commands.h"
#include "output/pieces.h"
#include "outputfixture.h"
#include "platform/errors.h"
#include "testsupport.h"

using namespace kv;
using namespace outtest;
using kvtest::cp;
using kvtest::readfile;
namespace fs = std::filesystem;

TEST(MinimapBitmap, DefaultSizeLayout) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = mapstate(112, 112);
  // Three distinct values make a mixed-up channel order visible: red 10, green 20, blue 30 must be
  // stored as 30, 20, 10, 0.
  g.map->type.palette[3 * 7] = 10;
  g.map->type.palette[3 * 7 + 1] = 20;
  g.map->type.palette[3 * 7 + 2] = 30;
  writeminibmp(*g.map, previewpath(g));
  EXPECT_TRUE(filesin("temp").empty());  // the preview touches nothing in the workspace
  const auto b = readfile("maps/randomizer/tmpminimap.bmp");
  // 1078 bytes of headers and palette plus 112 * 112 = 12544 pixels.
  ASSERT_EQ(b.size(), 13622u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(u32at(b, 2), 13622u);
  EXPECT_EQ(u32at(b, 6), 0u);
  EXPECT_EQ(u32at(b, 10), 1078u);
  EXPECT_EQ(u32at(b, 14), 40u);
  EXPECT_EQ(u32at(b, 18), 112u);
  // A positive height is what tells a bitmap reader that the bottom row is stored first.
  EXPECT_EQ(u32at(b, 22), 112u);
  EXPECT_EQ(u16at(b, 26), 1);
  EXPECT_EQ(u16at(b, 28), 8);
  EXPECT_EQ(u32at(b, 30), 0u);
  EXPECT_EQ(u32at(b, 34), 12544u);
  // The two resolutions and the two colour counts stay zero; a zero count of used colours stands
  // for all 256 at this depth.
  for (size_t at = 38; at < 54; at += 4) EXPECT_EQ(u32at(b, at), 0u);
  // Palette entries are blue, green, red, 0.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54 + 28, b.begin() + 54 + 32),
            (std::vector<uint8_t>{30, 20, 10, 0}));
  // Entry 200 has blue 3 * 200 = 600, which wraps to 88, and green 255 - 200 = 55.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54 + 4 * 200, b.begin() + 54 + 4 * 201),
            (std::vector<uint8_t>{static_cast<uint8_t>(600), 55, 200, 0}));
  // Bottom row first: the picture shows row 0 at the top.
  EXPECT_EQ(b[1078], g.map->classmap[12432]);
  EXPECT_EQ(b.back(), g.map->classmap[111]);
  // Row y of the map lies at stored row 111 - y: cell (0, 0) is found at 1078 + 111 * 112 = 13510.
  for (int y = 0; y < 112; ++y)
    for (int x = 0; x < 112; ++x)
      ASSERT_EQ(b[1078 + (111 - y) * 112 + x], g.map->classmap[y * 112 + x]) << x << "," << y;
}

TEST(MinimapBitmap, SizeFieldsCountTheWholeFile) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = mapstate(64, 64);
  // A second size shows that the fields are computed: 64 * 64 = 4096 pixels and 1078 + 4096 = 5174
  // bytes in all.
  writeminibmp(*g.map, "temp\\minimap.bmp");
  const auto b = readfile("temp/minimap.bmp");
  EXPECT_EQ(b.size(), 5174u);
  EXPECT_EQ(u32at(b, 2), 5174u);
  EXPECT_EQ(u32at(b, 34), 4096u);
}

TEST(MinimapBitmap, RowsOfOtherWidthsArePadded) {
  struct sizecase {
    int w, h;
    uint32_t row;
  };
  // Stored rows are rounded up to a multiple of 4 bytes: width 5 takes 8, width 9 takes 12, and
  // width 8 needs no padding.
  for (sizecase c : {sizecase{5, 3, 8}, sizecase{6, 2, 8}, sizecase{7, 1, 8}, sizecase{1, 4, 4},
                     sizecase{9, 2, 12}, sizecase{8, 3, 8}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    kvtest::workfolder wf;
    makefolders();
    genstate g = mapstate(c.w, c.h);
    writeminibmp(*g.map, "temp\\minimap.bmp");
    const auto b = readfile("temp/minimap.bmp");
    ASSERT_EQ(b.size(), 1078u + c.row * c.h);
    EXPECT_EQ(u32at(b, 2), b.size());
    EXPECT_EQ(u32at(b, 34), c.row * c.h);
    // The width field keeps the true width, while the two size fields count the padded rows.
    EXPECT_EQ(u32at(b, 18), static_cast<uint32_t>(c.w));
    for (int stored = 0; stored < c.h; ++stored) {
      const size_t at = 1078 + stored * c.row;
      for (int x = 0; x < c.w; ++x)
        EXPECT_EQ(b[at + x], g.map->classmap[(c.h - 1 - stored) * c.w + x]);
      // Padding bytes must be zero, not leftovers of another row.
      for (uint32_t x = c.w; x < c.row; ++x) EXPECT_EQ(b[at + x], 0);
    }
  }
}

TEST(GridFiles, TileAndColourGrids) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = mapstate(112, 112);
  writemapdat(*g.map, "temp\\map.dat");
  writeminidat(*g.map, "temp\\minimap.dat");
  const auto dat = readfile("temp/map.dat");
  ASSERT_EQ(dat.size(), 25088u);
  // The largest value, 12543 * 3 + 1 = 37630, fits in 16 bits, so every cell holds a different
  // number and a misplaced one shows.
  for (size_t i = 0; i < 12544; ++i) ASSERT_EQ(u16at(dat, 2 * i), g.map->tilemap[i]) << i;
  const auto mini = readfile("temp/minimap.dat");
  // Has to be an assertion: std::equal below takes its length from mini and would run past
  // classmap if the file were too long.
  ASSERT_EQ(mini.size(), 12544u);
  EXPECT_TRUE(std::equal(mini.begin(), mini.end(), g.map->classmap.begin()));

  // Writing again replaces: a smaller map leaves a smaller file.
  genstate small = mapstate(4, 4);
  writemapdat(*small.map, "temp\\map.dat");
  EXPECT_EQ(readfile("temp/map.dat").size(), 32u);
}

TEST(GridFiles, WritersUseTheMapAsGenerated) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = mapstate(6, 4);
  g.mapwidth = 112;  // changed in the window after the map was made
  g.mapheight = 9;
  writemapdat(*g.map, "temp\\map.dat");
  writeminibmp(*g.map, "temp\\minimap.bmp");
  writemapcfg(*g.map, g.packmode, g.mapname, "temp\\map.cfg");
  // 6 * 4 cells of two bytes; the changed 112 x 9 would have given 2016.
  EXPECT_EQ(readfile("temp/map.dat").size(), 48u);
  EXPECT_EQ(u32at(readfile("temp/minimap.bmp"), 18), 6u);
  EXPECT_EQ(readfile("temp/map.cfg"), bytes(cp("Размерx=6\r\nРазмерy=4\r\nКарта=map.dat\r\n"
                                              "Блоки=лес\\Тайлы.bmp\r\nПроходимость=лес\\тайлы.pas\r\n"
                                              "Миникарта=minimap.bmp\r\n")));
}

TEST(GridFiles, AMapIsMadeOnlyOfGridsThatHoldIt) {
  const mapsdbtyp t = smalltype();
  // 8 x 8 needs 64 cells in each grid: 65 are accepted, while 10 or 63 in either one are refused,
  // as is a side of zero.
  EXPECT_NO_THROW(makegenmap(8, 8, 0, t, std::vector<uint8_t>(64), std::vector<uint16_t>(65)));
  EXPECT_THROW(makegenmap(8, 8, 0, t, std::vector<uint8_t>(10), std::vector<uint16_t>(64)), refusal);
  EXPECT_THROW(makegenmap(8, 8, 0, t, std::vector<uint8_t>(64), std::vector<uint16_t>(63)), refusal);
  EXPECT_THROW(makegenmap(0, 8, 0, t, {}, {}), refusal);
  // Extra cells (the one the build leaves past the map) are not part of the map.
  EXPECT_EQ(makegenmap(2, 3, 0, t, std::vector<uint8_t>(7), std::vector<uint16_t>(7)).cells(), 6u);
  // The seventh cell is cut off, so the grid's size can be relied on to equal width times height.
  EXPECT_EQ(makegenmap(2, 3, 0, t, std::vector<uint8_t>(7), std::vector<uint16_t>(7)).tilemap.size(), 6u);
}

TEST(MapCfg, LinesByPackingMode) {
  struct cfgcase {
    packing mode;
    const char* blocks;
    const char* expected;
  };
  // Compact and full use the fixed names map.dat and minimap.bmp, while open builds them from the
  // map's name. Full also swaps the type's two paths for blocks.bmp and pass.dat. An empty sheet
  // path still gets its line, with nothing behind the equals sign.
  const cfgcase cases[] = {
      {packing::compact, "лес\\Тайлы.bmp",
       "Размерx=112\r\nРазмерy=112\r\nКарта=map.dat\r\nБлоки=лес\\Тайлы.bmp\r\n"
       "Проходимость=лес\\тайлы.pas\r\nМиникарта=minimap.bmp\r\n"},
      {packing::full, "лес\\Тайлы.bmp",
       "Размерx=112\r\nРазмерy=112\r\nКарта=map.dat\r\nБлоки=blocks.bmp\r\n"
       "Проходимость=pass.dat\r\nМиникарта=minimap.bmp\r\n"},
      {packing::open, "лес\\Тайлы.bmp",
       "Размерx=112\r\nРазмерy=112\r\nКарта=Random.dat\r\nБлоки=лес\\Тайлы.bmp\r\n"
       "Проходимость=лес\\тайлы.pas\r\nМиникарта=Random-minimap.bmp\r\n"},
      {packing::compact, "",
       "Размерx=112\r\nРазмерy=112\r\nКарта=map.dat\r\nБлоки=\r\n"
       "Проходимость=лес\\тайлы.pas\r\nМиникарта=minimap.bmp\r\n"},
  };
  for (const cfgcase& c : cases) {
    SCOPED_TRACE(c.expected);
    kvtest::workfolder wf;
    makefolders();
    genstate g = mapstate(112, 112);
    g.map->type.blocksfile = cp(c.blocks);
    writemapcfg(*g.map, c.mode, g.mapname, "temp\\map.cfg");
    EXPECT_EQ(readfile("temp/map.cfg"), bytes(cp(c.expected)));
  }
}
