/*
 * Checks the classic map output in three stages: the small description files with their 16-bit
 * limits, the cutting of a tile sheet into single bitmaps, and the joining of the pieces into one
 * world file. The stages share the temp folder and meet only through fixed file names there, so
 * the pieces must be written before buildwrl, which is given just the folder and the target. Tests
 * that touch the disk work in a fresh work folder, and start from a mapstate or from pieces
 * written by hand. Expected bytes come from the same map state and from sheetpixel, the formula
 * for the sheet's pixels.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "output/classic.h"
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

std::string tilename(int n) { return "temp/tile-" + std::to_string(n) + ".bmp"; }

int tilesin(const char* folder) {
  int n = 0;
  // rfind with position 0 can match only at the start of the name, so this is a prefix test that
  // adds 0 or 1.
  for (const auto& name : filesin(folder)) n += name.rfind("tile-", 0) == 0;
  return n;
}

// The tile bitmap cut at column c and tile row r (from the top of the cut
// rows) of a sheet `height` pixels high: check header and every pixel.
void expecttile(int n, int height) {
  SCOPED_TRACE("tile " + std::to_string(n));
  const auto b = readfile(tilename(n));
  // 14 bytes of file header, 40 of info header and 1024 of palette make 1078, the pixel offset; 64
  // * 64 pixels bring it to 5174.
  ASSERT_EQ(b.size(), 5174u);
  EXPECT_EQ(u32at(b, 2), 5174u);
  EXPECT_EQ(u32at(b, 10), 1078u);
  EXPECT_EQ(u32at(b, 18), 64u);
  EXPECT_EQ(u32at(b, 22), 64u);
  EXPECT_EQ(u32at(b, 34), 4096u);
  EXPECT_EQ(u32at(b, 38), 2835u);  // kept from the sheet
  EXPECT_EQ(b[54 + 4 * 9 + 1], 9 / 2);  // the sheet's palette, unchanged
  // Rows beyond a multiple of 64 are left out at the top of the picture. At height 100, top is 36
  // and tile 0 covers picture rows 36 to 99.
  const int top = height - height / 64 * 64;
  const int c = n % 10, r = n / 10;
  for (int stored = 0; stored < 64; ++stored)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(b[1078 + stored * 64 + x], sheetpixel(c * 64 + x, top + r * 64 + 63 - stored))
          << stored << "," << x;
}

}  // namespace

TEST(ClassicCfg, DescriptionHeaderAndPalette) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = mapstate(112, 100);
  writeclassiccfg(*g.map, g.workdir);
  EXPECT_EQ(readfile("temp/map.cfg"), bytes("X=112\r\nY=100\r\nTileN=20\r\n"));
  EXPECT_EQ(readfile("temp/hdr.dat"), (std::vector<uint8_t>{0x57, 0x52, 0x4C, 0x01, 0x00}));
  const auto pal = readfile("temp/pallete.dat");
  EXPECT_EQ(pal, std::vector<uint8_t>(g.map->type.palette.begin(), g.map->type.palette.end()));
}

// Both sides of the limit: 65535 still fits and 65536 is refused, for width, height and tile count
// alike. A negative tile count is refused too.
TEST(ClassicCfg, SixteenBitFieldsAreChecked) {
  genstate g = mapstate(65535, 1);
  g.map->type.tilecount = 65535;
  EXPECT_NO_THROW(checkclassicfit(*g.map));
  g = mapstate(65536, 1);
  EXPECT_THROW(checkclassicfit(*g.map), refusal);
  g = mapstate(1, 65536);
  EXPECT_THROW(checkclassicfit(*g.map), refusal);
  for (int32_t tiles : {-1, 65536}) {
    g = mapstate(4, 4);
    g.map->type.tilecount = tiles;
    EXPECT_THROW(checkclassicfit(*g.map), refusal) << tiles;
  }
}

TEST(CutTiles, SheetOfTwoTileRows) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = mapstate(4, 4);
  cuttiles(g.mapsdir + g.map->type.blocksfile, g.workdir);
  EXPECT_EQ(tilesin("temp"), 20);
  for (int n = 0; n < 20; ++n) expecttile(n, 128);
  // Tile 0 top left, 9 top right, 10 the left tile of the second row.
  EXPECT_EQ(readfile(tilename(0))[1078 + 63 * 64], sheetpixel(0, 0));
  EXPECT_EQ(readfile(tilename(9))[1078 + 63 * 64 + 63], sheetpixel(639, 0));
  EXPECT_EQ(readfile(tilename(10))[1078 + 63 * 64], sheetpixel(0, 64));
}

TEST(CutTiles, HeightsThatAreNoMultipleOf64) {
  // pixels is the number of rows the sheet holds, field the height its header claims, and tiles
  // the number of bitmaps expected. They differ on purpose: field alone decides the count, so 130
  // gives two rows of ten tiles, and a negative field gives none.
  struct heightcase {
    int pixels;
    int32_t field;
    int tiles;
  };
  for (heightcase c : {heightcase{100, 100, 10}, heightcase{63, 63, 0}, heightcase{0, 0, 0},
                       heightcase{64, -64, 0}, heightcase{200, 130, 20}}) {
    SCOPED_TRACE(c.field);
    kvtest::workfolder wf;
    makefolders();
    writefile("maps/лес/Тайлы.bmp", sheet(c.pixels, c.field));
    genstate g = mapstate(4, 4);
    cuttiles(g.mapsdir + g.map->type.blocksfile, g.workdir);
    EXPECT_EQ(tilesin("temp"), c.tiles);
    // The tiles come from the start of the pixel data: the bottom rows.
    for (int n = 0; n < c.tiles; ++n) {
      const auto b = readfile(tilename(n));
      // With 200 rows and a field of 130, top is 200 - 128 = 72. Tile 0 covers rows 72 to 135, and
      // its first stored pixel comes from row 135.
      const int top = c.pixels - c.field / 64 * 64;
      ASSERT_EQ(b[1078], sheetpixel(n % 10 * 64, top + n / 10 * 64 + 63));
    }
    // expecttile works out the cut from a single height, so it fits only a case where pixels and
    // field agree.
    if (c.pixels == 100) expecttile(3, 100);
  }
}

TEST(CutTiles, ShortSheetCutsNothing) {
  kvtest::workfolder wf;
  makefolders();
  std::string s = sheet(128);
  // One missing byte is enough to refuse the sheet, and no tile may be left behind although nearly
  // all pixels are there.
  s.resize(s.size() - 1);
  writefile("maps/лес/Тайлы.bmp", s);
  genstate g = mapstate(4, 4);
  try {
    cuttiles(g.mapsdir + g.map->type.blocksfile, g.workdir);
    FAIL() << "no error";
  } catch (const ioerror& e) {
    EXPECT_STREQ(e.what(), "Read beyond end of file");
  }
  EXPECT_EQ(tilesin("temp"), 0);
  fs::remove("maps/лес/Тайлы.bmp");
  EXPECT_THROW(cuttiles(g.mapsdir + g.map->type.blocksfile, g.workdir), ioerror);
}

namespace {

// Writes every piece of a classic map into temp as the save does.
void writepieces(genstate& g) {
  writemapdat(*g.map, "temp\\bigmap.dat");
  writeminidat(*g.map, "temp\\minimap.dat");
  writeclassiccfg(*g.map, g.workdir);
  std::string pass;
  // Thirty distinct values for a sheet of 20 tiles, so a table copied too far or from the wrong
  // place shows up.
  for (int i = 0; i < 30; ++i) pass += static_cast<char>(100 + i);
  writefile("temp/passtab.dat", pass);
  cuttiles(g.mapsdir + g.map->type.blocksfile, g.workdir);
}

}  // namespace

TEST(BuildWrl, DefaultMapLayout) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = mapstate(112, 112);
  writepieces(g);
  buildwrl("temp", "maps\\Random.wrl");
  const auto w = readfile("maps/Random.wrl");
  const size_t cells = 112 * 112, tiles = 20;
  // The fixed 779 bytes are a 9-byte header, a 2-byte tile count and a 768-byte palette. A cell
  // takes 3 bytes, a tile 4096 pixels and one pass byte, so 112 x 112 cells with 20 tiles give 779
  // + 37,632 + 81,940 = 120,351.
  ASSERT_EQ(w.size(), 779 + 3 * cells + 4097 * tiles);
  EXPECT_EQ(std::vector<uint8_t>(w.begin(), w.begin() + 9),
            (std::vector<uint8_t>{0x57, 0x52, 0x4C, 0x01, 0x00, 0x70, 0x00, 0x70, 0x00}));
  for (size_t i = 0; i < cells; ++i) {
    // The one-byte class values of the whole map come first, then all the two-byte tile numbers;
    // the two are not interleaved.
    ASSERT_EQ(w[9 + i], g.map->classmap[i]) << i;
    ASSERT_EQ(u16at(w, 9 + cells + 2 * i), g.map->tilemap[i]) << i;
  }
  EXPECT_EQ(u16at(w, 9 + 3 * cells), tiles);
  const size_t images = 11 + 3 * cells;
  for (size_t n = 0; n < tiles; ++n) {
    const auto t = readfile(tilename(static_cast<int>(n)));
    // Image rows top first: stored row k of the bitmap becomes row 63 - k.
    for (size_t k = 0; k < 64; ++k)
      ASSERT_TRUE(std::equal(t.begin() + 1078 + k * 64, t.begin() + 1078 + k * 64 + 64,
                             w.begin() + images + n * 4096 + (63 - k) * 64))
          << n << "," << k;
  }
  EXPECT_TRUE(std::equal(w.begin() + images + tiles * 4096, w.begin() + images + tiles * 4096 + 768,
                         g.map->type.palette.begin()));
  const size_t pass = 779 + 3 * cells + 4096 * tiles;
  for (size_t n = 0; n < tiles; ++n) EXPECT_EQ(w[pass + n], 100 + n);
}

TEST(BuildWrl, DescriptionKeysAndLines) {
  kvtest::workfolder wf;
  makefolders();
  writefile("temp/hdr.dat", "ABCDEextra");  // copied as it stands, only 5 bytes
  writefile("temp/pallete.dat", std::string(800, 'p'));
  writefile("temp/passtab.dat", "");
  writefile("temp/minimap.dat", "mmmmmm");
  writefile("temp/bigmap.dat", "bbbbbbbbbbbb");
  // Any order; "x" in lower case is no key; lines after the fifth are not read.
  writefile("temp/map.cfg", "TileN=0\r\nx=9\r\nY=3\r\nX=2\r\nnothing\r\nX=7\r\n");
  buildwrl("temp", "maps\\t.wrl");
  const auto w = readfile("maps/t.wrl");
  // Only 768 of the 800 palette bytes go in, and 2 x 3 cells take 18 bytes. The 7 on the sixth
  // line of map.cfg would give a larger file.
  ASSERT_EQ(w.size(), 779u + 3 * 6);
  EXPECT_EQ(std::string(w.begin(), w.begin() + 5), "ABCDE");
  EXPECT_EQ(u16at(w, 5), 2);
  EXPECT_EQ(u16at(w, 7), 3);
  EXPECT_EQ(u16at(w, 9 + 18), 0);
  EXPECT_EQ(w.back(), 'p');
}

TEST(BuildWrl, MoreTilesThanCutWritesNoWorldFile) {
  kvtest::workfolder wf;
  makefolders();
  writefile("maps/Random.wrl", "older map");
  genstate g = mapstate(8, 8);
  // The cut leaves tile-0 to tile-19, so the build fails on looking for tile-20.
  g.map->type.tilecount = 21;  // the sheet has 20
  writepieces(g);
  try {
    buildwrl("temp", "maps\\Random.wrl");
    FAIL() << "no error";
  } catch (const ioerror& e) {
    EXPECT_STREQ(e.what(), "File not found");
  }
  // The failure must come before the target is replaced.
  EXPECT_EQ(readfile("maps/Random.wrl"), bytes("older map"));

  // Fewer: only the first TileN tiles go in.
  g.map->type.tilecount = 3;
  // Only map.cfg is rewritten; the other pieces in temp are reused as they are.
  writeclassiccfg(*g.map, g.workdir);
  buildwrl("temp", "maps\\Random.wrl");
  EXPECT_EQ(readfile("maps/Random.wrl").size(), 779u + 3 * 64 + 4097 * 3);
}
