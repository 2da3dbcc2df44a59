// The catalogue of map types: every description file "randomizer\*.nfo" under
// the maps folder, with the palette, rule and obstacle files it names.
#pragma once

#include "catalogue/maptype.h"
#include "generation/genstate.h"

namespace kv {

// The catalogue's room: the count of loaded types is one byte.
constexpr int maxmaptypes = 255;

// Fills g.maptypes, g.maptypecount and g.maptypenames from the description
// files under g.mapsdir. Only regular files (or links to them) are listed: a
// FIFO or a dangling link named "*.nfo" is passed over. Input failures throw
// ioerror and leave what was read.
void loadmaptypes(genstate& g);

// The readers of the files a description names (path as the program builds it).
// A file bigger than maxsmallfile is refused. With within given, a file that
// does not lie inside that folder once its links are resolved is "Invalid
// filename": the text of a name cannot tell where a linked folder leads.
void readpalette(mapsdbtyp& t, const text& path, const text& within = text());
void readlandrules(mapsdbtyp& t, const text& path, const text& within = text());
void readshorerules(mapsdbtyp& t, const text& path, const text& within = text());
void readobstacles(mapsdbtyp& t, const text& path, const text& within = text());

// A file name from a description file may name a file in a subfolder of the
// maps folder but never leave it: an absolute path, a drive letter or a ".."
// that climbs above the maps folder throws ioerror "Invalid filename".
// depth says how many folders below the maps folder the name is taken from:
// 0 for "Блоки" and "Проходимость", 1 for the files in "randomizer\".
void checkmapsrelative(const text& name, int depth = 0);

}  // namespace kv
