#include "output/tileset.h"

#include <algorithm>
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

std::vector<uint8_t> readpasstable(const text& mapsdir, const text& passfile) {
  try {
    return readwholefile(mapsdir + passfile);
  } catch (const kverror&) {
    return {};
  }
}

}  // namespace kv
