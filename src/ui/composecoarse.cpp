/*
 * Shrinks a map to one pixel per square block of cells and paints the visible part of such a
 * picture into a frame. makecoarse averages cell colours, or the pixels of a finer level, into a
 * coarselevel; composecoarse copies that level row by row and fills whatever lies beside it with
 * the background. The frame's rows are written as 32-bit pixels, so its format has to be one.
 */
#include <algorithm>
#include <cstring>

#include "ui/viewdraw.h"

namespace kv {

// finer, when given, has to be the level made with b / 2, since its pixels are merged two by two:
// on a map 21 cells wide, its 6 columns for blocks of 4 become 3 for blocks of 8.
coarselevel makecoarse(const genmap& map, tilecache& means, int b, const coarselevel* finer) {
  const int64_t mw = map.width, mh = map.height;
  coarselevel level;
  level.width = (mw + b - 1) / b;
  level.height = (mh + b - 1) / b;
  level.pixels.resize(static_cast<size_t>(level.width * level.height));
  // Sums of red, green and blue over a row of blocks, then the rounded means.
  std::vector<uint64_t> sums(static_cast<size_t>(level.width) * 4);
  // Adding half the count rounds to nearest: a sum of 5 over 2 cells gives (5 + 1) / 2 = 3. A
  // block cut short by the map's edge is divided by the cells it really has. The sums are zeroed
  // for the next row of blocks.
  auto finishrow = [&](int64_t row) {
    for (int64_t x = 0; x < level.width; ++x) {
      const uint64_t* s = &sums[static_cast<size_t>(x) * 4];
      const uint64_t n = s[3];
      level.pixels[static_cast<size_t>(row * level.width + x)] =
          0xFF000000u | static_cast<uint32_t>((s[0] + n / 2) / n) << 16 | static_cast<uint32_t>((s[1] + n / 2) / n) << 8 |
          static_cast<uint32_t>((s[2] + n / 2) / n);
    }
    std::fill(sums.begin(), sums.end(), 0);
  };
  auto add = [&](int64_t x, uint32_t colour) {
    uint64_t* s = &sums[static_cast<size_t>(x) * 4];
    s[0] += (colour >> 16) & 0xFF;
    s[1] += (colour >> 8) & 0xFF;
    s[2] += colour & 0xFF;
    s[3] += 1;
  };
  if (finer) {
    for (int64_t y = 0; y < finer->height; ++y) {
      const uint32_t* row = finer->pixels.data() + y * finer->width;
      for (int64_t x = 0; x < finer->width; ++x) add(x / 2, row[x]);
      if (y % 2 == 1 || y + 1 == finer->height) finishrow(y / 2);
    }
  } else {
    for (int64_t y = 0; y < mh; ++y) {
      const size_t rowstart = static_cast<size_t>(y * mw);
      for (int64_t x = 0; x < mw; ++x) add(x / b, *tileof(means, map.tilemap[rowstart + static_cast<size_t>(x)]));
      // The last row of the map closes a block that is not full: with b = 4 and 10 rows, rows are
      // finished after y = 3, 7 and 9.
      if (y % b == b - 1 || y + 1 == mh) finishrow(y / b);
    }
  }
  return level;
}

void composecoarse(QImage& frame, const frameplace& at, const coarselevel& level) {
  const int w = frame.width(), h = frame.height();
  for (int y = 0; y < h; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(frame.scanLine(y));
    const int64_t py = at.oy + y;
    if (py < 0 || py >= level.height) {
      std::fill(out, out + w, viewbackground);
      continue;
    }
    const int x0 = static_cast<int>(std::clamp<int64_t>(-at.ox, 0, w));
    // The lower bound x0 keeps the copied length from going negative. With w = 100, ox = -20 and a
    // level 50 wide, columns 20 to 69 are copied and the rest is background.
    const int x1 = static_cast<int>(std::clamp<int64_t>(level.width - at.ox, x0, w));
    std::fill(out, out + x0, viewbackground);
    std::memcpy(out + x0, level.pixels.data() + py * level.width + at.ox + x0,
                static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
    std::fill(out + x1, out + w, viewbackground);
  }
}

}  // namespace kv
