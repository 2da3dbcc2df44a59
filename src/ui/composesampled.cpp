#include <algorithm>
#include <cstdint>

#include "ui/viewdraw.h"

namespace kv {

void composesampled(QImage& frame, const frameplace& at, const genmap& map, tilecache& means, const tinting& shown) {
  // A copy of its own, which no pixel written can change: the compiler keeps
  // its fields in registers through the loop.
  const tinting tints = shown;
  const int w = frame.width(), h = frame.height();
  const int64_t mw = map.width, mh = map.height;
  const int64_t b = at.den;
  // The cell column of each pixel column, SIZE_MAX beside the map.
  std::vector<size_t> columns(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) {
    const int64_t cx = (at.ox + x) * b + b / 2;
    columns[static_cast<size_t>(x)] = cx >= 0 && at.ox + x >= 0 && cx < mw ? static_cast<size_t>(cx) : SIZE_MAX;
  }
  const bool tinted = tints.any();
  for (int y = 0; y < h; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(frame.scanLine(y));
    const int64_t cy = (at.oy + y) * b + b / 2;
    if (at.oy + y < 0 || cy >= mh) {
      std::fill(out, out + w, viewbackground);
      continue;
    }
    const size_t rowstart = static_cast<size_t>(cy) * static_cast<size_t>(mw);
    for (int x = 0; x < w; ++x) {
      const size_t cx = columns[static_cast<size_t>(x)];
      if (cx == SIZE_MAX) {
        out[x] = viewbackground;
        continue;
      }
      const size_t cell = rowstart + cx;
      uint32_t colour = *tileof(means, map.tilemap[cell]);
      if (tinted) colour = tints.apply(colour, tints.factsat(cell));
      out[x] = colour;
    }
  }
}

}  // namespace kv
