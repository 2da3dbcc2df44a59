// kvrand check: the map-type checker's findings as text or JSON, and the
// coverage sheet of a type's coast rules.
#pragma once

#include <ostream>

#include "options.h"
#include "platform/text.h"

namespace kv {

// Checks the types opts.checktypes name under mapsdir and writes the report
// to out. Returns the exit status: 0 without errors, 1 with errors.
int checkcommand(const text& mapsdir, const cliopts& opts, std::ostream& out);

}  // namespace kv
