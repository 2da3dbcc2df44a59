// The writers of the save modes (savemodes.h): the native format as a
// container or as loose files, and the classic world file. Each writes the
// map into the maps folder under the map name, replacing an older map only
// once every file is complete, and returns the program paths written.
#pragma once

#include <vector>

#include "generation/genstate.h"
#include "platform/text.h"

namespace kv {

// NAME.kvmap: the pieces, and in full packing the tile sheet and passability
// table, packed into one container.
std::vector<text> savecontainer(const genstate& g, const genmap& m);

// NAME.cfg, NAME.dat and NAME-minimap.bmp: the description, the tile map and
// the minimap, side by side.
std::vector<text> saveloose(const genstate& g, const genmap& m);

// NAME.wrl, of a map that fits its 16-bit fields.
std::vector<text> saveclassic(const genstate& g, const genmap& m);

}  // namespace kv
