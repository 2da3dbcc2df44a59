// The whole map drawn with its map type's tile sheet, written as PNG: one tile
// per cell, tilesize pixels a tile (the sheet's tiles are 64: smaller sizes
// are scaled down by area averaging, larger ones pixel by pixel).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "generation/genmap.h"
#include "generation/progress.h"
#include "output/tilesheet.h"
#include "platform/text.h"

namespace kv {

// The largest picture drawn, in pixels (each side also at most 2^31 - 1, as
// PNG allows).
constexpr int64_t maxrenderpixels = int64_t{1} << 29;

// Where a picture's PNG bytes go as they are made.
using pngsink = std::function<void(const uint8_t* data, size_t n)>;

// Refuses a picture of a width x height map larger than maxrenderpixels, so
// that a command can refuse before it spends its time generating.
void checkrendersize(int32_t width, int32_t height, int32_t tilesize);

// Draws m with the sheet mapsdir + its type's blocksfile and writes the PNG at
// the host path (a temporary beside it, renamed once complete). Tile numbers
// beyond the sheet draw grey. The picture is made one pixel row at a time,
// so it never needs to fit in memory: what it takes is a row of the picture
// and the tiles the map uses (at most 64 x 64 pixels each, or the tile size
// when smaller). Throws ioerror (sheet or output file)
// or refusal. With report, progress goes there a band at a time and a cancel
// stops the drawing before the picture replaces anything (throws cancelled).
void renderpng(const genmap& m, const text& mapsdir, const std::filesystem::path& path,
               int32_t tilesize, progress* report = nullptr);

// The same with a sheet already read (one a saved map carries, say).
void renderpng(const genmap& m, const tilesheet& sheet, const std::filesystem::path& path,
               int32_t tilesize, progress* report = nullptr);

// The same into sink (standard output, say) as the bytes are made; a sink
// that throws stops the drawing.
void renderpng(const genmap& m, const tilesheet& sheet, const pngsink& sink, int32_t tilesize,
               progress* report = nullptr);

// Tile n of the sheet as the picture draws it: size x size pixels, RGB, top
// row first (grey when the sheet does not hold it).
std::vector<uint8_t> drawntile(const tilesheet& sheet, int64_t n, int32_t size);

}  // namespace kv
