// Map types fit to make maps from: each type that loaded whole is checked for
// errors that would break its maps, and a type whose files changed on disk
// since they were read is read and checked again before it is used.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "catalogue/maptype.h"
#include "generation/genstate.h"
#include "platform/text.h"

namespace kv {

// Marks t (loaded whole, list position index) unusable when the map-type
// checker finds an error that breaks its maps, naming the first one; else
// sets its caveat when it shares tiles between kinds of cell.
void guardmaptype(const text& mapsdir, mapsdbtyp& t, int index);

// The caveat of a type whose tiles serve several kinds of cell: which
// tiles, and what reading its maps back by their tiles cannot tell apart.
// Empty when no tile is shared.
std::string sharedtilescaveat(const mapsdbtyp& t);

// Reads again, and checks, every type of g whose description file or any
// file it names changed since it was read. Returns their list positions.
std::vector<size_t> reloadchanged(genstate& g);

}  // namespace kv
