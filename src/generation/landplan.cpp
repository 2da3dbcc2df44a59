// The symmetry, mask and sea border of a build (generation/landplan.h) as
// steps over classmap.

#include "generation/landplan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "generation/buildmap.h"
#include "generation/pipeline.h"
#include "platform/errors.h"

namespace kv {
namespace {

struct symmetryinfo {
  symmetry sym;
  const char* name;
};

constexpr std::array<symmetryinfo, 6> names{{
    {symmetry::none, "none"},
    {symmetry::mirrorx, "mirror-x"},
    {symmetry::mirrory, "mirror-y"},
    {symmetry::mirrorxy, "mirror-xy"},
    {symmetry::rotate180, "rotate180"},
    {symmetry::rotate90, "rotate90"},
}};

// Calls body(m, k, first) once for every orbit of rotate90 on an n x n map:
// the k distinct cells the quarter turns map onto each other, (x, y),
// (n-1-y, x), (n-1-x, n-1-y) and (y, n-1-x) as indices into the grid, and
// the first of them in grid order. The top-left quarter (its wider half when
// n is odd) holds one cell of each orbit; the middle cell of an odd side is
// an orbit of its own. Taken in blocks of 8 x 8 cells: two of the four
// cells lie down a column, so row by row each would be a page of its own.
template <class Body>
void eachquarterorbit(int64_t n, Body body) {
  int64_t m[4];
  const int64_t block = 8;
  for (int64_t by = 0; by < n / 2; by += block)
    for (int64_t bx = 0; bx < (n + 1) / 2; bx += block)
      for (int64_t y = by; y < std::min(by + block, n / 2); ++y)
        for (int64_t x = bx; x < std::min(bx + block, (n + 1) / 2); ++x) {
          m[0] = y * n + x;
          m[1] = x * n + (n - 1 - y);
          m[2] = (n - 1 - y) * n + (n - 1 - x);
          m[3] = (n - 1 - x) * n + y;
          // (x, y) comes first in grid order when y <= x, else (n-1-y, x).
          body(m, 4, y <= x ? m[0] : m[1]);
        }
  if (n % 2 == 1) {
    m[0] = (n / 2) * n + n / 2;
    body(m, 1, m[0]);
  }
}

// The distinct cells of the orbit of cell i, in no particular order; returns
// how many.
int orbitof(symmetry s, int64_t w, int64_t h, int64_t i, int64_t* m) {
  const int64_t x = i % w, y = i / w;
  int k = 0;
  const auto add = [&](int64_t cx, int64_t cy) {
    const int64_t c = cy * w + cx;
    for (int j = 0; j < k; ++j)
      if (m[j] == c) return;
    m[k++] = c;
  };
  add(x, y);
  switch (s) {
    case symmetry::none: break;
    case symmetry::mirrorx: add(w - 1 - x, y); break;
    case symmetry::mirrory: add(x, h - 1 - y); break;
    case symmetry::mirrorxy:
      add(w - 1 - x, y);
      add(x, h - 1 - y);
      add(w - 1 - x, h - 1 - y);
      break;
    case symmetry::rotate180: add(w - 1 - x, h - 1 - y); break;
    case symmetry::rotate90:
      add(w - 1 - y, x);
      add(w - 1 - x, w - 1 - y);
      add(y, w - 1 - x);
      break;
  }
  return k;
}

// A first cell of the orbit m (in grid order) still water takes the value of
// the first other cell that is not; then every cell takes the first cell's
// value. Returns the cells that copy changed.
int64_t joinorbit(uint8_t* c, const int64_t* m, int k) {
  int64_t first = m[0];
  for (int j = 1; j < k; ++j) first = std::min(first, m[j]);
  if (c[first] == water) {
    int64_t from = -1;
    for (int j = 0; j < k; ++j)
      if (m[j] != first && c[m[j]] != water && (from < 0 || m[j] < from)) from = m[j];
    if (from >= 0) c[first] = c[from];
  }
  const uint8_t v = c[first];
  int64_t changed = 0;
  for (int j = 0; j < k; ++j) {
    changed += c[m[j]] != v;
    c[m[j]] = v;
  }
  return changed;
}

// dst[i] := src[i] for i in [0, n), or dst[-i] := src[i] with reversed;
// returns how many changed. The two never overlap.
int64_t copyrun(uint8_t* dst, const uint8_t* src, int64_t n, bool reversed) {
  int64_t changed = 0;
  if (reversed) {
    for (int64_t i = 0; i < n; ++i) {
      changed += dst[-i] != src[i];
      dst[-i] = src[i];
    }
  } else {
    for (int64_t i = 0; i < n; ++i) {
      changed += dst[i] != src[i];
      dst[i] = src[i];
    }
  }
  return changed;
}

}  // namespace

const char* symmetryname(symmetry s) { return names[static_cast<size_t>(s)].name; }

std::optional<symmetry> symmetrynamed(const std::string& name) {
  for (const symmetryinfo& i : names)
    if (name == i.name) return i.sym;
  return std::nullopt;
}

const std::vector<symmetry>& symmetries() {
  static const std::vector<symmetry> all = [] {
    std::vector<symmetry> v;
    for (const symmetryinfo& i : names) v.push_back(i.sym);
    return v;
  }();
  return all;
}

landmask maskfromrgba(int32_t width, int32_t height, const std::vector<uint8_t>& rgba, std::string source) {
  landmask m;
  m.width = width;
  m.height = height;
  m.source = std::move(source);
  const auto cells = static_cast<size_t>(int64_t{width} * height);
  m.light.resize(cells);
  for (size_t i = 0; i < cells && 4 * i + 3 < rgba.size(); ++i) {
    const uint8_t* p = rgba.data() + 4 * i;
    const uint32_t brightness = 299u * p[0] + 587u * p[1] + 114u * p[2];
    m.light[i] = p[3] != 0 && brightness >= 128u * 1000u;
  }
  return m;
}

void checklandplan(const gensettings& g) {
  if (g.plan.sym == symmetry::rotate90 && g.mapwidth != g.mapheight)
    throw refusal("Симметрия rotate90 только для квадратной карты, а эта " + std::to_string(g.mapwidth) +
                  " × " + std::to_string(g.mapheight) + ".");
  if (g.plan.margin < 0) throw refusal("Поле моря не может быть отрицательным.");
  if (g.plan.mask && (g.plan.mask->width < 1 || g.plan.mask->height < 1 ||
                      g.plan.mask->light.size() != static_cast<size_t>(int64_t{g.plan.mask->width} * g.plan.mask->height)))
    throw refusal("Маска суши пуста.");
}

void drawmask(genstate& g) {
  const landmask& m = *g.plan.mask;
  const int32_t w = g.mapwidth, h = g.mapheight;
  std::vector<int32_t> column(static_cast<size_t>(w));
  for (int32_t x = 0; x < w; ++x) column[static_cast<size_t>(x)] = static_cast<int32_t>(int64_t{x} * m.width / w);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* light = m.light.data() + (int64_t{y} * m.height / h) * m.width;
    uint8_t* row = g.classmap.data() + int64_t{y} * w;
    for (int32_t x = 0; x < w; ++x) row[x] = light[column[static_cast<size_t>(x)]] ? land : water;
  }
}

