// The coverage sheet of a map type's coast rules: a picture for authors.
#pragma once

#include "authoring/pngimage.h"
#include "authoring/typecheck.h"
#include "platform/text.h"

namespace kv {

// Every neighbour mask 0 to 255, mask m at column m mod 16 and row m div 16
// of cells 108 pixels square: a 3 x 3 block of tiles at 32 pixels, the land
// neighbours with the first plain land tile and the others with the first
// plain water tile, the middle cell with the tile the rules give it, framed
// by what the rules make of the mask: green a coast tile, red a fallback to
// water, orange rules that disagree (the last one's tile shown), grey land by
// a land rule, black mask 0, magenta a value neither land nor shore. Tiles the
// sheet (under mapsdir) lacks are grey.
rgbaimage coveragesheet(const typereport& r, const text& mapsdir);

constexpr int coveragecell = 108;

}  // namespace kv
