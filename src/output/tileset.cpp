#include "output/tileset.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "catalogue/maptypes.h"
#include "output/bitmap.h"
#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/hostfiles.h"
#include "platform/shown.h"

namespace kv {

tilesheet sheetfrombytes(const std::vector<uint8_t>& bmp, const std::string& source) {
  if (bmp.size() < bmpdataoffset)
    throw refusal("Файл «" + shownname(source) + "» короче заголовков листа тайлов (" +
                  std::to_string(bmp.size()) + " байт).");
  // As readtilesheet reads a sheet file.
  tilesheet sheet;
  std::copy_n(bmp.begin(), sheet.fileheader.size(), sheet.fileheader.begin());
  std::copy_n(bmp.begin() + 14, sheet.infoheader.size(), sheet.infoheader.begin());
  std::copy_n(bmp.begin() + 54, sheet.palette.size(), sheet.palette.begin());
  const auto height = static_cast<int32_t>(getu32(sheet.infoheader.data() + 8));
  sheet.tilerows = height > 0 ? height / tileside : 0;
  sheet.pixels.assign(bmp.begin() + bmpdataoffset, bmp.end());
  return sheet;
}

tilesheet worldsheet(const savedmap& m) {
  const size_t count = m.tileimages.size() / 4096;
  const size_t rows = (count + sheetcolumns - 1) / sheetcolumns;
  // The picture's rows from the top: tile n at column n mod 10 of tile row n div 10.
  std::vector<uint8_t> toprows(rows * tileside * sheetrowbytes, 0);
  for (size_t n = 0; n < count; ++n)
    for (size_t y = 0; y < tileside; ++y)
      std::copy_n(m.tileimages.begin() + static_cast<long>(n * 4096 + y * tileside), tileside,
                  toprows.begin() + static_cast<long>(((n / sheetcolumns) * tileside + y) * sheetrowbytes +
                                                      (n % sheetcolumns) * tileside));
  return sheetfrombytes(tilesheetfile(toprows, m.palette), "world");
}

std::vector<uint16_t> drawtiles::drawable(const std::vector<uint16_t>& tilemap) const {
  std::vector<uint16_t> out = tilemap;
  // 65535 lies beyond every sheet a world file's tiles make (at most 65540
  // tiles, and only then is 65535 itself one of the blank fill tiles).
  if (limit < 65536)
    for (uint16_t& t : out)
      if (t >= limit) t = 65535;
  return out;
}

drawtiles tilesforsaved(const savedmap& m, const text& mapsdir) {
  if (m.kind == savedkind::world) return {worldsheet(m), *m.tilecount};
  if (m.sheet) return {sheetfrombytes(*m.sheet, m.source.string() + ": " + toutf8(m.blocksfile))};
  // The description names the sheet relative to the maps folder, and never
  // outside it.
  checkmapsrelative(m.blocksfile);
  const std::filesystem::path path = hostpath(mapsdir + m.blocksfile);
  // The map names one file; when nothing stands there, that file is what is
  // missing, also when its folder is missing too (the map's type is not
  // installed).
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
    throw ioerror("File not found", path.string());
  return {sheetfrombytes(readhostfile(path, maxsheetbytes), path.string())};
}

int tiledtilecount(const drawtiles& tiles) {
  return static_cast<int>(std::max<int64_t>(
      {std::min({tiles.sheet.tilecount(), tiles.sheet.heldtiles(), tiles.limit, int64_t{65536}}), int64_t{1}}));
}

std::string tilesfingerprint(const drawtiles& tiles) {
  uint64_t hash = 14695981039346656037ull;
  const auto mix = [&hash](const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
  };
  // Each pixel's colour, not its palette entry: the same tiles read from
  // a world file's own palette fingerprint as those of the sheet.
  const int count = tiledtilecount(tiles);
  std::array<uint8_t, 3 * tileside> rgb{};
  for (int n = 0; n < count; ++n) {
    if (!tiles.sheet.hastile(n)) continue;
    for (int i = 0; i < tileside; ++i) {
      const uint8_t* row = tiles.sheet.tilerow(n, i);
      for (size_t x = 0; x < tileside; ++x)
        for (size_t c = 0; c < 3; ++c) rgb[3 * x + c] = tiles.sheet.palette[size_t{row[x]} * 4 + 2 - c];
      mix(rgb.data(), rgb.size());
    }
  }
  static const char digits[] = "0123456789abcdef";
  std::string out = std::to_string(count) + ":";
  for (int shift = 60; shift >= 0; shift -= 4) out += digits[hash >> shift & 15];
  return out;
}

std::vector<uint8_t> readpasstable(const text& mapsdir, const text& passfile) {
  try {
    return readwholefile(mapsdir + passfile);
  } catch (const kverror&) {
    return {};
  }
}

}  // namespace kv