// The first cell of an orbit lies in the top rows, the left columns or (for
// mirror-xy) the top-left quarter, so the copies run row by row from there;
// rotate90 takes its orbits one by one.
int64_t copyorbits(genstate& g) {
  const int64_t w = g.mapwidth, h = g.mapheight;
  uint8_t* c = g.classmap.data();
  int64_t changed = 0;
  const auto mirrorrows = [&](int64_t rows) {
    for (int64_t y = 0; y < rows; ++y) changed += copyrun(c + y * w + w - 1, c + y * w, w / 2, true);
  };
  const auto mirrorcolumns = [&] {
    for (int64_t y = 0; y < h / 2; ++y) changed += copyrun(c + (h - 1 - y) * w, c + y * w, w, false);
  };
  switch (g.plan.sym) {
    case symmetry::none: break;
    case symmetry::mirrorx: mirrorrows(h); break;
    case symmetry::mirrory: mirrorcolumns(); break;
    case symmetry::mirrorxy:
      mirrorrows((h + 1) / 2);
      mirrorcolumns();
      break;
    case symmetry::rotate180: changed += copyrun(c + w * h - 1, c, w * h / 2, true); break;
    case symmetry::rotate90:
      eachquarterorbit(w, [&](const int64_t* m, int k, int64_t first) {
        const uint8_t v = c[first];
        for (int j = 0; j < k; ++j) {
          changed += c[m[j]] != v;
          c[m[j]] = v;
        }
      });
      break;
  }
  return changed;
}

// A first cell that only took the value of another one is not counted.
bool joinorbits(genstate& g, const std::vector<int64_t>& cells) {
  uint8_t* c = g.classmap.data();
  int64_t changed = 0;
  int64_t m[4];
  for (const int64_t i : cells)
    changed += joinorbit(c, m, orbitof(g.plan.sym, g.mapwidth, g.mapheight, i, m));
  return changed != 0;
}

void fillmargin(genstate& g, uint8_t v) {
  const int64_t w = g.mapwidth, h = g.mapheight;
  const int64_t m = std::min<int64_t>(g.plan.margin, std::max(w, h));
  if (m <= 0) return;
  uint8_t* c = g.classmap.data();
  for (int64_t y = 0; y < h; ++y) {
    uint8_t* row = c + y * w;
    if (y < m || y >= h - m) {
      std::memset(row, v, static_cast<size_t>(w));
    } else {
      std::memset(row, v, static_cast<size_t>(std::min(m, w)));
      std::memset(row + std::max<int64_t>(w - m, 0), v, static_cast<size_t>(std::min(m, w)));
    }
  }
}

int32_t symmetricimages(symmetry s, int32_t mapwidth, int32_t mapheight, const cellrect& r,
                        std::array<cellrect, 4>& out) {
  const int64_t w = mapwidth, h = mapheight;
  auto mx = [&](const cellrect& a) { return cellrect{w - a.x - a.w, a.y, a.w, a.h}; };
  auto my = [&](const cellrect& a) { return cellrect{a.x, h - a.y - a.h, a.w, a.h}; };
  // A quarter turn: cell (x, y) goes to (n - 1 - y, x).
  auto turn = [&](const cellrect& a) { return cellrect{w - a.y - a.h, a.x, a.h, a.w}; };
  int32_t n = 0;
  out[n++] = r;
  switch (s) {
    case symmetry::none: break;
    case symmetry::mirrorx: out[n++] = mx(r); break;
    case symmetry::mirrory: out[n++] = my(r); break;
    case symmetry::mirrorxy:
      out[n++] = mx(r);
      out[n++] = my(r);
      out[n++] = mx(my(r));
      break;
    case symmetry::rotate180: out[n++] = mx(my(r)); break;
    case symmetry::rotate90:
      out[n++] = turn(r);
      out[n++] = turn(turn(r));
      out[n++] = turn(turn(turn(r)));
      break;
  }
  // A rectangle that is its own image is placed once.
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    bool seen = false;
    for (int32_t j = 0; j < kept; ++j) seen = seen || out[j] == out[i];
    if (!seen) out[kept++] = out[i];
  }
  return kept;
}

}  // namespace kv
