// Islands and lakes: each shape is a polygon outline drawn into drawmap, filled
// from its centre and copied into classmap.
//
// The real-number steps decide which cells a seed turns into land, so they are
// kept exactly: radius, angle and corner offsets are rounded to single
// precision where they are made, everything else is double precision, and an
// offset becomes whole cells by truncation toward zero.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "generation/pipeline.h"
#include "generation/progress.h"
#include "generation/random.h"
#include "platform/errors.h"

namespace kv {
namespace {

constexpr double degrees = std::numbers::pi / 180.0;

// Shapes with more corners than this work their offsets out as they go: a
// table for them would outgrow what the shapes use.
constexpr int64_t cachedcorners = 4096;

}  // namespace

std::pair<float, float> shapecorner(int64_t i, int32_t k, int32_t s, int64_t n) {
  const auto r = static_cast<float>(((k / 10.0 - 0.5) * 0.6 + 1.0) * s);
  if (n == 0) throw fperror();
  const auto theta = static_cast<float>((static_cast<double>(i) * degrees) *
                                        (360.0 / static_cast<double>(n)));
  const auto x = static_cast<float>(std::cos(static_cast<double>(theta)) * r);
  const auto y = static_cast<float>(std::sin(static_cast<double>(theta)) * r);
  return {x, y};
}

namespace {

// The outline and fill of one shape drawn in a canvas just big enough for it,
// with the same cells of classmap turning into v as drawing it over the whole
// of drawmap would give.
//
// The canvas is the rectangle around the corners and the centre, one cell
// wider on every side (a walk may end one cell past its corner on its minor
// axis), plus a ring of one cell on each side that does not lie on the map's
// edge. No outline cell lies outside that rectangle, so the map beyond it is
// four strips of background (above, below, left, right), each one piece. When
// the fill reaches the ring it has leaked into a strip: all of that strip fills, and
// the fill goes on from every ring cell of it and of the strips touching it.
class windowedshape {
 public:
  windowedshape(genstate& g, int64_t x0, int64_t y0, int64_t x1, int64_t y1) : g_(g) {
    const int32_t w = g.mapwidth, h = g.mapheight;
    bx0_ = static_cast<int32_t>(std::clamp<int64_t>(x0, 0, w - 1));
    bx1_ = static_cast<int32_t>(std::clamp<int64_t>(x1, 0, w - 1));
    by0_ = static_cast<int32_t>(std::clamp<int64_t>(y0, 0, h - 1));
    by1_ = static_cast<int32_t>(std::clamp<int64_t>(y1, 0, h - 1));
    c_.left = std::max(bx0_ - 1, 0);
    c_.top = std::max(by0_ - 1, 0);
    c_.width = std::min(bx1_ + 1, w - 1) - c_.left + 1;
    c_.height = std::min(by1_ + 1, h - 1) - c_.top + 1;
    const auto cells = static_cast<size_t>(int64_t{c_.width} * c_.height);
    if (g.shapecanvas.size() < cells) g.shapecanvas.resize(cells);
    c_.cells = g.shapecanvas.data();
    std::memset(c_.cells, 0, cells);
  }

  canvas area() const { return c_; }

  void fill(int32_t x, int32_t y, uint8_t v) {
    floodfill(c_, x, y, v, nullptr);
    // Strips: 0 above, 1 below, 2 left, 3 right.
    std::array<bool, 4> reached{};
    for (bool more = true; more;) {
      more = false;
      for (int strip = 0; strip < 4; ++strip) {
        if (reached[strip] || !ringreached(strip, v)) continue;
        for (int other = 0; other < 4; ++other) {
          if (reached[other] || !joined(strip, other)) continue;
          reached[other] = more = true;
          fillring(other, v);
        }
      }
    }
    commit(v, reached);
  }

 private:
  bool exists(int strip) const {
    switch (strip) {
      case 0: return by0_ > 0;
      case 1: return by1_ < g_.mapheight - 1;
      case 2: return bx0_ > 0;
      default: return bx1_ < g_.mapwidth - 1;
    }
  }
  // Strips that are one piece of background: a strip with itself, and one
  // above or below with one to the left or right (they meet at a corner).
  bool joined(int a, int b) const {
    if (!exists(a) || !exists(b)) return false;
    return a == b || (a < 2) != (b < 2);
  }
  // The ring cells of a strip: its row or column of the canvas, the corners
  // going with the strips above and below.
  template <typename Cell>
  void ringcells(int strip, Cell cell) {
    switch (strip) {
      case 0:
        for (int32_t x = c_.left; x < c_.left + c_.width; ++x) cell(x, by0_ - 1);
        break;
      case 1:
        for (int32_t x = c_.left; x < c_.left + c_.width; ++x) cell(x, by1_ + 1);
        break;
      case 2:
        for (int32_t y = by0_; y <= by1_; ++y) cell(bx0_ - 1, y);
        break;
      default:
        for (int32_t y = by0_; y <= by1_; ++y) cell(bx1_ + 1, y);
        break;
    }
  }
  bool ringreached(int strip, uint8_t v) {
    if (!exists(strip)) return false;
    bool hit = false;
    ringcells(strip, [&](int32_t x, int32_t y) { hit = hit || c_.row(y)[x] == v; });
    return hit;
  }
  void fillring(int strip, uint8_t v) {
    ringcells(strip, [&](int32_t x, int32_t y) {
      if (c_.row(y)[x] != v) floodfill(c_, x, y, v, nullptr);
    });
  }

