// The whole map drawn with its map type's tile sheet, written as PNG.
#pragma once

#include <cstdint>
#include <string>

#include "generation/genmap.h"
#include "platform/text.h"

namespace kv {

// The largest picture drawn, in pixels (4 bytes each while it is drawn).
constexpr int64_t maxrenderpixels = int64_t{1} << 29;

// Refuses a picture of a width x height map larger than maxrenderpixels, so
// that a command can refuse before it spends its time generating.
void checkrendersize(int32_t width, int32_t height, int32_t tilesize);

// Draws the map with its type's tile sheet (under mapsdir), one tile per cell at tilesize pixels a tile
// (tiles are 64 pixels in the sheet: smaller sizes are scaled smoothly, larger
// ones pixel by pixel), and writes it to the host path as PNG. Tile numbers
// beyond the sheet draw grey. Throws ioerror (sheet or output file) or refusal.
void renderpng(const genmap& m, const text& mapsdir, const std::string& path, int32_t tilesize);

}  // namespace kv
