// Colour reduction of a painted tile set to an 8-bit palette, with
// libimagequant. No dithering: a colour maps to the same index wherever it
// stands, so tiles that match at their edges in the picture still match.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kv {

struct quantized {
  std::vector<uint8_t> indices;      // one per pixel, rows from the top
  std::vector<std::array<uint8_t, 3>> colours;  // the palette found, at most maxcolours
};

// rgba: width x height pixels of red, green, blue, alpha (alpha ignored).
// Throws refusal when the library fails.
quantized quantizergba(const std::vector<uint8_t>& rgba, int width, int height, int maxcolours);

}  // namespace kv
