// The catalogue of map types: every description file "randomizer\*.nfo" under
// the maps folder, with the palette, rule and obstacle files it names.
#pragma once

#include <vector>

#include "catalogue/maptype.h"
#include "platform/text.h"

namespace kv {

// The catalogue's room: the count of loaded types is one byte.
constexpr int maxmaptypes = 255;

// Replaces maptypes with the types described under mapsdir, in listing
// order: position k of the map-type list is maptypes[k]. Only regular files
// (or links to them) are listed: a FIFO or a dangling link named "*.nfo" is
// passed over. The files a description names are read only where they
// really lie inside the maps folder. An input failure
// throws ioerror and leaves the types listed so far: the completed ones and
// the one being read when its name had been read already.
void loadmaptypes(const text& mapsdir, std::vector<mapsdbtyp>& maptypes);

// A file name from a description file may name a file in a subfolder of the
// maps folder but never leave it: an absolute path, a drive letter or a ".."
// that climbs above the maps folder throws ioerror "Invalid filename".
// depth says how many folders below the maps folder the name is taken from:
// 0 for "Блоки" and "Проходимость", 1 for the files in "randomizer\".
void checkmapsrelative(const text& name, int depth = 0);

}  // namespace kv
