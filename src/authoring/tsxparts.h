// The steps of a map type from a Tiled tileset that stand in files of their
// own: the plain tiles repeated after Tiled's probabilities, and the tiles
// without terrain grouped into whole obstacles.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "output/tsxread.h"

namespace kv {

// The most sheet tiles the plain water, or the plain land, may take with
// their repeats.
constexpr int maxvariantslots = 256;

// How many times each of tiles (weights, each above 0) stands in a plain
// range so that a uniform draw from the range picks it as Tiled's
// probabilities would: one each when the weights are equal, else the
// copies, of at most maxvariantslots in all (at least one each), whose
// shares come closest to the weights'.
std::vector<int> variantcopies(const std::vector<double>& weights);

// The largest share difference of copies from weights, in percentage points.
double shareerror(const std::vector<double>& weights, const std::vector<int>& copies);

// A whole obstacle: tiles of the tileset, width x height, row by row, as
// they stand in the tileset's picture; nothing (nocell) where a cell of its
// rectangle is not part of it.
struct tsxobstacle {
  static constexpr uint32_t nocell = UINT32_MAX;
  int width = 1, height = 1;
  std::vector<uint32_t> tiles;
};

// The largest whole obstacle, cells across and down; a larger group of
// tiles becomes obstacles of one cell.
constexpr int maxobstacleside = 8;

// What the grouping needs of a tile: whether it is an obstacle at all, and
// the opacity of its four edges' pixels as the sheet's 64-pixel tile has them.
struct edgeopacity {
  bool obstacle = false;
  bool solid = false;  // no pixel transparent: a picture of a whole cell
  uint64_t top = 0, bottom = 0, left = 0, right = 0;  // bit i: pixel i along the edge is not transparent
};
edgeopacity edgesof(const std::vector<uint8_t>& rgba);

// The obstacles of the tiles edges says are obstacles (tile ids in order,
// columns to a row of the tileset's picture): tiles side by side in the
// picture whose touching edges are both opaque at some pixel are one
// object, drawn across them (unless every one of them is solid: a sheet of
// whole-cell pictures, as a tileset an export wrote, has no objects drawn
// across tiles, and each tile is an obstacle of one cell); each group whose rectangle fits
// maxobstacleside is one obstacle, the tiles of a larger one obstacles of
// one cell each (oversized lists those). Ordered by their first tile.
std::vector<tsxobstacle> wholeobstacles(const std::vector<edgeopacity>& edges, int64_t columns,
                                        std::vector<uint32_t>& oversized);

}  // namespace kv
