// PNG pictures read by decodepng: sizes refused from the header, and image
// data beyond what the rows need refused rather than inflated.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "authoring/pngimage.h"
#include "authoring/tileset.h"
#include "platform/errors.h"

using namespace kv;

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  put32(png, static_cast<uint32_t>(data.size()));
  const size_t from = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  put32(png, static_cast<uint32_t>(crc32(0, &png[from], static_cast<uInt>(png.size() - from))));
}

struct shape {
  uint32_t width, height;
  uint8_t depth, colour, interlace;
  uint64_t raw = 0;  // the rows' bytes inflated, filter bytes and passes included
};

// A PNG of shape whose rows are all zero bytes followed, in the same
// compressed stream, by extra more zero bytes.
std::vector<uint8_t> picture(const shape& s, uint64_t extra) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> head;
  put32(head, s.width);
  put32(head, s.height);
  head.insert(head.end(), {s.depth, s.colour, 0, 0, s.interlace});
  chunk(png, "IHDR", head);
  if (s.colour == 3) chunk(png, "PLTE", {10, 20, 30});
  const std::vector<uint8_t> rows(static_cast<size_t>(s.raw + extra), 0);
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<uint8_t> idat(size);
  EXPECT_EQ(compress(idat.data(), &size, rows.data(), static_cast<uLong>(rows.size())), Z_OK);
  idat.resize(size);
  chunk(png, "IDAT", idat);
  chunk(png, "IEND", {});
  return png;
}

// Shapes whose rows take a few hundred kilobytes, so that a wrong count of
// their bytes refuses the good picture or lets the excess through.
const std::vector<shape> shapes = {
    {400, 300, 8, 6, 0}, {400, 300, 8, 6, 1}, {301, 299, 16, 2, 1}, {4001, 1001, 1, 0, 1}, {1001, 1003, 4, 3, 0},
};

// The bytes of shape's rows, pass by pass as an interlaced picture holds them.
uint64_t rowbytes(const shape& s) {
  const uint64_t bits = uint64_t{s.depth} * (s.colour == 2 ? 3 : s.colour == 6 ? 4 : 1);
  if (!s.interlace) return s.height * (1 + (s.width * bits + 7) / 8);
  static const int xstart[] = {0, 4, 0, 2, 0, 1, 0}, xstep[] = {8, 8, 4, 4, 2, 2, 1},
                   ystart[] = {0, 0, 4, 0, 2, 0, 1}, ystep[] = {8, 8, 8, 4, 4, 2, 2};
  uint64_t total = 0;
  for (int p = 0; p < 7; ++p) {
    const uint64_t w = s.width > uint32_t(xstart[p]) ? (s.width - xstart[p] + xstep[p] - 1) / xstep[p] : 0;
    const uint64_t h = s.height > uint32_t(ystart[p]) ? (s.height - ystart[p] + ystep[p] - 1) / ystep[p] : 0;
    if (w) total += h * (1 + (w * bits + 7) / 8);
  }
  return total;
}

TEST(pngimage, picturesOfEveryLayoutAreReadAndTheirExcessRefused) {
  for (shape s : shapes) {
    s.raw = rowbytes(s);
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " depth " + std::to_string(s.depth) +
                 " colour " + std::to_string(s.colour) + " interlace " + std::to_string(s.interlace));
    const rgbaimage good = decodepng(picture(s, 0), "good.png");
    EXPECT_EQ(good.width, static_cast<int>(s.width));
    EXPECT_EQ(good.rgba.size(), size_t{s.width} * s.height * 4);
    try {
      decodepng(picture(s, 1 << 20), "excess.png");
      ADD_FAILURE() << "a picture with a megabyte too many was read";
    } catch (const refusal& e) {
      EXPECT_EQ(std::string(e.what()), "Рисунок excess.png: данных в нём больше, чем нужно " +
                                           std::to_string(s.width) + "×" + std::to_string(s.height) + " точкам.");
    }
  }
}

TEST(pngimage, aMaskOfSixteenPixelsWithAGigabyteOfDataIsRefused) {
  // 64 MiB of zero bytes compress to about 64 KiB: a bomb in little.
  const shape s{16, 16, 8, 6, 0, 16 * (1 + 64)};
  EXPECT_THROW(decodepng(picture(s, uint64_t{64} << 20), "mask.png", uint64_t{4096} * 4096), refusal);
}

TEST(pngimage, aSheetOfTheWrongSizeIsRefusedFromItsHeader) {
  // 640 x 419,999 would take a gigabyte decoded; its data holds 64 rows, so
  // only a refusal from the header names the size.
  const std::vector<uint8_t> sheet = picture({640, 419999, 8, 6, 0, 64 * (1 + 2560)}, 0);
  try {
    decodepng(sheet, "sheet.png", 0, checksheetsize);
    ADD_FAILURE() << "read";
  } catch (const refusal& e) {
    EXPECT_EQ(std::string(e.what()),
              "Рисунок 640×419999 точек: нужен лист 640 точек в ширину и целое число рядов блоков по 64 точки.");
  }
}

}  // namespace
