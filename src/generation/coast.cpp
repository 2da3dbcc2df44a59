// Coast resolution: land rules that reshape coasts the tile set cannot draw,
// then the shore marking.
//
// Only water cells beside land take part, a thin line along the coasts, so a
// pass first finds them a row at a time, as bits worked out sixteen cells at a
// time, and works out neighbour masks for those cells alone.
// After the first pass only rows around the cells the pass before turned into
// land are looked at again: every other water cell would see the same
// neighbours as last time and so change nothing.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>


#include "generation/buildmap.h"
#include "generation/cellbits.h"
#include "generation/pipeline.h"
#include "generation/progress.h"

namespace kv {
namespace {

// The cells of the 64 columns from x0 on (fewer at the row's end) that are
// v in row or in up or down (either may be null), as bits.
uint64_t columnbits(const uint8_t* up, const uint8_t* row, const uint8_t* down, int32_t x0, int32_t width,
                    uint8_t v) {
  const int32_t end = std::min(x0 + 64, width);
  uint64_t bits = matchbits(row, x0, end, v, v);
  if (up) bits |= matchbits(up, x0, end, v, v);
  if (down) bits |= matchbits(down, x0, end, v, v);
  return bits;
}

// Finds the water cells of one row that have a land cell among their eight
// neighbours, for a window of columns, as bits: bit x % 64 of word x / 64.
class coastscan {
 public:
  explicit coastscan(int32_t width)
      : words_((width + 63) / 64), landnear_(static_cast<size_t>(words_) + 2, 0),
        candidate_(static_cast<size_t>(words_) + 1, 0), width_(width) {}

  // Fills the candidate words of columns lo to hi: a bit is set when its cell
  // is water beside land. Bits after hi are 0, where a window growing to the
  // right finds them.
  void scan(const uint8_t* up, const uint8_t* row, const uint8_t* down, int32_t lo, int32_t hi) {
    const int32_t w0 = lo / 64, w1 = hi / 64;
    // near[k]: land in the columns of word k in any of the three rows;
    // near[-1] and near[words] stay 0.
    uint64_t* near = landnear_.data() + 1;
    const int32_t n0 = std::max(w0 - 1, 0), n1 = std::min(w1 + 1, words_ - 1);
    for (int32_t k = n0; k <= n1; ++k) near[k] = columnbits(up, row, down, 64 * k, width_, land);
    for (int32_t k = w0; k <= w1; ++k) {
      const uint64_t beside = near[k] | near[k] << 1 | near[k - 1] >> 63 | near[k] >> 1 | near[k + 1] << 63;
      uint64_t inrange = ~uint64_t{0};
      if (k == w0) inrange &= ~uint64_t{0} << (lo % 64);
      if (k == w1) inrange &= ~uint64_t{0} >> (63 - hi % 64);
      candidate_[static_cast<size_t>(k)] = beside & columnbits(nullptr, row, nullptr, 64 * k, width_, water) & inrange;
    }
    std::fill(candidate_.begin() + w1 + 1, candidate_.end(), 0);
  }
  uint64_t* candidate() { return candidate_.data(); }

 private:
  int32_t words_;
  std::vector<uint64_t> landnear_;
  std::vector<uint64_t> candidate_;
  int32_t width_;
};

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
      uint64_t* candidate = scan.candidate();
      // Candidates in column order; a cell turning into land makes the one to
      // its right a candidate, so the word is read again after each cell.
      for (int32_t k = lo / 64; k <= hi / 64; ++k) {
        while (candidate[k] != 0) {
          const int32_t x = 64 * k + std::countr_zero(candidate[k]);
          candidate[k] &= candidate[k] - 1;
          const int16_t o = outcome[rowmask(up, row, down, x, width, land)];
          if (o < 0) continue;
          if (changed && o != row[x]) changed->push_back(int64_t{y} * width + x);
          row[x] = static_cast<uint8_t>(o);
          if (o != land) continue;
          again = true;
          now[size_t(y)].add(x);
          if (x + 1 < width && row[x + 1] == water) {
            candidate[(x + 1) / 64] |= uint64_t{1} << ((x + 1) % 64);
            hi = std::max(hi, x + 1);
          }
        }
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
    const uint64_t* candidate = scan.candidate();
    for (int32_t k = 0; k <= (width - 1) / 64; ++k)
      for (uint64_t bits = candidate[k]; bits != 0; bits &= bits - 1) row[64 * k + std::countr_zero(bits)] = shore;
  }
}

}  // namespace kv
