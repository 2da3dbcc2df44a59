// The native map pieces: the minimap bitmap, the tile grid, the minimap colour
// grid and the description "map.cfg". Each writer writes one file of the map
// as it was generated (gridwidth x gridheight, map type gridmaptype).
#pragma once

#include <cstddef>

#include "catalogue/maptype.h"
#include "generation/genstate.h"

namespace kv {

// The map type the grids were made with. Throws refusal when no map was
// generated or the grids do not hold the map they claim to.
const mapsdbtyp& gridtype(const genstate& g);

// gridwidth x gridheight.
size_t gridcells(const genstate& g);

// The preview bitmap mapsdir + "randomizer\tmpminimap.bmp" (forsave false) or
// workdir + "\minimap.bmp" (forsave true). Uses drawmap as scratch space.
void writeminibmp(genstate& g, bool forsave);

// workdir + "\map.dat" (outformat 0) or "\bigmap.dat": the tile numbers.
void writemapdat(const genstate& g);

// workdir + "\minimap.dat": the minimap colours, row 0 first.
void writeminidat(const genstate& g);

// workdir + "\map.cfg": the native description, its names by packmode.
void writemapcfg(const genstate& g);

}  // namespace kv
