// The one source of chance: a 32-bit linear congruential generator.
#pragma once

#include <cstdint>

#include "generation/genstate.h"

namespace kv {

// randseed := randseed * 134775813 + 1 (mod 2^32); the result is the high half
// of the 64-bit product of the new randseed and range, both unsigned.
int32_t randint(genstate& g, int32_t range);

// randint on a state held outside genstate, for the loops that draw once per
// cell: they keep the state in a local and store it back when they end.
inline int32_t randint(uint32_t& state, int32_t range) {
  state = state * 134775813u + 1u;
  const uint64_t product = uint64_t{state} * static_cast<uint32_t>(range);
  return static_cast<int32_t>(static_cast<uint32_t>(product >> 32));
}

// randseed := the low 32 bits of the high-resolution clock.
void randomize(genstate& g);

}  // namespace kv
