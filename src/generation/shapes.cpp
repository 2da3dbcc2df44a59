// Islands and lakes: each shape is a polygon outline drawn into drawmap, filled
// from its centre and copied into classmap.
//
// The real-number steps decide which cells a seed turns into land, so they are
// kept exactly: radius, angle and corner offsets are rounded to single
// precision where they are made, everything else is double precision, and an
// offset becomes whole cells by truncation toward zero.

#include <cmath>
#include <cstring>
#include <numbers>

#include "generation/buildmap.h"
#include "generation/pipeline.h"
#include "generation/progress.h"
#include "generation/random.h"
#include "platform/errors.h"

namespace kv {
namespace {

constexpr double degrees = std::numbers::pi / 180.0;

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

void drawshape(genstate& g, uint8_t v, int32_t s, int64_t n, gridbox& box) {
  const int32_t cx = randint(g, g.mapwidth);
  const int32_t cy = randint(g, g.mapheight);
  if (n >= 0) {
    std::pair<float, float> first{}, before{};
    for (int64_t i = 0; i <= n; ++i) {
      const int32_t k = randint(g, 10);
      std::pair<float, float> corner = shapecorner(i, k, s, n);
      if (i == 0) first = before = corner;
      if (i == n) corner = first;
      drawline(g, cx + static_cast<int64_t>(corner.first), cy + static_cast<int64_t>(corner.second),
               cx + static_cast<int64_t>(before.first), cy + static_cast<int64_t>(before.second), v,
               &box);
      before = corner;
    }
  }
  floodfill(g, cx, cy, v, &box);
  commitshape(g, v, box);
}

void commitshape(genstate& g, uint8_t v, gridbox& box) {
  box.x0 = std::max(box.x0, 0);
  box.y0 = std::max(box.y0, 0);
  box.x1 = std::min(box.x1, g.mapwidth - 1);
  box.y1 = std::min(box.y1, g.mapheight - 1);
  if (!box.empty()) {
    const int64_t width = g.mapwidth;
    const int64_t x0 = box.x0, count = box.x1 - box.x0 + 1;
    for (int64_t y = box.y0; y <= box.y1; ++y) {
      uint8_t* draw = g.drawmap.data() + y * width + x0;
      uint8_t* cls = g.classmap.data() + y * width + x0;
      // Written as a select and a clear, which the compiler vectorises.
      for (int64_t x = 0; x < count; ++x) cls[x] = draw[x] == v ? v : cls[x];
      std::memset(draw, 0, static_cast<size_t>(count));
    }
  }
  box = gridbox{};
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

// Called on their own, the shape operations cannot know where drawmap holds
// anything, so they take the whole grid.
void drawshape(genstate& g, uint8_t v, int32_t s, int32_t n) {
  gridbox box = gridbox::whole(g);
  drawshape(g, v, s, int64_t{n}, box);
}

void commitshape(genstate& g, uint8_t v) {
  gridbox box = gridbox::whole(g);
  commitshape(g, v, box);
}

}  // namespace kv
