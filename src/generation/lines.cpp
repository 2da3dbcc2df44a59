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

// The walk of a line dx by dy cells long on its two axes.
walk makewalk(int64_t dx, int64_t dy) {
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
  return w;
}

// A walk laid on the canvas: where it starts on each axis, which way it steps,
// and how far the canvas reaches along each.
struct placedwalk {
  walk w;
  bool majorx = false;
  int64_t major0 = 0, majorstep = 1, majorlimit = 0;
  int64_t minor0 = 0, minorstep = 1, minorlimit = 0;
};

placedwalk placewalk(const canvas& c, int64_t x, int64_t y, int64_t tx, int64_t ty) {
  const int64_t dx = std::llabs(tx - x);
  const int64_t dy = std::llabs(ty - y);
  const int64_t sx = x < tx ? 1 : -1;
  const int64_t sy = y < ty ? 1 : -1;
  placedwalk p;
  p.w = makewalk(dx, dy);
  p.majorx = dx != 0 && dx >= dy;
  p.major0 = p.majorx ? x : y;
  p.majorstep = p.majorx ? sx : sy;
  p.minor0 = p.majorx ? y : x;
  p.minorstep = p.majorx ? sy : sx;
  p.majorlimit = p.majorx ? c.width : c.height;
  p.minorlimit = p.majorx ? c.height : c.width;
  return p;
}

// The first and last steps of the walk whose cells lie inside the canvas;
// false when none does.
bool stretchinside(const placedwalk& p, int64_t& tfirst, int64_t& tlast) {
  // Steps whose major coordinate lies inside the grid.
  int64_t tlo = 0, thi = 0;
  inrange(p.major0, p.majorstep, p.majorlimit, tlo, thi);
  tlo = std::max<int64_t>(tlo, 0);
  thi = std::min(thi, p.w.length);
  if (tlo > thi) return false;
  // Of those, the steps whose minor coordinate lies inside too: offset(t) never
  // decreases, so they form one stretch, found by halving.
  int64_t dlo = 0, dhi = 0;
  inrange(p.minor0, p.minorstep, p.minorlimit, dlo, dhi);
  const int64_t offsetlo = p.w.offset(tlo), offsethi = p.w.offset(thi);
  if (offsethi < dlo || offsetlo > dhi) return false;
  // Most walks lie inside whole: then neither end needs a search.
  int64_t lo = tlo, hi = thi;  // first t with offset(t) >= dlo
  if (offsetlo >= dlo) hi = lo;
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (p.w.offset(mid) >= dlo) hi = mid; else lo = mid + 1;
  }
  tfirst = lo;
  lo = offsethi > dhi ? tfirst : thi;
  hi = thi;  // last t with offset(t) <= dhi
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo + 1) / 2;
    if (p.w.offset(mid) <= dhi) lo = mid; else hi = mid - 1;
  }
  tlast = lo;
  return true;
}

// Writes v into the cells of steps tfirst ... tlast as the decision rule steps
// them; gives the minor coordinates at both ends.
void paintstretch(const canvas& c, const placedwalk& p, int64_t tfirst, int64_t tlast, uint8_t v,
                  int64_t& first, int64_t& last) {
  const walk& w = p.w;
  int64_t offset = w.offset(tfirst);
  int64_t e = static_cast<int64_t>(wideint{w.e0} - wideint{w.a} * tfirst + wideint{w.b} * offset);
  for (int64_t t = tfirst;; ++t) {
    const int64_t alongmajor = p.major0 + p.majorstep * t;
    const int64_t alongminor = p.minor0 + p.minorstep * offset;
    if (t == tfirst) first = alongminor;
    last = alongminor;
    c.cells[p.majorx ? alongminor * c.width + alongmajor : alongmajor * c.width + alongminor] = v;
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
}

// Grows box by the cells painted, in the grid's coordinates.
void addstretch(gridbox& box, const canvas& c, const placedwalk& p, int64_t tfirst, int64_t tlast,
                int64_t first, int64_t last) {
  const int64_t majorshift = p.majorx ? c.left : c.top;
  const int64_t minorshift = p.majorx ? c.top : c.left;
  const auto majora = static_cast<int32_t>(p.major0 + p.majorstep * tfirst + majorshift);
  const auto majorb = static_cast<int32_t>(p.major0 + p.majorstep * tlast + majorshift);
  const int32_t majormin = std::min(majora, majorb), majormax = std::max(majora, majorb);
  const auto minormin = static_cast<int32_t>(std::min(first, last) + minorshift);
  const auto minormax = static_cast<int32_t>(std::max(first, last) + minorshift);
  if (p.majorx)
    box.add(majormin, majormax, minormin, minormax);
  else
    box.add(minormin, minormax, majormin, majormax);
}

}  // namespace

void drawline(canvas c, int64_t x, int64_t y, int64_t tx, int64_t ty, uint8_t v, gridbox* box) {
  // From here on in the canvas's own coordinates.
  const placedwalk p = placewalk(c, x - c.left, y - c.top, tx - c.left, ty - c.top);
  int64_t tfirst = 0, tlast = 0;
  if (!stretchinside(p, tfirst, tlast)) return;
  int64_t first = 0, last = 0;  // minor coordinates at both ends
  paintstretch(c, p, tfirst, tlast, v, first, last);
  if (box) addstretch(*box, c, p, tfirst, tlast, first, last);
}

}  // namespace kv
