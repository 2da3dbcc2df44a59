// A generated map as a value: what was made, with what, ready for the writers
// and the renderer, which take it as it is. Made once a map is built (or read
// back), checked where it is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "catalogue/maptype.h"

namespace kv {

struct genstate;

struct genmap {
  int32_t width = 0;
  int32_t height = 0;
  uint8_t maptype = 0;  // the map-type list position it was made with
  mapsdbtyp type;       // the map type it was made with
  // width x height cells each, cell (x, y) at y * width + x, row 0 at the top.
  std::vector<uint8_t> classmap;  // minimap colours
  std::vector<uint16_t> tilemap;  // tile numbers

  size_t cells() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
};

// The value of a map of width x height: throws refusal unless both are at
// least 1 and both grids hold width x height cells (extra cells are dropped).
genmap makegenmap(int32_t width, int32_t height, uint8_t maptype, mapsdbtyp type,
                  std::vector<uint8_t> classmap, std::vector<uint16_t> tilemap);

// Sizes the grids of g to mapwidth x mapheight + 1 cells as a build starts:
// classmap water, tilemap 0, the extra last cell 0 in both; drawmap empty
// (shapes are drawn in windows of their own). Reuses the storage of g.map,
// which is emptied.
void preparegrids(genstate& g);

// The map just built in g's grids, with the settings and map type it was
// built with; classmap and tilemap move out of g.
genmap takemap(genstate& g);

}  // namespace kv
