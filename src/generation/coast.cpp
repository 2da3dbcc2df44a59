// Coast resolution: land rules that reshape coasts the tile set cannot draw,
// then the shore marking.
//
// Only water cells beside land take part, a thin line along the coasts, so a
// pass first finds them a row at a time with plain byte arithmetic the
// compiler vectorises, and works out neighbour masks for those cells alone.
// After the first pass only rows around the cells the pass before turned into
// land are looked at again: every other water cell would see the same
// neighbours as last time and so change nothing.

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "generation/buildmap.h"
#include "generation/pipeline.h"
#include "generation/progress.h"

namespace kv {
namespace {

// Finds the water cells of one row that have a land cell among their eight
// neighbours, for a window of columns.
class coastscan {
 public:
  explicit coastscan(int32_t width)
      : landnear_(static_cast<size_t>(width) + 2, 0),
        candidate_(static_cast<size_t>(width) + 8, 0),
        width_(width) {}

  // candidate()[x] for x in [lo, hi]: 1 when cell x is water beside land.
  void scan(const uint8_t* up, const uint8_t* row, const uint8_t* down, int32_t lo, int32_t hi) {
    // column[x]: a land cell in column x of the three rows; column[-1] and
    // column[width] stay 0.
    uint8_t* column = landnear_.data() + 1;
    const int32_t a = std::max(lo - 1, 0), b = std::min(hi + 1, width_ - 1);
    if (up && down) {
      for (int32_t x = a; x <= b; ++x)
        column[x] = (up[x] == land) | (row[x] == land) | (down[x] == land);
    } else if (up) {
      for (int32_t x = a; x <= b; ++x) column[x] = (up[x] == land) | (row[x] == land);
    } else if (down) {
      for (int32_t x = a; x <= b; ++x) column[x] = (row[x] == land) | (down[x] == land);
    } else {
      for (int32_t x = a; x <= b; ++x) column[x] = row[x] == land;
    }
    uint8_t* c = candidate_.data();
    for (int32_t x = lo; x <= hi; ++x)
      c[x] = (row[x] == water) & (column[x - 1] | column[x] | column[x + 1]);
  }
  uint8_t* candidate() { return candidate_.data(); }

 private:
  std::vector<uint8_t> landnear_;
  std::vector<uint8_t> candidate_;
  int32_t width_;
};

// Whether the eight candidate flags from x on are all 0.
bool noneofeight(const uint8_t* c, int32_t x) {
  uint64_t word;
  std::memcpy(&word, c + x, 8);
  return word == 0;
}

// The columns of a row in which cells turned into land during one pass.
struct span {
  int32_t lo = INT32_MAX, hi = -1;
  bool empty() const { return hi < lo; }
  void add(int32_t x) {
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  void add(const span& s) {
    lo = std::min(lo, s.lo);
    hi = std::max(hi, s.hi);
  }
};

}  // namespace

int32_t landrulepasses(genstate& g, std::vector<int64_t>* changed, const std::vector<int64_t>* around) {
  const mapsdbtyp& type = g.maptypes.at(g.maptype);
  // Every rule with a cell's mask is applied in table order, so the last of
  // them decides the value the cell ends with.
  std::array<int16_t, 256> outcome;
  outcome.fill(-1);
  const int32_t count = usablerules(type.landrulecount, ruletablesize);
  for (int32_t k = 0; k < count; ++k)
    outcome[type.landmask[k]] = static_cast<uint8_t>(type.landresult[k]);
  // A mask of 0 never matches: only cells with a land neighbour take part.
  outcome[0] = -1;
  const bool anyrule = std::any_of(outcome.begin(), outcome.end(), [](int16_t o) { return o >= 0; });
  if (!anyrule) return 1;  // the one pass there is changes nothing

  const int32_t width = g.mapwidth, height = g.mapheight;
  coastscan scan(width);
  std::vector<span> before(static_cast<size_t>(height)), now(static_cast<size_t>(height));
  if (around)
    for (const int64_t i : *around) before[static_cast<size_t>(i / width)].add(static_cast<int32_t>(i % width));
  int32_t passes = 0;
  bool again = false;
  do {
    const bool firstpass = passes == 0 && !around;
    ++passes;
    again = false;
    for (int32_t y = 0; y < height; ++y) {
      if (y % 256 == 0) step(g.report, stage::landrules, y, height);
      int32_t lo = 0, hi = width - 1;
      if (!firstpass) {
        // Cells whose neighbours turned into land since their last visit.
        span s;
        if (y > 0) s.add(before[size_t(y) - 1]);
        s.add(before[size_t(y)]);
        if (y + 1 < height) s.add(before[size_t(y) + 1]);
        if (y > 0) s.add(now[size_t(y) - 1]);
        if (s.empty()) continue;
        lo = std::max(s.lo - 1, 0);
        hi = std::min(s.hi + 1, width - 1);
      }
      uint8_t* row = g.classmap.data() + int64_t{y} * width;
      const uint8_t* up = y > 0 ? row - width : nullptr;
      const uint8_t* down = y + 1 < height ? row + width : nullptr;
      scan.scan(up, row, down, lo, hi);
      uint8_t* candidate = scan.candidate();
      for (int32_t x = lo; x <= hi;) {
        if (!candidate[x]) {
          x += (x + 8 <= hi + 1 && noneofeight(candidate, x)) ? 8 : 1;
          continue;
        }
        const int16_t o = outcome[rowmask(up, row, down, x, width, land)];
        if (o >= 0) {
          if (changed && o != row[x]) changed->push_back(int64_t{y} * width + x);
          row[x] = static_cast<uint8_t>(o);
          if (o == land) {
            again = true;
            now[size_t(y)].add(x);
            // The cell to its right now has a land neighbour, and is visited next.
            if (x + 1 < width) {
              candidate[x + 1] = row[x + 1] == water;
              hi = std::max(hi, x + 1);
            }
          }
        }
        ++x;
      }
    }
    std::swap(before, now);
    std::fill(now.begin(), now.end(), span{});
  } while (again);
  return passes;
}

void applylandrules(genstate& g) { landrulepasses(g); }

void markshore(genstate& g) {
  // A cell that becomes shore changes no land mask: one pass over the candidates.
  const int32_t width = g.mapwidth, height = g.mapheight;
  coastscan scan(width);
  for (int32_t y = 0; y < height; ++y) {
    if (y % 256 == 0) step(g.report, stage::shore, y, height);
    uint8_t* row = g.classmap.data() + int64_t{y} * width;
    scan.scan(y > 0 ? row - width : nullptr, row, y + 1 < height ? row + width : nullptr, 0,
              width - 1);
    const uint8_t* candidate = scan.candidate();
    for (int32_t x = 0; x < width; ++x)
      if (candidate[x]) row[x] = shore;
  }
}

}  // namespace kv
