#include <algorithm>
#include <cstring>

#include "ui/viewdraw.h"

namespace kv {
namespace {

// A tile with the cell's tints laid over it, made once per tile and set of tints.
const uint32_t* tintedtile(tilecache& cache, const uint32_t* plain, uint16_t number, int facts,
                           const tinting& tints) {
  const uint64_t key = tints.key(number, facts);
  if (auto found = cache.tinted.find(key); found != cache.tinted.end()) return found->second.data();
  std::vector<uint32_t> copy(plain, plain + static_cast<size_t>(cache.size) * static_cast<size_t>(cache.size));
  for (uint32_t& pixel : copy) pixel = tints.apply(pixel, facts);
  return cache.tinted.emplace(key, std::move(copy)).first->second.data();
}

}  // namespace

void composetiles(QImage& frame, const frameplace& at, const genmap& map, tilecache& cache, const tinting& tints) {
  // Rows of tile pixels copied a cell at a time; the tiles of the visible
  // cells are looked up once per row of cells.
  const int w = frame.width(), h = frame.height();
  const int64_t mw = map.width, mh = map.height;
  const int k = at.num;
  const int x0 = static_cast<int>(std::clamp<int64_t>(-at.ox, 0, w));  // blank columns on the left
  const int64_t cx0 = (at.ox + x0) / k;
  const int tx0 = static_cast<int>((at.ox + x0) % k);
  const int64_t cells = std::max<int64_t>(0, std::min<int64_t>(mw - cx0, (w - x0 + tx0 + k - 1) / k));
  std::vector<const uint32_t*> rowtiles(static_cast<size_t>(cells));
  const bool tinted = tints.any();
  int64_t rowcy = -1;
  for (int y = 0; y < h; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(frame.scanLine(y));
    const int64_t py = at.oy + y;
    if (py < 0 || py >= mh * k) {
      std::fill(out, out + w, viewbackground);
      continue;
    }
    const int64_t cy = py / k;
    const int ty = static_cast<int>(py % k);
    if (cy != rowcy) {
      rowcy = cy;
      const size_t rowstart = static_cast<size_t>(cy) * static_cast<size_t>(mw) + static_cast<size_t>(cx0);
      for (size_t j = 0; j < rowtiles.size(); ++j) {
        const uint16_t number = map.tilemap[rowstart + j];
        const uint32_t* t = tileof(cache, number);
        rowtiles[j] = tinted ? tintedtile(cache, t, number, tints.factsat(rowstart + j), tints) : t;
      }
    }
    std::fill(out, out + x0, viewbackground);
    int x = x0, tx = tx0;
    const size_t rowoffset = static_cast<size_t>(ty) * static_cast<size_t>(k);
    for (size_t j = 0; j < rowtiles.size() && x < w; ++j) {
      const int n = std::min(k - tx, w - x);
      std::memcpy(out + x, rowtiles[j] + rowoffset + tx, static_cast<size_t>(n) * sizeof(uint32_t));
      x += n;
      tx = 0;
    }
    std::fill(out + x, out + w, viewbackground);
  }
}

}  // namespace kv
