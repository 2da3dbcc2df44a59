// drawline: the walk from a corner of a shape back to the corner before it.
//
// The walk is stepped along its longer (major) axis, t = 0 ... length; its other
// (minor) coordinate moves by offset(t), which follows from the decision value
// in closed form. Only the stretch of the walk inside the grid is visited, so a
// very large shape whose edges lie mostly outside the grid costs no more than
// the cells it can write.

#include <cstdlib>

#include "generation/pipeline.h"

namespace kv {
namespace {

__extension__ typedef __int128 wideint;

int64_t floordiv(wideint a, int64_t b) {  // b > 0
  wideint q = a / b;
  if (a % b != 0 && a < 0) --q;
  return static_cast<int64_t>(q);
}

struct walk {
  enum kindtyp { straight, diagonal, slanted };
  kindtyp kind = straight;
  int64_t length = 0;
  // Slanted walks: with a = 2 * minor length and b = 2 * major length, the
  // decision value starts at e0 = a - major length, goes down by a on a step of
  // the major axis alone and up by b - a on a step of both axes, which is taken
  // while it is 0 or less.
  int64_t a = 0, b = 1, e0 = 0;

  // How many steps the minor coordinate has taken after t major steps. From
  // the first step on the decision value stays within (-a, b - a], which
  // leaves exactly one count of minor steps possible.
  int64_t offset(int64_t t) const {
    switch (kind) {
      case straight:
        return 0;
      case diagonal:
        return t;
      case slanted:
        if (t == 0) return 0;
        return floordiv(wideint{a} * (t - 1) - e0, b) + 1;
    }
    return 0;
  }
};

// The steps t at which start + step * t lies in [0, limit); the caller keeps
// those within the walk.
void inrange(int64_t start, int64_t step, int64_t limit, int64_t& lo, int64_t& hi) {
  if (step > 0) {
    lo = -start;
    hi = limit - 1 - start;
  } else {
    lo = start - (limit - 1);
    hi = start;
  }
}

}  // namespace

void drawline(canvas c, int64_t x, int64_t y, int64_t tx, int64_t ty, uint8_t v, gridbox* box) {
  // From here on in the canvas's own coordinates.
  x -= c.left;
  tx -= c.left;
  y -= c.top;
  ty -= c.top;
  const int64_t dx = std::llabs(tx - x);
  const int64_t dy = std::llabs(ty - y);
  const int64_t sx = x < tx ? 1 : -1;
  const int64_t sy = y < ty ? 1 : -1;

  walk w;
  if (dx == 0) {
    w.length = dy;
  } else if (dy == 0) {
    w.length = dx;
  } else if (dx == dy) {
    w.kind = walk::diagonal;
    w.length = dx;
  } else {
    const int64_t major = std::max(dx, dy);
    const int64_t minor = std::min(dx, dy);
    w.kind = walk::slanted;
    w.length = major;
    w.a = 2 * minor;
    w.b = 2 * major;
    w.e0 = 2 * minor - major;
  }
  const bool majorx = dx != 0 && dx >= dy;
  const int64_t width = c.width, height = c.height;
  const int64_t major0 = majorx ? x : y, majorstep = majorx ? sx : sy;
  const int64_t minor0 = majorx ? y : x, minorstep = majorx ? sy : sx;
  const int64_t majorlimit = majorx ? width : height;
  const int64_t minorlimit = majorx ? height : width;

  // Steps whose major coordinate lies inside the grid.
  int64_t tlo = 0, thi = 0;
  inrange(major0, majorstep, majorlimit, tlo, thi);
  tlo = std::max<int64_t>(tlo, 0);
  thi = std::min(thi, w.length);
  if (tlo > thi) return;
  // Of those, the steps whose minor coordinate lies inside too: offset(t) never
  // decreases, so they form one stretch, found by halving.
  int64_t dlo = 0, dhi = 0;
  inrange(minor0, minorstep, minorlimit, dlo, dhi);
  const int64_t offsetlo = w.offset(tlo), offsethi = w.offset(thi);
  if (offsethi < dlo || offsetlo > dhi) return;
  // Most walks lie inside whole: then neither end needs a search.
  int64_t lo = tlo, hi = thi;  // first t with offset(t) >= dlo
  if (offsetlo >= dlo) hi = lo;
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (w.offset(mid) >= dlo) hi = mid; else lo = mid + 1;
  }
  const int64_t tfirst = lo;
  lo = offsethi > dhi ? tfirst : thi;
  hi = thi;  // last t with offset(t) <= dhi
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo + 1) / 2;
    if (w.offset(mid) <= dhi) lo = mid; else hi = mid - 1;
  }
  const int64_t tlast = lo;

  // Walk the stretch as the decision rule steps it, from its first cell on.
  uint8_t* cells = c.cells;
  int64_t offset = w.offset(tfirst);
  int64_t e = static_cast<int64_t>(wideint{w.e0} - wideint{w.a} * tfirst + wideint{w.b} * offset);
  int64_t first = 0, last = 0;  // minor coordinates at both ends
  for (int64_t t = tfirst;; ++t) {
    const int64_t alongmajor = major0 + majorstep * t;
    const int64_t alongminor = minor0 + minorstep * offset;
    if (t == tfirst) first = alongminor;
    last = alongminor;
    cells[majorx ? alongminor * width + alongmajor : alongmajor * width + alongminor] = v;
    if (t == tlast) break;
    if (w.kind == walk::diagonal) {
      ++offset;
    } else if (w.kind == walk::slanted) {
      if (e > 0) {
        e -= w.a;
      } else {
        ++offset;
        e += w.b - w.a;
      }
    }
  }
  if (box) {
    const auto majora = static_cast<int32_t>(major0 + majorstep * tfirst + (majorx ? c.left : c.top));
    const auto majorb = static_cast<int32_t>(major0 + majorstep * tlast + (majorx ? c.left : c.top));
    const int32_t majormin = std::min(majora, majorb), majormax = std::max(majora, majorb);
    const int64_t minorshift = majorx ? c.top : c.left;
    const auto minormin = static_cast<int32_t>(std::min(first, last) + minorshift);
    const auto minormax = static_cast<int32_t>(std::max(first, last) + minorshift);
    if (majorx)
      box->add(majormin, majormax, minormin, minormax);
    else
      box->add(minormin, minormax, majormin, majormax);
  }
}

}  // namespace kv
