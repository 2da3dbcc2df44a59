// Pictures of saved maps: the whole map drawn tile by tile, and the tile set
// image of a Tiled export. Both draw a tile the sheet lacks in grey.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>

#include "output/tileset.h"

namespace kv {

// One tile at 64 x 64 pixels; grey when the set lacks it.
QImage tileimage(const tileset& tiles, int n);

// The map at tilesize pixels a tile: smaller sizes are scaled smoothly, larger
// ones pixel by pixel, as 'kvrand generate --render' draws.
QImage drawsaved(int32_t width, int32_t height, const std::vector<uint16_t>& tilemap,
                 const tileset& tiles, int32_t tilesize);

// Tiles 0 to count - 1 in rows of ten, 64 pixels each.
QImage tilesetimage(const tileset& tiles, int count);

// The picture encoded as PNG.
std::vector<uint8_t> pngbytes(const QImage& image);

}  // namespace kv
