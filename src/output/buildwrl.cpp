/*
 * Joins a folder of map pieces into one world file, holding everything in memory. map.cfg gives
 * the dimensions and tile count, which set how much is read from the other pieces. The output is
 * opened only after all the reads, so one that throws leaves outpath untouched.
 */
#include <algorithm>
#include <cstdint>

#include "output/bytes.h"
#include "output/classic.h"
#include "platform/files.h"

namespace kv {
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
    // A line without '=' becomes a key with an empty value, as substr(0, npos) takes the whole
    // line.
    const size_t eq = lines[i].find('=');
    const text key = lines[i].substr(0, eq);
    const text value = eq == text::npos ? text() : lines[i].substr(eq + 1);
    const auto number = static_cast<uint16_t>(textnumber(value));
    if (key == "X") x = number;
    else if (key == "Y") y = number;
    else if (key == "TileN") tilen = number;
  }
  // Widened first, because 65535 * 65535 does not fit the int that two uint16_t values are
  // multiplied in.
  const uint64_t cells = uint64_t{x} * y;

  const std::vector<uint8_t> pass = readpiece(folder + "\\passtab.dat", tilen);
  const std::vector<uint8_t> minimap = readpiece(folder + "\\minimap.dat", cells);
  // Two bytes per cell, against one in the minimap.
  const std::vector<uint8_t> tiles = readpiece(folder + "\\bigmap.dat", 2 * cells);

  // The world file keeps tile images top row first, the bitmaps bottom row first.
  constexpr size_t side = tileside;
  std::vector<uint8_t> images(size_t{tilen} * side * side);
  // The 1078 bytes are the headers and palette in front of a tile's pixels; they are read only to
  // move past them.
  std::vector<uint8_t> skip(1078), pixels(side * side);
  for (uint32_t n = 0; n < tilen; ++n) {
    infile in(folder + "\\tile-" + numtext(static_cast<int32_t>(n)) + ".bmp");
    in.read(skip.data(), skip.size());
    in.read(pixels.data(), pixels.size());
    uint8_t* image = images.data() + size_t{n} * side * side;
    // Row 0 of the bitmap lands in row side - 1 of the image.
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
