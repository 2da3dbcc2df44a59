// floodfill: a scanline fill with a stack of its own. A region can be the whole
// grid (16384 x 16384 cells), far too deep for one call per cell; the stack
// holds one entry per run of cells met beside a filled run, which for an open
// region stays in the order of the grid's height.

#include <vector>

#include "generation/buildmap.h"
#include "generation/pipeline.h"

namespace kv {

void floodfill(genstate& g, int32_t x, int32_t y, uint8_t v, gridbox* box) {
  const int32_t width = g.mapwidth, height = g.mapheight;
  if (x < 0 || x >= width || y < 0 || y >= height) return;
  uint8_t* cells = g.drawmap.data();
  const uint8_t old = cells[int64_t{y} * width + x];
  if (old == v) return;

  struct seedcell {
    int32_t x, y;
  };
  std::vector<seedcell> pending{{x, y}};
  while (!pending.empty()) {
    const seedcell s = pending.back();
    pending.pop_back();
    uint8_t* row = cells + int64_t{s.y} * width;
    if (row[s.x] != old) continue;
    int32_t left = s.x, right = s.x;
    while (left > 0 && row[left - 1] == old) --left;
    while (right + 1 < width && row[right + 1] == old) ++right;
    std::fill(row + left, row + right + 1, v);
    if (box) box->add(left, right, s.y, s.y);
    // One seed for each run of old cells beside this run, above and below.
    for (const int32_t ny : {s.y - 1, s.y + 1}) {
      if (ny < 0 || ny >= height) continue;
      const uint8_t* next = cells + int64_t{ny} * width;
      bool inrun = false;
      for (int32_t i = left; i <= right; ++i) {
        const bool match = next[i] == old;
        if (match && !inrun) pending.push_back({i, ny});
        inrun = match;
      }
    }
  }
}

void floodfill(genstate& g, int32_t x, int32_t y, uint8_t v) { floodfill(g, x, y, v, nullptr); }

}  // namespace kv
