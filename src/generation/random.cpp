#include "generation/random.h"

#include "platform/clock.h"

namespace kv {

int32_t randint(genstate& g, int32_t range) {
  g.randseed = g.randseed * 134775813u + 1u;
  const uint64_t product = uint64_t{g.randseed} * static_cast<uint32_t>(range);
  return static_cast<int32_t>(static_cast<uint32_t>(product >> 32));
}

void randomize(genstate& g) { g.randseed = clockcounter(); }

}  // namespace kv
