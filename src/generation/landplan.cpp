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

// Calls body(first) with first(x, y): the first cell in grid order of the
// orbit of (x, y), as a function of its own for each symmetry so that the
// loops over the grid are made once per symmetry.
template <class Body>
void byorbit(symmetry s, int64_t w, int64_t h, Body body) {
  switch (s) {
    case symmetry::none: body([w](int64_t x, int64_t y) { return y * w + x; }); break;
    case symmetry::mirrorx: body([w](int64_t x, int64_t y) { return y * w + std::min(x, w - 1 - x); }); break;
    case symmetry::mirrory: body([w, h](int64_t x, int64_t y) { return std::min(y, h - 1 - y) * w + x; }); break;
    case symmetry::mirrorxy:
      body([w, h](int64_t x, int64_t y) { return std::min(y, h - 1 - y) * w + std::min(x, w - 1 - x); });
      break;
    case symmetry::rotate180:
      body([w, h](int64_t x, int64_t y) { return std::min(y * w + x, (h - 1 - y) * w + (w - 1 - x)); });
      break;
    case symmetry::rotate90:
      // Square: the four cells (x, y), (n-1-y, x), (n-1-x, n-1-y), (y, n-1-x).
      body([n = w](int64_t x, int64_t y) {
        return std::min(std::min(y * n + x, x * n + (n - 1 - y)),
                        std::min((n - 1 - y) * n + (n - 1 - x), (n - 1 - x) * n + y));
      });
      break;
  }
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

int64_t copyorbits(genstate& g) {
  const symmetry s = g.plan.sym;
  if (s == symmetry::none) return 0;
  const int64_t w = g.mapwidth, h = g.mapheight;
  uint8_t* c = g.classmap.data();
  int64_t changed = 0;
  // A first cell keeps its value, so the order of the copies does not matter.
  byorbit(s, w, h, [&](auto first) {
    for (int64_t y = 0; y < h; ++y) {
      uint8_t* row = c + y * w;
      for (int64_t x = 0; x < w; ++x) {
        const uint8_t v = c[first(x, y)];
        changed += row[x] != v;
        row[x] = v;
      }
    }
  });
  return changed;
}

bool joinorbits(genstate& g) {
  const symmetry s = g.plan.sym;
  if (s == symmetry::none) return false;
  const int64_t w = g.mapwidth, h = g.mapheight;
  uint8_t* c = g.classmap.data();
  // The first cell of an orbit still water takes the value of the first other
  // cell of it that is not; then every cell takes the first cell's value.
  byorbit(s, w, h, [&](auto first) {
    for (int64_t y = 0; y < h; ++y)
      for (int64_t x = 0; x < w; ++x) {
        const int64_t i = y * w + x, f = first(x, y);
        if (f != i && c[f] == water && c[i] != water) c[f] = c[i];
      }
  });
  return copyorbits(g) != 0;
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
