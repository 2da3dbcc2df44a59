// kvrand types: the catalogue, one line per map type.
#pragma once

#include <ostream>

#include "generation/genstate.h"

namespace kv {

// Writes the lines for the loaded catalogue; the format is in 'kvrand types --help'.
// A type that may not be used gets no line; why goes to err.
void listtypes(const gencatalogue& g, std::ostream& out, std::ostream& err);

}  // namespace kv
