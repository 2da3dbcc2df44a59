// kvrand make-type: a map type from a painted tile set and its description,
// or the empty template to paint on.
#pragma once

#include <ostream>

#include "options.h"
#include "platform/text.h"

namespace kv {

// Writes the type's files below mapsdir, or the template; "wrote PATH" lines to out.
void maketypecommand(const text& mapsdir, const cliopts& opts, std::ostream& out);

}  // namespace kv
