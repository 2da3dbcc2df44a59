// What each tile of a map type shows at its four corners, land or water, as
// far as the type's own tables tell: for tile-map editors that extend a coast
// by corners (Tiled's corner Wang sets), and to tell a tile's cell class.
#pragma once

#include <cstdint>
#include <vector>

#include "catalogue/maptype.h"

namespace kv {

// The land corners (coastmodel.h's corner bits) of tiles 0 to count - 1;
// -1 where they are not known. Plain water tiles have none, plain land tiles
// all four, and a tile the shore rules draw at water cells next to land has
// the corners of the neighbour masks it is drawn for (coastmodel.h's
// cornerpattern). A tile is left out (-1) when those say more than one
// pattern, when a rule draws it for another class or another neighbour
// value, when it is part of an obstacle, or when nothing draws it: only
// tiles whose corners the rules fix.
std::vector<int> tilecorners(const mapsdbtyp& t, int count);

// The cell class (generation/genstate.h's water, land, shore, obstacle) a
// cell showing each tile 0 to count - 1 has, as the type draws it. A tile
// the type draws for several kinds of cell takes the first of them in the
// order water, land, shore, obstacle (tileuse.h); a tile nothing draws
// counts as land.
std::vector<uint8_t> tileclasses(const mapsdbtyp& t, int count);

// The minimap colour of a cell of class cls at (x, y) that keeps no colour
// of its own: one of the class's two colours, the same every time for that
// cell, mixed over the map as the generator's draws are.
uint8_t cellcolour(const mapsdbtyp& t, uint8_t cls, int32_t x, int32_t y);

}  // namespace kv
