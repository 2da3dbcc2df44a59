// kvrand stats, batch and search: what maps are like, map packs, and seeds
// whose maps meet conditions.
#pragma once

#include <atomic>
#include <ostream>

#include "generation/genstate.h"
#include "options.h"

namespace kv {

// The options every map-building command shares: map type (number or name),
// numeric settings and name, applied to a started-up genstate.
void applymapoptions(genstate& g, const cliopts& opts);

// Each runs on a started-up genstate and returns the exit status; results go
// to out, progress to standard error on a terminal; errors are thrown. stop
// is set by Ctrl-C: batch and search end early and say so.
int statscommand(genstate& g, const cliopts& opts, std::ostream& out);
int batchcommand(genstate& g, const cliopts& opts, std::ostream& out, const std::atomic<bool>& stop);
int searchcommand(genstate& g, const cliopts& opts, std::ostream& out, const std::atomic<bool>& stop);

}  // namespace kv
