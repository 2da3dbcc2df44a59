// The generation pipeline: nine phases over the grids of a genstate.
#pragma once

#include <cstdint>

#include "generation/genstate.h"

namespace kv {

// The largest map, in cells: 16384 x 16384.
constexpr int64_t maxmapcells = int64_t{16384} * 16384;

// Throws refusal (nothing changed) for a width or height below 1 or more
// cells than maxmapcells.
void checkmapsize(int32_t width, int32_t height);

// Throws refusal for a rotate90 symmetry on a map that is not square, a
// negative margin or an empty mask (generation/landplan.h).
void checklandplan(const gensettings& g);

// Builds one map from the settings, the chosen map type and randseed. Expects
// the grids sized and filled as generatemap prepares them. Throws fperror for
// an island size of 0 or a lake size of -4.
void buildmap(genstate& g);

// Phases in pipeline order. Before them the island and lake phases, between
// markshore and placeobstacles the tile pass (generation/pipeline.h).
void applylandrules(genstate& g);
void markshore(genstate& g);
// Returns how many obstacles it placed.
int32_t placeobstacles(genstate& g);
void colourpass(genstate& g);

}  // namespace kv
