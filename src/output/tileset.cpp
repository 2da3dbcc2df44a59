#include "output/tileset.h"

#include <algorithm>

#include "output/bitmap.h"
#include "platform/errors.h"

namespace kv {

namespace {
constexpr size_t sheetrow = 640;
constexpr size_t tilerowbytes = 64 * sheetrow;  // one row of ten tiles
}  // namespace

tileset sheettiles(const std::vector<uint8_t>& bmp, const std::string& source) {
  if (bmp.size() < bmpdataoffset)
    throw refusal("Файл «" + source + "» короче заголовков листа тайлов (" +
                  std::to_string(bmp.size()) + " байт).");
  tileset t;
  for (int i = 0; i < 256; ++i) {
    t.palette[3 * i] = bmp[54 + 4 * i + 2];
    t.palette[3 * i + 1] = bmp[54 + 4 * i + 1];
    t.palette[3 * i + 2] = bmp[54 + 4 * i];
  }
  const int32_t height = static_cast<int32_t>(bmp[22] | bmp[23] << 8 | bmp[24] << 16 |
                                              static_cast<uint32_t>(bmp[25]) << 24);
  const int rows = height > 0 ? height / 64 : 0;
  const size_t data = bmp.size() - bmpdataoffset;
  const size_t count = static_cast<size_t>(rows) * 10;
  t.present.assign(count, false);
  t.pixels.assign(count * 4096, 0);
  for (size_t n = 0; n < count; ++n) {
    const size_t block = static_cast<size_t>(rows) - 1 - n / 10;
    const size_t start = block * tilerowbytes + (n % 10) * 64;
    if (start + 63 * sheetrow + 64 > data) continue;
    t.present[n] = true;
    uint8_t* out = t.pixels.data() + n * 4096;
    for (size_t i = 0; i < 64; ++i)  // stored bottom row first
      std::copy_n(bmp.begin() + static_cast<long>(bmpdataoffset + start + i * sheetrow), 64,
                  out + (63 - i) * 64);
  }
  return t;
}

tileset worldtiles(const savedmap& m) {
  tileset t;
  t.palette = m.palette;
  t.pixels = m.tileimages;
  t.present.assign(m.tileimages.size() / 4096, true);
  return t;
}

}  // namespace kv
