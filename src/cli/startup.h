// The start-up the window goes through before it shows, without the window.
#pragma once

#include "generation/genstate.h"

namespace kv {

// Start-up settings, an empty workspace, no leftover preview bitmap, and the
// catalogue loaded. An input error while loading ends it (kvrand then exits
// with the error, rather than going on with part of the catalogue).
void startup(genstate& g);

// The number of map types loaded: list position k is type k.
int loadedtypes(const genstate& g);

}  // namespace kv
