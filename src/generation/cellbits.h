// Cells of one row of a grid as bits, for passes that look only at a few
// cells of a class: the land rules' candidates and the runs of islands and
// lakes.
#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv {

// The cells x0 to end - 1 (at most 64) of row that equal a or b, as bits:
// bit i for cell x0 + i, bits past end 0. Sixteen cells at a time where the
// processor compares them side by side.
inline uint64_t matchbits(const uint8_t* row, int32_t x0, int32_t end, uint8_t a, uint8_t b) {
  uint64_t bits = 0;
  int32_t x = x0;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(static_cast<char>(a)), vb = _mm_set1_epi8(static_cast<char>(b));
  for (; x + 16 <= end; x += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)));
    bits |= static_cast<uint64_t>(static_cast<uint32_t>(m)) << (x - x0);
  }
#endif
  for (; x < end; ++x) bits |= static_cast<uint64_t>(row[x] == a || row[x] == b) << (x - x0);
  return bits;
}

// The bits of the n cells of a word (n from 1 to 64).
inline uint64_t wordcells(int32_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

}  // namespace kv
