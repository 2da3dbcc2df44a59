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

// Builds one map from the settings, the chosen map type and randseed. Expects
// the grids sized and filled as generatemap prepares them. Throws fperror for
// an island size of 0 or a lake size of -4.
void buildmap(genstate& g);

// Phases and their helpers, in pipeline order.
void drawshape(genstate& g, uint8_t v, int32_t s, int32_t n);
void drawline(genstate& g, int32_t x, int32_t y, int32_t tx, int32_t ty, uint8_t v);
void floodfill(genstate& g, int32_t x, int32_t y, uint8_t v);
void commitshape(genstate& g, uint8_t v);
uint8_t neighbourmask(const genstate& g, int32_t x, int32_t y, uint8_t c);
void applylandrules(genstate& g);
void markshore(genstate& g);
void basetiles(genstate& g);
void shoretiles(genstate& g);
void shorefallback(genstate& g);
// Returns how many obstacles it placed.
int32_t placeobstacles(genstate& g);
void colourpass(genstate& g);

}  // namespace kv
