#include "output/render.h"
#include "ui/viewdraw.h"

namespace kv {

const uint32_t* maketile(tilecache& cache, uint16_t n) {
  // The picture's own tile at this size: the same pixels kvrand draws.
  const int size = cache.size;
  std::vector<uint32_t> argb(static_cast<size_t>(size) * static_cast<size_t>(size), 0xFF808080);
  if (cache.sheet) {
    const std::vector<uint8_t> rgb = drawntile(*cache.sheet, n, size);
    for (size_t i = 0; i < argb.size(); ++i)
      argb[i] = 0xFF000000u | uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  }
  auto& stored = cache.tiles[n] = std::move(argb);
  cache.lookup[n] = stored.data();
  return stored.data();
}

}  // namespace kv
