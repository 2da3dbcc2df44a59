#include "output/tileset.h"

#include <algorithm>

#include "output/bitmap.h"
#include "output/tilesheet.h"
#include "platform/bytes.h"
#include "platform/errors.h"

namespace kv {

tileset sheettiles(const std::vector<uint8_t>& bmp, const std::string& source) {
  if (bmp.size() < bmpdataoffset)
    throw refusal("Файл «" + source + "» короче заголовков листа тайлов (" +
                  std::to_string(bmp.size()) + " байт).");
  // The sheet as the classic writer and the renderer read it from a file.
  tilesheet sheet;
  std::copy_n(bmp.begin(), sheet.fileheader.size(), sheet.fileheader.begin());
  std::copy_n(bmp.begin() + 14, sheet.infoheader.size(), sheet.infoheader.begin());
  std::copy_n(bmp.begin() + 54, sheet.palette.size(), sheet.palette.begin());
  const auto height = static_cast<int32_t>(getu32(sheet.infoheader.data() + 8));
  sheet.tilerows = height > 0 ? height / tileside : 0;
  sheet.pixels.assign(bmp.begin() + bmpdataoffset, bmp.end());

  tileset t;
  for (int i = 0; i < 256; ++i) {
    t.palette[3 * i] = sheet.palette[4 * i + 2];
    t.palette[3 * i + 1] = sheet.palette[4 * i + 1];
    t.palette[3 * i + 2] = sheet.palette[4 * i];
  }
  const auto count = static_cast<size_t>(sheet.tilecount());
  t.present.assign(count, false);
  t.pixels.assign(count * 4096, 0);
  for (size_t n = 0; n < count; ++n) {
    if (!sheet.hastile(static_cast<int64_t>(n))) continue;
    t.present[n] = true;
    for (int i = 0; i < tileside; ++i)
      std::copy_n(sheet.tilerow(static_cast<int64_t>(n), i), tileside,
                  t.pixels.begin() + static_cast<long>(n * 4096 + static_cast<size_t>(i) * 64));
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
