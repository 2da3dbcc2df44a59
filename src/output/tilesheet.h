// The tile sheet: an 8-bit bitmap ten 64 x 64 tiles wide, tile n at column
// n mod 10 of tile row n div 10, tile rows counted from the top of the
// picture. Its stored rows are 640 bytes whatever the header says, and only
// whole tile rows of the height field count. Read by the classic writer and
// the renderer, written by the map-type tools.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace kv {

constexpr int tileside = 64;
constexpr int sheetcolumns = 10;
constexpr int sheetrowbytes = tileside * sheetcolumns;  // 640
constexpr uint32_t tilebmpsize = 1078 + tileside * tileside;  // one tile as a bitmap: 5174

struct tilesheet {
  std::array<uint8_t, 14> fileheader{};
  std::array<uint8_t, 40> infoheader{};
  std::array<uint8_t, 1024> palette{};  // 256 x (blue, green, red, 0), as stored
  int64_t tilerows = 0;                 // whole tile rows by the height field
  std::vector<uint8_t> pixels;          // everything behind the palette, rows bottom-up

  // Tiles the height field claims: ten a tile row.
  int64_t tilecount() const { return tilerows * sheetcolumns; }
  // Tiles the pixel bytes have room for, ten a whole row of tiles, whatever
  // the height field claims.
  int64_t heldtiles() const {
    return static_cast<int64_t>(pixels.size() / (uint64_t{sheetrowbytes} * tileside)) * sheetcolumns;
  }
  // Whether the pixels hold tile n whole.
  bool hastile(int64_t n) const;
  // Whether the pixels hold every tile the height field claims.
  bool complete() const;
  // Row i (0 at the top) of tile n: 64 palette indices. Needs hastile(n).
  const uint8_t* tilerow(int64_t n, int i) const;
};

// Reads a sheet; a file shorter than the 1078 header bytes throws ioerror
// "Read beyond end of file". With within given, a sheet that does not lie
// inside that folder once its links are resolved is "Invalid filename": a
// map type's sheet is copied into shared maps.
tilesheet readtilesheet(const text& path, const text& within = text());

// A sheet read one row of ten tiles at a time, for writers that take its
// tiles in order: never the whole sheet in memory. Opening reads and checks
// the headers as readtilesheet does.
class sheetbands {
 public:
  explicit sheetbands(const text& path, const text& within = text());
  sheetbands(const sheetbands&) = delete;
  sheetbands& operator=(const sheetbands&) = delete;

  int64_t tilecount() const { return tilerows_ * sheetcolumns; }
  // Whether the file holds every tile the height field claims.
  bool complete() const;
  // Row i (0 at the top) of tile n: 64 palette indices, valid until the next
  // call. Reads the row of tiles holding n unless it is the one held. Needs
  // complete() and n < tilecount().
  const uint8_t* tilerow(int64_t n, int i);
  const std::string& hostname() const { return in_.hostname(); }

 private:
  infile in_;
  int64_t tilerows_ = 0;
  int64_t held_ = -1;  // the row of tiles in band_
  std::vector<uint8_t> band_;
};

// The bitmap of a sheet whose tiles (a multiple of ten) are given as pixel
// rows 640 wide from the top, with palette as 256 (red, green, blue) triples.
std::vector<uint8_t> tilesheetfile(const std::vector<uint8_t>& toprows,
                                   const std::array<uint8_t, 768>& palette);

}  // namespace kv
