// The 8-bit bitmap layout of the minimap, the tile sheet and the tile
// bitmaps: 14-byte file header, 40-byte information header, 256 palette
// entries of blue, green, red, 0, then one byte per pixel, rows bottom-up.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kv {

constexpr uint32_t bmpfileheadersize = 14;
constexpr uint32_t bmpinfoheadersize = 40;
constexpr uint32_t bmppalettesize = 1024;
constexpr uint32_t bmpdataoffset = bmpfileheadersize + bmpinfoheadersize + bmppalettesize;  // 1078

// Bytes of one stored pixel row: the width rounded up to a multiple of 4, so
// that every bitmap reader shows rows of any width right.
uint64_t bmprowbytes(uint32_t width);

// The 1078 bytes in front of the pixels of a width x height bitmap whose
// palette comes from 256 (red, green, blue) triples. Both size fields count
// the row padding.
std::vector<uint8_t> bmpheaders(uint32_t width, uint32_t height,
                                const std::array<uint8_t, 768>& palette);

// The whole bitmap of width x height pixels given row by row from the top
// (row 0 lands at the top of the picture), rows padded with zeros.
std::vector<uint8_t> bmpfile(uint32_t width, uint32_t height,
                             const std::array<uint8_t, 768>& palette, const uint8_t* toprows);

}  // namespace kv
