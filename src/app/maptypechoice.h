// A map type named on a command line: by its list number, by the name the
// list shows, or by its description file's name without ".nfo".
#pragma once

#include <cstdint>
#include <string>

#include "generation/genstate.h"

namespace kv {

// The list position named by utf8: a decimal number names a position of the
// list (0 to 255), anything else a name:
// the list name first, then the description file's name (letter case of
// ASCII letters ignored, with or without ".nfo"). Throws refusal, naming the
// loaded types, when no type is at the position or no name matches: a
// mistake of the command line, told in its language.
uint8_t choosemaptype(const gencatalogue& g, const std::string& utf8);

}  // namespace kv
