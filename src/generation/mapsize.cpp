/*
 * Refuses, by throwing, a map size with a side below 1 or too many cells.
 */
#include <string>

#include "generation/buildmap.h"
#include "platform/errors.h"

namespace kv {

void checkmapsize(int32_t width, int32_t height) {
  // Multiplied in 64 bits, since 65536 × 65536 would not fit in 32.
  if (width >= 1 && height >= 1 && int64_t{width} * height <= maxmapcells) return;
  throw refusal("Недопустимый размер карты: " + std::to_string(width) + " × " +
                std::to_string(height) +
                ". Ширина и высота должны быть не меньше 1, а клеток не больше " +
                std::to_string(maxmapcells) + " (16384 × 16384).");
}

}  // namespace kv
