// Obstacle placement: multi-cell objects stamped onto plain land.

#include <array>

#include "generation/buildmap.h"
#include "generation/pipeline.h"
#include "generation/random.h"

namespace kv {
namespace {

// Whether every cell of the rectangle lies inside the grid and is plain land.
bool fitsonland(const genstate& g, int64_t x, int64_t y, int64_t w, int64_t h) {
  if (x < 0 || y < 0 || x + w > g.mapwidth || y + h > g.mapheight) return false;
  for (int64_t j = 0; j < h; ++j) {
    const uint8_t* row = g.classmap.data() + (y + j) * g.mapwidth + x;
    for (int64_t i = 0; i < w; ++i)
      if (row[i] != land) return false;
  }
  return true;
}

// Stamps obstacle ob at r: class obstacle, its tiles row by row.
void stamp(genstate& g, const obstyp& ob, const cellrect& r) {
  const int64_t width = g.mapwidth;
  for (int64_t j = 0; j < r.h; ++j)
    for (int64_t i = 0; i < r.w; ++i) g.classmap[(r.y + j) * width + r.x + i] = obstacle;
  for (int64_t j = 0; j < r.h; ++j)
    for (int64_t i = 0; i < r.w; ++i) {
      const auto t = static_cast<size_t>(j * ob.width + i);
      g.tilemap[(r.y + j) * width + r.x + i] = t < ob.tiles.size() ? ob.tiles[t] : 0;
    }
}

bool overlap(const cellrect& a, const cellrect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// On a symmetric map an obstacle stands at its rectangle and at every image
// of it, or nowhere: the images must all fit on plain land without touching
// each other. A quarter turn swaps the rectangle's sides; there the first
// obstacle of the list with the swapped size stands (pictures do not turn).
// Returns how many were placed.
int32_t placesymmetric(genstate& g, const mapsdbtyp& type, const obstyp& ob, const cellrect& r) {
  std::array<cellrect, 4> images;
  const int32_t n = symmetricimages(g.plan.sym, g.mapwidth, g.mapheight, r, images);
  std::array<const obstyp*, 4> used{};
  for (int32_t i = 0; i < n; ++i) {
    const cellrect& a = images[static_cast<size_t>(i)];
    if (a.w == ob.width && a.h == ob.height) {
      used[static_cast<size_t>(i)] = &ob;
    } else {
      for (int32_t k = 0; k < type.obstaclecount && static_cast<size_t>(k) < type.obstacles.size(); ++k)
        if (type.obstacles[static_cast<size_t>(k)].width == a.w && type.obstacles[static_cast<size_t>(k)].height == a.h) {
          used[static_cast<size_t>(i)] = &type.obstacles[static_cast<size_t>(k)];
          break;
        }
      if (!used[static_cast<size_t>(i)]) return 0;
    }
    if (!fitsonland(g, a.x, a.y, a.w, a.h)) return 0;
    for (int32_t j = 0; j < i; ++j)
      if (overlap(a, images[static_cast<size_t>(j)])) return 0;
  }
  for (int32_t i = 0; i < n; ++i) stamp(g, *used[static_cast<size_t>(i)], images[static_cast<size_t>(i)]);
  return n;
}

}  // namespace

int32_t placeobstacles(genstate& g) {
  const mapsdbtyp& type = g.maptypes.at(g.maptype);
  int32_t placed = 0;
  for (int32_t attempt = 0; attempt < g.objectcount; ++attempt) {
    int32_t x = randint(g, g.mapwidth);
    int32_t y = randint(g, g.mapheight);
    const int32_t o = randint(g, type.obstaclecount);
    if (y < 1) y = 1;
    if (x < 1) x = 1;
    if (y > g.mapheight - 5) y = g.mapheight - 5;
    if (x > g.mapwidth - 5) x = g.mapwidth - 5;
    // No obstacles (or a count the list does not hold): the attempt has
    // nothing to place, but its draws are made all the same.
    if (o < 0 || o >= type.obstaclecount || static_cast<size_t>(o) >= type.obstacles.size())
      continue;
    const obstyp& ob = type.obstacles[static_cast<size_t>(o)];
    if (ob.width <= 0 || ob.height <= 0) continue;  // covers no cell
    const cellrect r{x, y, ob.width, ob.height};
    if (g.plan.sym != symmetry::none) {
      placed += placesymmetric(g, type, ob, r);
      continue;
    }
    if (!fitsonland(g, x, y, ob.width, ob.height)) continue;
    stamp(g, ob, r);
    ++placed;
  }
  return placed;
}

}  // namespace kv
