// floodfill: a scanline fill with a stack of its own. A region can be the whole
// grid (16384 x 16384 cells), far too deep for one call per cell; the stack
// holds one entry per run of cells met beside a filled run, which for an open
// region stays in the order of the grid's height.

#include <cstring>
#include <vector>

#include "generation/bytescan.h"
#include "generation/pipeline.h"

namespace kv {

void floodfill(canvas c, int32_t x, int32_t y, uint8_t v, gridbox* box) {
  // From here on in the canvas's own coordinates.
  x -= c.left;
  y -= c.top;
  const int32_t width = c.width, height = c.height;
  if (x < 0 || x >= width || y < 0 || y >= height) return;
  uint8_t* cells = c.cells;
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
    int32_t left = s.x;
    while (left > 0 && row[left - 1] == old) --left;
    const auto right = static_cast<int32_t>(findotherbyte(row, s.x, width, old) - 1);
    std::memset(row + left, v, static_cast<size_t>(right - left + 1));
    if (box) box->add(left + c.left, right + c.left, s.y + c.top, s.y + c.top);
    // One seed for each run of old cells beside this run, above and below.
    for (const int32_t ny : {s.y - 1, s.y + 1}) {
      if (ny < 0 || ny >= height) continue;
      const uint8_t* next = cells + int64_t{ny} * width;
      int64_t i = left;
      while ((i = findbyte(next, i, right + 1, old)) <= right) {
        pending.push_back({static_cast<int32_t>(i), ny});
        i = findotherbyte(next, i, right + 1, old);
      }
    }
  }
}

}  // namespace kv
