// The native map pieces: the minimap bitmap, the tile grid, the minimap colour
// grid and the description "map.cfg". Each writer writes one file of a map.
#pragma once

#include "generation/genmap.h"
#include "generation/genstate.h"
#include "platform/text.h"

namespace kv {

// The minimap colours as an 8-bit bitmap with the map type's palette: the
// preview bitmap, and "minimap.bmp" of a saved map.
void writeminibmp(const genmap& m, const text& path);

// The tile numbers, 16 bits a cell, row 0 first: "map.dat" or "bigmap.dat".
void writemapdat(const genmap& m, const text& path);

// The minimap colours, a byte a cell, row 0 first: "minimap.dat".
void writeminidat(const genmap& m, const text& path);

// The native description "map.cfg": the size and the names of the other
// pieces as the packing mode places them (open mode: after mapname).
void writemapcfg(const genmap& m, packing pack, const text& mapname, const text& path);

}  // namespace kv
