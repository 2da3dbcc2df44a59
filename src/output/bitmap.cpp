/*
 * Builds 8-bit bitmaps in memory. bmpfile starts from the headers, grows the buffer by the padded
 * rows and copies the pixels in upside down; bmprowbytes gives both steps the same row length, so
 * the size fields agree with the data.
 */
#include "output/bitmap.h"

#include <algorithm>
#include <cstddef>

#include "platform/bytes.h"

namespace kv {

// Integer division rounds up to a multiple of 4: width 5 gives 8 / 4 * 4 = 8, and width 8 gives 11
// / 4 * 4 = 8.
uint64_t bmprowbytes(uint32_t width) { return (uint64_t{width} + 3) / 4 * 4; }

std::vector<uint8_t> bmpheaders(uint32_t width, uint32_t height,
                                const std::array<uint8_t, 768>& palette) {
  const uint32_t pixelbytes = static_cast<uint32_t>(bmprowbytes(width) * height);
  std::vector<uint8_t> out;
  out.reserve(bmpdataoffset);
  out.push_back('B');
  out.push_back('M');
  putu32(out, bmpdataoffset + pixelbytes);
  putu16(out, 0);
  putu16(out, 0);
  putu32(out, bmpdataoffset);
  putu32(out, bmpinfoheadersize);
  putu32(out, width);
  // A positive height declares bottom-up rows, the order bmpfile stores.
  putu32(out, height);
  putu16(out, 1);  // planes
  putu16(out, 8);  // bits per pixel
  putu32(out, 0);  // no compression
  putu32(out, pixelbytes);
  putu32(out, 0);  // resolutions
  putu32(out, 0);
  putu32(out, 0);  // colours used: all 256
  putu32(out, 0);  // important colours
  for (int i = 0; i < 256; ++i) {
    out.push_back(palette[3 * i + 2]);
    out.push_back(palette[3 * i + 1]);
    out.push_back(palette[3 * i]);
    out.push_back(0);
  }
  return out;
}

std::vector<uint8_t> bmpfile(uint32_t width, uint32_t height,
                             const std::array<uint8_t, 768>& palette, const uint8_t* toprows) {
  std::vector<uint8_t> file = bmpheaders(width, height, palette);
  const auto rowbytes = static_cast<size_t>(bmprowbytes(width));
  // The zeros written here become the padding, since the copy below fills only width bytes of each
  // row.
  file.resize(bmpdataoffset + rowbytes * height, 0);
  // Bitmaps store the bottom row first.
  for (size_t y = 0; y < height; ++y)
    std::copy_n(toprows + (height - 1 - y) * size_t{width}, width,
                file.begin() + static_cast<ptrdiff_t>(bmpdataoffset + y * rowbytes));
  return file;
}

}  // namespace kv
