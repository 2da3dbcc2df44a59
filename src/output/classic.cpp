#include "output/classic.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "output/tilesheet.h"
#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {

void checkclassicfit(const genmap& m) { checkclassicfit(m.width, m.height, m.type.tilecount); }

void checkclassicfit(int32_t width, int32_t height, int32_t tilecount) {
  if (width > UINT16_MAX || height > UINT16_MAX || tilecount < 0 || tilecount > UINT16_MAX)
    throw refusal("Карта " + std::to_string(width) + "×" + std::to_string(height) + " с " +
                  std::to_string(tilecount) +
                  " тайлами не помещается в формат QorClassic: ширина, высота и число тайлов "
                  "должны быть не больше 65535.");
}

void writeclassiccfg(const genmap& m, const text& workdir) {
  writetextfile(workdir + "\\map.cfg", {"X=" + numtext(m.width), "Y=" + numtext(m.height),
                                         "TileN=" + numtext(m.type.tilecount)});
  const uint8_t header[5] = {0x57, 0x52, 0x4C, 0x01, 0x00};  // "WRL", 1, 0
  writewholefile(workdir + "\\hdr.dat", header, sizeof header);
  writewholefile(workdir + "\\pallete.dat", m.type.palette.data(), m.type.palette.size());
}

void cuttiles(const text& sheetpath, const text& workdir, const text& within) {
  const tilesheet sheet = readtilesheet(sheetpath, within);
  // A sheet shorter than its height field claims would give tiles of
  // whatever lay behind its end: report it as the short read it is.
  if (!sheet.complete()) throw ioerror("Read beyond end of file", hostpath(sheetpath).string());

  // Each tile keeps the sheet's headers but for its own size.
  std::array<uint8_t, 14> fileheader = sheet.fileheader;
  std::array<uint8_t, 40> infoheader = sheet.infoheader;
  setu32(infoheader.data() + 4, tileside);
  setu32(infoheader.data() + 8, tileside);
  setu32(infoheader.data() + 20, tileside * tileside);
  setu32(fileheader.data() + 2, tilebmpsize);

  std::vector<uint8_t> tile;
  tile.reserve(tilebmpsize);
  for (int64_t n = 0; n < sheet.tilecount(); ++n) {
    tile.assign(fileheader.begin(), fileheader.end());
    tile.insert(tile.end(), infoheader.begin(), infoheader.end());
    tile.insert(tile.end(), sheet.palette.begin(), sheet.palette.end());
    // Bottom row first, as every bitmap.
    for (int i = tileside - 1; i >= 0; --i) {
      const uint8_t* row = sheet.tilerow(n, i);
      tile.insert(tile.end(), row, row + tileside);
    }
    writewholefile(workdir + "\\tile-" + numtext(static_cast<int32_t>(n)) + ".bmp", tile.data(),
                   tile.size());
  }
}

namespace {

std::vector<uint8_t> readpiece(const text& path, uint64_t n) {
  infile in(path);
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  in.read(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace

void buildwrl(const text& folder, const text& outpath) {
  const std::vector<uint8_t> header = readpiece(folder + "\\hdr.dat", 5);
  const std::vector<uint8_t> palette = readpiece(folder + "\\pallete.dat", 768);

  // The game reads at most five lines of its description.
  uint16_t x = 0, y = 0, tilen = 0;
  const std::vector<text> lines = readtextlines(folder + "\\map.cfg");
  for (size_t i = 0; i < lines.size() && i < 5; ++i) {
    const size_t eq = lines[i].find('=');
    const text key = lines[i].substr(0, eq);
    const text value = eq == text::npos ? text() : lines[i].substr(eq + 1);
    const auto number = static_cast<uint16_t>(textnumber(value));
    if (key == "X") x = number;
    else if (key == "Y") y = number;
    else if (key == "TileN") tilen = number;
  }
  const uint64_t cells = uint64_t{x} * y;

  const std::vector<uint8_t> pass = readpiece(folder + "\\passtab.dat", tilen);
  const std::vector<uint8_t> minimap = readpiece(folder + "\\minimap.dat", cells);
  const std::vector<uint8_t> tiles = readpiece(folder + "\\bigmap.dat", 2 * cells);

  // The world file keeps tile images top row first, the bitmaps bottom row first.
  constexpr size_t side = tileside;
  std::vector<uint8_t> images(size_t{tilen} * side * side);
  std::vector<uint8_t> skip(tilebmpsize - side * side), pixels(side * side);
  for (uint32_t n = 0; n < tilen; ++n) {
    infile in(folder + "\\tile-" + numtext(static_cast<int32_t>(n)) + ".bmp");
    in.read(skip.data(), skip.size());
    in.read(pixels.data(), pixels.size());
    uint8_t* image = images.data() + size_t{n} * side * side;
    for (size_t k = 0; k < side; ++k)
      std::copy_n(pixels.data() + k * side, side, image + (side - 1 - k) * side);
  }

  outfile out(outpath);
  out.write(header);
  out.writeu16(x);
  out.writeu16(y);
  out.write(minimap);
  out.write(tiles);
  out.writeu16(tilen);
  out.write(images);
  out.write(palette);
  out.write(pass);
  out.close();
}

}  // namespace kv
