// The coverage sheet of a map type's coast rules, drawn as PNG.
#pragma once

#include <string>

#include "authoring/typecheck.h"
#include "platform/text.h"

namespace kv {

// Every neighbour mask 0 to 255, mask m at column m mod 16 and row m div 16:
// a 3 x 3 block of tiles, the land neighbours with the first plain land tile
// and the others with the first plain water tile, the middle cell with the
// tile the rules give it; its frame tells what the rules make of the mask:
// green a coast tile, red a fallback to water, orange rules that disagree
// (the last one's tile shown), grey land by a land rule, black mask 0,
// magenta a value that is neither land nor shore. Tiles the sheet lacks are
// grey. Writes the host path; throws ioerror or refusal.
void drawcoveragesheet(const typereport& r, const text& mapsdir, const std::string& path);

}  // namespace kv
