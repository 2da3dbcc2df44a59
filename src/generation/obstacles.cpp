// Obstacle placement: multi-cell objects stamped onto plain land.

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
    if (!fitsonland(g, x, y, ob.width, ob.height)) continue;
    const int64_t width = g.mapwidth;
    for (int64_t j = 0; j < ob.height; ++j)
      for (int64_t i = 0; i < ob.width; ++i) g.classmap[(y + j) * width + x + i] = obstacle;
    for (int64_t j = 0; j < ob.height; ++j)
      for (int64_t i = 0; i < ob.width; ++i) {
        const auto t = static_cast<size_t>(j * ob.width + i);
        g.tilemap[(y + j) * width + x + i] = t < ob.tiles.size() ? ob.tiles[t] : 0;
      }
    ++placed;
  }
  return placed;
}

}  // namespace kv
