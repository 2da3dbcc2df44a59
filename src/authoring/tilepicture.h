// Tiles cut from a tileset's picture and brought to the tile sheet's 64 x 64
// pixels, and the eight ways to turn or flip a square tile.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "authoring/pngimage.h"

namespace kv {

// The width x height pixels at (x, y) of picture (inside it), as tileside x
// tileside RGBA. Each axis on its own: shrunk by area averaging (a pixel of
// the result is the mean of the picture's pixels it covers, weighted by how
// much of each it covers) and enlarged by nearest neighbour, so that a tile
// of 32 pixels becomes blocks of 2 x 2 of its own pixels, no blur.
std::vector<uint8_t> cuttile(const rgbaimage& picture, int x, int y, int width, int height);

// A turn or flip of a square, three bits: 1 swaps x and y, then 2 mirrors x
// and 4 mirrors y. Pixel (x, y) of the turned square of side pixels is pixel
// turnsource(...) of the square itself. 2 is a horizontal flip, 4 a vertical
// one, 5 a quarter turn.
constexpr int turnswap = 1, turnmirrorx = 2, turnmirrory = 4;
std::pair<int, int> turnsource(int turn, int x, int y, int side);

// The turn that does b and then a.
int turnthen(int a, int b);

// A tileside x tileside RGBA tile turned.
std::vector<uint8_t> turntile(const std::vector<uint8_t>& tile, int turn);

}  // namespace kv
