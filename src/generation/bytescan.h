// Searches along a row of cells a word at a time: the fill and the coast scan
// spend most of their time looking for the end of long runs of equal cells.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace kv {

// The first index in [from, to) whose byte is b, or to.
inline int64_t findbyte(const uint8_t* p, int64_t from, int64_t to, uint8_t b) {
  if (from >= to) return to;
  const void* hit = std::memchr(p + from, b, static_cast<size_t>(to - from));
  return hit ? static_cast<const uint8_t*>(hit) - p : to;
}

// The first index in [from, to) whose byte is not b, or to.
inline int64_t findotherbyte(const uint8_t* p, int64_t from, int64_t to, uint8_t b) {
  const uint64_t pattern = 0x0101010101010101ull * b;
  int64_t i = from;
  for (; i + 8 <= to; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    const uint64_t diff = word ^ pattern;
    if (diff != 0) {
      if constexpr (std::endian::native == std::endian::little)
        return i + std::countr_zero(diff) / 8;
      else
        return i + std::countl_zero(diff) / 8;
    }
  }
  for (; i < to; ++i)
    if (p[i] != b) return i;
  return to;
}

}  // namespace kv
