// The whole-map picture: drawn one pixel row at a time, each cell exactly the
// tile the map view draws for it, at any size libpng's defaults would refuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "authoring/pngimage.h"
#include "generation/genmap.h"
#include "output/render.h"
#include "output/tilesheet.h"
#include "testsupport.h"

using namespace kv;
using kvtest::readfile;

namespace {

constexpr int rows = 2;  // rows of ten tiles in the sheet

// Pixel (x, y) of tile n: varies across and down every tile, so that a pixel
// taken from the wrong place, or scaled wrongly, shows.
uint8_t pixelof(int n, int x, int y) { return static_cast<uint8_t>(n * 7 + x * 3 + y * 5); }

tilesheet testsheet() {
  tilesheet s;
  s.tilerows = rows;
  for (int i = 0; i < 256; ++i) {
    s.palette[4 * i] = static_cast<uint8_t>(3 * i);
    s.palette[4 * i + 1] = static_cast<uint8_t>(255 - i);
    s.palette[4 * i + 2] = static_cast<uint8_t>(i);
  }
  // Stored bottom-up: stored row 0 is the picture's last.
  const int height = rows * tileside;
  for (int stored = 0; stored < height; ++stored) {
    const int py = height - 1 - stored;
    for (int x = 0; x < sheetrowbytes; ++x)
      s.pixels.push_back(pixelof((py / tileside) * sheetcolumns + x / tileside, x % tileside, py % tileside));
  }
  return s;
}

uint32_t bigendian(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

}  // namespace

TEST(Render, EveryCellIsItsTileAsTheViewDrawsIt) {
  kvtest::workfolder wf;
  const tilesheet sheet = testsheet();
  // Tiles of the sheet, its last, and numbers beyond it (grey).
  const std::vector<uint16_t> tiles = {0, 5, 19, 20, 7, 65535, 13, 1, 11, 19, 0, 300};
  const int32_t width = 4, height = 3;
  const genmap m = makegenmap(width, height, 0, mapsdbtyp{}, std::vector<uint8_t>(tiles.size(), 0), tiles);
  for (int32_t size : {1, 3, 63, 64, 65, 100, 130}) {
    SCOPED_TRACE(size);
    renderpng(m, sheet, "map.png", size);
    const rgbaimage picture = decodepng(readfile("map.png"), "map.png");
    ASSERT_EQ(picture.width, width * size);
    ASSERT_EQ(picture.height, height * size);
    for (int32_t cy = 0; cy < height; ++cy)
      for (int32_t cx = 0; cx < width; ++cx) {
        const std::vector<uint8_t> want = drawntile(sheet, tiles[static_cast<size_t>(cy * width + cx)], size);
        int wrong = 0;
        for (int32_t y = 0; y < size; ++y)
          for (int32_t x = 0; x < size; ++x)
            for (int c = 0; c < 3; ++c) {
              const size_t at = (static_cast<size_t>(cy * size + y) * static_cast<size_t>(picture.width) +
                                 static_cast<size_t>(cx * size + x)) * 4 + static_cast<size_t>(c);
              wrong += picture.rgba[at] != want[(static_cast<size_t>(y * size + x)) * 3 + static_cast<size_t>(c)];
            }
        EXPECT_EQ(wrong, 0) << "cell " << cx << "," << cy;
      }
  }
}

TEST(Render, APictureWiderOrTallerThanAMillionPixelsIsWritten) {
  kvtest::workfolder wf;
  const tilesheet sheet = testsheet();
  struct widecase {
    int32_t width, height, tilesize;
  };
  for (const widecase c : {widecase{1000001, 2, 1}, widecase{1, 1000001, 1}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const size_t cells = static_cast<size_t>(c.width) * static_cast<size_t>(c.height);
    std::vector<uint16_t> tiles(cells);
    for (size_t i = 0; i < cells; ++i) tiles[i] = static_cast<uint16_t>(i % 25);
    const genmap m = makegenmap(c.width, c.height, 0, mapsdbtyp{}, std::vector<uint8_t>(cells, 0), tiles);
    renderpng(m, sheet, "wide.png", c.tilesize);
    const std::vector<uint8_t> png = readfile("wide.png");
    ASSERT_GE(png.size(), 33u);
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(bigendian(png, 16), static_cast<uint32_t>(c.width * c.tilesize));
    EXPECT_EQ(bigendian(png, 20), static_cast<uint32_t>(c.height * c.tilesize));
    EXPECT_EQ(std::string(png.end() - 8, png.end() - 4), "IEND");
  }
}
