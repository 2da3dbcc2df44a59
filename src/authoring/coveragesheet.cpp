/*
 * Paints a 16 by 16 grid of all neighbour masks, showing what a type's shore rules do with each.
 * The tile sheet is read first, shorecoverage then gives the fate of every mask, and each cell is
 * painted from the back: frame colour, eight neighbours, middle tile. Tiles are shrunk when first
 * needed and kept in a cache for the later cells.
 */
#include "authoring/coveragesheet.h"

#include <array>
#include <map>

#include "output/tilesheet.h"
#include "platform/errors.h"

namespace kv {
namespace {

constexpr int tilepx = 32;  // a sheet tile halved
constexpr int frame = 4;
constexpr int block = 3 * tilepx;
using rgb = std::array<uint8_t, 3>;

rgb fatecolour(maskfate f) {
  switch (f) {
    case maskfate::tile: return {0x2e, 0x9d, 0x32};
    case maskfate::fallback: return {0xe0, 0x20, 0x20};
    case maskfate::contradiction: return {0xff, 0x98, 0x00};
    case maskfate::land: return {0x90, 0x90, 0x90};
    case maskfate::other: return {0xd0, 0x30, 0xd0};
    case maskfate::none: break;
  }
  // Reached by maskfate::none, which gives mask 0 its black frame.
  return {0, 0, 0};
}

// The neighbour positions of the mask bits 1, 2, 4, ..., 128 in the block.
constexpr std::array<std::pair<int, int>, 8> bitcells = {
    {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}};

}  // namespace

rgbaimage coveragesheet(const typereport& r, const text& mapsdir) {
  const mapsdbtyp& t = r.type;
  tilesheet sheet;
  try {
    if (!t.blocksfile.empty()) sheet = readtilesheet(mapsdir + t.blocksfile);
  } catch (const kverror&) {
    sheet = tilesheet{};  // drawn grey; the check reports the sheet
  }
  // Each tile halved, every pixel the mean of four.
  std::map<int64_t, std::vector<rgb>> cache;
  // The returned reference stays valid while more tiles are added, since std::map does not move
  // its elements.
  auto tile = [&](int64_t n) -> const std::vector<rgb>& {
    auto it = cache.find(n);
    if (it != cache.end()) return it->second;
    std::vector<rgb> px(tilepx * tilepx, rgb{0x80, 0x80, 0x80});
    if (sheet.hastile(n)) {
      for (int y = 0; y < tilepx; ++y)
        for (int x = 0; x < tilepx; ++x) {
          std::array<int, 3> sum{};
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
              const uint8_t index = sheet.tilerow(n, 2 * y + dy)[2 * x + dx];
              const uint8_t* e = sheet.palette.data() + 4 * index;
              // Palette entries take four bytes with blue first, so red comes from e[2].
              sum[0] += e[2];
              sum[1] += e[1];
              sum[2] += e[0];
            }
          for (size_t c = 0; c < 3; ++c) px[static_cast<size_t>(y * tilepx + x)][c] = static_cast<uint8_t>(sum[c] / 4);
        }
    }
    return cache.emplace(n, std::move(px)).first->second;
  };

  rgbaimage out;
  out.width = out.height = 16 * coveragecell;
  // Filling with 255 makes the gaps between cells white and every pixel opaque; put writes only
  // red, green and blue.
  out.rgba.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4, 255);
  auto put = [&](int x, int y, const rgb& c) {
    uint8_t* p = out.rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)) * 4;
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
  };
  auto drawtile = [&](int x0, int y0, int64_t n) {
    const std::vector<rgb>& px = tile(n);
    for (int y = 0; y < tilepx; ++y)
      for (int x = 0; x < tilepx; ++x) put(x0 + x, y0 + y, px[static_cast<size_t>(y * tilepx + x)]);
  };

  const std::array<maskcover, 256> cover = shorecoverage(t);
  for (int m = 0; m < 256; ++m) {
    const maskcover& mc = cover[static_cast<size_t>(m)];
    // The frame square is 96 + 2 * 4 = 104 pixels wide, so the offset of 2 centres it in 108. Mask
    // 35 is column 3, row 2, and starts at x 326, y 218.
    const int x0 = (m % 16) * coveragecell + 2, y0 = (m / 16) * coveragecell + 2;
    const rgb framecolour = fatecolour(mc.fate);
    // This fills the whole square; the nine tiles drawn next must follow it, leaving only a 4
    // pixel border visible.
    for (int y = 0; y < block + 2 * frame; ++y)
      for (int x = 0; x < block + 2 * frame; ++x) put(x0 + x, y0 + y, framecolour);
    const int bx = x0 + frame, by = y0 + frame;
    for (int bit = 0; bit < 8; ++bit) {
      const bool island = (m >> bit) & 1;
      const auto [cx, cy] = bitcells[static_cast<size_t>(bit)];
      drawtile(bx + cx * tilepx, by + cy * tilepx, island ? t.landfirst : t.waterfirst);
    }
    // Water stays in the middle for the fates fallback, other and none.
    int64_t middle = t.waterfirst;
    if (mc.fate == maskfate::tile || mc.fate == maskfate::contradiction) middle = mc.tile;
    if (mc.fate == maskfate::land) middle = t.landfirst;
    drawtile(bx + tilepx, by + tilepx, middle);
  }
  return out;
}

}  // namespace kv
