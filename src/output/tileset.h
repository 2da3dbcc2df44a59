// The tiles a saved map is drawn with, as palette indices and a palette: cut
// from a tile sheet bitmap the way the classic cutter reads it (ten 64 x 64
// tiles a row, 640-byte pixel rows from byte 1078, bottom-up, tile rows
// counted from the top by the height field), or taken from a world file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "output/savedmap.h"

namespace kv {

struct tileset {
  static constexpr int side = 64;
  static constexpr int columns = 10;
  std::array<uint8_t, 768> palette{};  // RGB
  std::vector<uint8_t> pixels;         // count x 4096, each tile top row first
  std::vector<bool> present;           // false where the sheet lacks the tile

  int count() const { return static_cast<int>(present.size()); }
  bool has(int n) const { return n >= 0 && n < count() && present[static_cast<size_t>(n)]; }
  const uint8_t* tile(int n) const { return pixels.data() + static_cast<size_t>(n) * 4096; }
};

// Tiles of a sheet bitmap; source names it in errors (UTF-8).
tileset sheettiles(const std::vector<uint8_t>& bmp, const std::string& source);

// Tiles of a world file's tile images, with its palette.
tileset worldtiles(const savedmap& m);

}  // namespace kv
