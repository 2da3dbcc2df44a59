// The whole map drawn with its map type's tile sheet, written as PNG: one tile
// per cell, tilesize pixels a tile (the sheet's tiles are 64: smaller sizes
// are scaled down by area averaging, larger ones pixel by pixel).
#pragma once

#include <cstdint>
#include <filesystem>

#include "generation/genmap.h"
#include "output/tilesheet.h"
#include "platform/text.h"

namespace kv {

// The largest picture drawn, in pixels.
constexpr int64_t maxrenderpixels = int64_t{1} << 29;

// Refuses a picture of a width x height map larger than maxrenderpixels, so
// that a command can refuse before it spends its time generating.
void checkrendersize(int32_t width, int32_t height, int32_t tilesize);

// Draws m with the sheet mapsdir + its type's blocksfile and writes the PNG at
// the host path (a temporary beside it, renamed once complete). Tile numbers
// beyond the sheet draw grey. The picture is made a band of tiles at a time,
// so it never needs to fit in memory. Throws ioerror (sheet or output file)
// or refusal.
void renderpng(const genmap& m, const text& mapsdir, const std::filesystem::path& path,
               int32_t tilesize);

// The same with a sheet already read (one a saved map carries, say).
void renderpng(const genmap& m, const tilesheet& sheet, const std::filesystem::path& path,
               int32_t tilesize);

}  // namespace kv
