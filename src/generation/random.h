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

// The state count draws after state: the generator is an affine map, so its
// count-th power takes O(log count) steps. Passes whose draw counts are known
// start later stretches of draws from here and give the same numbers.
inline uint32_t jumpahead(uint32_t state, uint64_t count) {
  uint32_t a = 134775813u, c = 1u;       // the map for 1, 2, 4, ... draws
  uint32_t ja = 1u, jc = 0u;             // the map for the draws taken so far
  for (; count != 0; count >>= 1) {
    if (count & 1) {
      ja *= a;
      jc = jc * a + c;
    }
    c *= a + 1u;
    a *= a;
  }
  return ja * state + jc;
}

// randseed := the low 32 bits of the high-resolution clock.
void randomize(genstate& g);

}  // namespace kv
