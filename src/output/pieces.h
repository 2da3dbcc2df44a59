// The native map pieces: the minimap bitmap, the tile grid, the minimap colour
// grid and the description "map.cfg". Each piece is a stream (for a container,
// a world file or a loose file) and each writer writes it as one file.
#pragma once

#include "generation/genmap.h"
#include "generation/genstate.h"
#include "output/piecestream.h"
#include "platform/text.h"

namespace kv {

// The minimap colours as an 8-bit bitmap with the map type's palette: the
// preview bitmap, and "minimap.bmp" of a saved map.
streampiece minibmppiece(const genmap& m, const text& name = "minimap.bmp");
void writeminibmp(const genmap& m, const text& path);

// The tile numbers, 16 bits a cell, row 0 first: "map.dat" or "bigmap.dat".
streampiece mapdatpiece(const genmap& m, const text& name = "map.dat");
void writemapdat(const genmap& m, const text& path);

// The minimap colours, a byte a cell, row 0 first: "minimap.dat".
streampiece minidatpiece(const genmap& m, const text& name = "minimap.dat");
void writeminidat(const genmap& m, const text& path);

// The native description "map.cfg": the size and the names of the other
// pieces as the packing mode places them (open mode: after mapname).
streampiece mapcfgpiece(const genmap& m, packing pack, const text& mapname,
                        const text& name = "map.cfg");
void writemapcfg(const genmap& m, packing pack, const text& mapname, const text& path);

// A text file of lines (textfilebytes).
streampiece textpiece(const text& name, const std::vector<text>& lines);

}  // namespace kv
