// The one source of chance: a 32-bit linear congruential generator.
#pragma once

#include <cstdint>

#include "generation/genstate.h"

namespace kv {

// randseed := randseed * 134775813 + 1 (mod 2^32); the result is the high half
// of the 64-bit product of the new randseed and range, both unsigned.
int32_t randint(genstate& g, int32_t range);

// randseed := the low 32 bits of the high-resolution clock.
void randomize(genstate& g);

}  // namespace kv
