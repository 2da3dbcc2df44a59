/*
 * Draws from the generator state kept in genstate, or reseeds it from the clock.
 */
#include "generation/random.h"

#include "platform/clock.h"

namespace kv {

int32_t randint(genstate& g, int32_t range) { return randint(g.randseed, range); }

void randomize(genstate& g) { g.randseed = clockcounter(); }

}  // namespace kv