  void commit(uint8_t v, const std::array<bool, 4>& reached) {
    const int64_t w = g_.mapwidth;
    uint8_t* cls = g_.classmap.data();
    for (int32_t y = c_.top; y < c_.top + c_.height; ++y) {
      const uint8_t* draw = c_.row(y) + c_.left;
      uint8_t* row = cls + y * w + c_.left;
      for (int32_t x = 0; x < c_.width; ++x) row[x] = draw[x] == v ? v : row[x];
    }
    auto fillrect = [&](int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
      for (int64_t y = y0; y <= y1; ++y)
        std::memset(cls + y * w + x0, v, static_cast<size_t>(x1 - x0 + 1));
    };
    if (reached[0]) fillrect(0, w - 1, 0, by0_ - 1);
    if (reached[1]) fillrect(0, w - 1, by1_ + 1, g_.mapheight - 1);
    if (reached[2]) fillrect(0, bx0_ - 1, by0_, by1_);
    if (reached[3]) fillrect(bx1_ + 1, w - 1, by0_, by1_);
  }

  genstate& g_;
  canvas c_;
  int32_t bx0_ = 0, by0_ = 0, bx1_ = 0, by1_ = 0;  // the rectangle, on the map
};

// The offset of corner i for the draw k of a shape of size s with n corners:
// shapecorner's, from the table of the shapes with v while n is within its
// reach.
class corneroffsets {
 public:
  corneroffsets(genstate& g, uint8_t v, int32_t s, int64_t n) : s_(s), n_(n) {
    if (n <= 0 || n > cachedcorners) return;
    gengrids::cornercache& c = g.shapecorners[v == land ? 0 : 1];
    if (c.size != s || c.corners != n) {
      c.size = s;
      c.corners = n;
      // NaN: not worked out yet (shapecorner gives finite offsets).
      c.offsets.assign(static_cast<size_t>(n + 1) * 10, {std::nanf(""), 0.0f});
    }
    table_ = c.offsets.data();
  }
  std::pair<float, float> operator()(int64_t i, int32_t k) const {
    if (!table_) return shapecorner(i, k, s_, n_);
    std::pair<float, float>& at = table_[i * 10 + k];
    if (std::isnan(at.first)) at = shapecorner(i, k, s_, n_);
    return at;
  }

 private:
  int32_t s_;
  int64_t n_;
  std::pair<float, float>* table_ = nullptr;
};

// One shape. fresh: no shape was drawn yet, when a whole drawmap would still
// hold 1 in every cell.
void drawshapewindowed(genstate& g, uint8_t v, int32_t s, int64_t n, bool& fresh) {
  const int32_t cx = randint(g, g.mapwidth);
  const int32_t cy = randint(g, g.mapheight);
  const corneroffsets offset(g, v, s, n);
  // The corners' extent first; the draws are made again as the outline is
  // drawn. A corner that fails (a shape without corners) leaves the draws
  // made up to it, as drawing the outline would.
  int64_t x0 = cx, x1 = cx, y0 = cy, y1 = cy;
  const uint32_t start = g.randseed;
  if (n >= 0)
    eachcorner(g.randseed, cx, cy, n, offset, [&](int64_t, std::pair<int64_t, int64_t> at) {
      x0 = std::min(x0, at.first);
      x1 = std::max(x1, at.first);
      y0 = std::min(y0, at.second);
      y1 = std::max(y1, at.second);
    });
  const bool first = std::exchange(fresh, false);
  if (first && v == water) {
    // Water over a drawmap of 1s: no outline shows, the fill finds its own
    // value and stops, and every cell of drawmap holds v.
    std::fill(g.classmap.begin(), g.classmap.begin() + int64_t{g.mapwidth} * g.mapheight, water);
    return;
  }
  windowedshape shape(g, x0 - 1, y0 - 1, x1 + 1, y1 + 1);
  const canvas c = shape.area();
  g.randseed = start;
  if (n >= 0) {
    std::pair<int64_t, int64_t> before{};
    eachcorner(g.randseed, cx, cy, n, offset, [&](int64_t i, std::pair<int64_t, int64_t> at) {
      if (i == 0) before = at;
      drawline(c, at.first, at.second, before.first, before.second, v, nullptr);
      before = at;
    });
  }
  shape.fill(cx, cy, v);
}

}  // namespace

void drawshape(genstate& g, uint8_t v, int32_t s, int64_t n, gridbox& box) {
  bool fresh = !box.empty();
  drawshapewindowed(g, v, s, n, fresh);
  if (!fresh) box = gridbox{};
}

void islandphase(genstate& g, gridbox& box) {
  for (int64_t i = 0; i <= int64_t{g.islandcount}; ++i) {
    step(g.report, stage::islands, i, int64_t{g.islandcount} + 1);
    drawshape(g, land, g.islandsize, int64_t{g.islandsize}, box);
  }
}

void lakephase(genstate& g, gridbox& box) {
  for (int64_t i = 0; i <= int64_t{g.lakecount}; ++i) {
    step(g.report, stage::lakes, i, int64_t{g.lakecount} + 1);
    drawshape(g, water, g.lakesize, int64_t{g.lakesize} + 4, box);
  }
}

}  // namespace kv
