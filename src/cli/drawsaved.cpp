/*
 * Turns tile numbers and a tile set into images, and images into PNG bytes. tileimage builds one
 * tile; drawsaved scales such tiles and copies them into the map picture, while tilesetimage lays
 * them out unscaled as a sheet. Both copy whole pixel rows with memcpy, which works because source
 * and target are RGB32, four bytes a pixel.
 */
#include "drawsaved.h"

#include <cstring>
#include <unordered_map>

#include <QBuffer>
#include <QByteArray>

#include "platform/errors.h"

namespace kv {

namespace {
constexpr int side = tileset::side;
constexpr QRgb neutral = 0xff808080;
}  // namespace

QImage tileimage(const tileset& tiles, int n) {
  QImage image(side, side, QImage::Format_RGB32);
  if (!tiles.has(n)) {
    image.fill(neutral);
    return image;
  }
  const uint8_t* src = tiles.tile(n);
  for (int y = 0; y < side; ++y) {
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < side; ++x) {
      // The tile's pixels are palette indexes, stored row by row; a palette entry is three bytes,
      // red first.
      const uint8_t* c = tiles.palette.data() + 3 * src[y * side + x];
      dst[x] = qRgb(c[0], c[1], c[2]);
    }
  }
  return image;
}

QImage drawsaved(int32_t width, int32_t height, const std::vector<uint16_t>& tilemap,
                 const tileset& tiles, int32_t tilesize) {
  QImage picture(width * tilesize, height * tilesize, QImage::Format_RGB32);
  // QImage reports a failed allocation as a null image, not by throwing.
  if (picture.isNull()) throw refusal("Не хватает памяти для рисунка.");
  std::unordered_map<uint16_t, QImage> cache;
  auto scaled = [&](uint16_t n) -> const QImage& {
    auto it = cache.find(n);
    if (it != cache.end()) return it->second;
    QImage t = tileimage(tiles, n);
    // Scaling may hand back another pixel format, so the tile is converted to RGB32 again for the
    // row copies below.
    if (tilesize != side)
      t = t.scaled(tilesize, tilesize, Qt::IgnoreAspectRatio,
                   tilesize < side ? Qt::SmoothTransformation : Qt::FastTransformation)
              .convertToFormat(QImage::Format_RGB32);
    return cache.emplace(n, std::move(t)).first->second;
  };
  const size_t rowbytes = static_cast<size_t>(tilesize) * sizeof(QRgb);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const QImage& t = scaled(tilemap[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                       static_cast<size_t>(x)]);
      // At tilesize 32 a row takes 128 bytes, so the tile at x = 3 starts 384 bytes into each of
      // its 32 picture rows.
      for (int32_t i = 0; i < tilesize; ++i)
        std::memcpy(picture.scanLine(y * tilesize + i) + static_cast<size_t>(x) * rowbytes,
                    t.constScanLine(i), rowbytes);
    }
  return picture;
}

QImage tilesetimage(const tileset& tiles, int count) {
  // Rounds up: with ten columns, 25 tiles take (25 + 9) / 10 = 3 rows, and the five cells left
  // over keep the grey fill.
  const int rows = (count + tileset::columns - 1) / tileset::columns;
  QImage image(tileset::columns * side, rows * side, QImage::Format_RGB32);
  if (image.isNull()) throw refusal("Не хватает памяти для рисунка тайлов.");
  image.fill(neutral);
  for (int n = 0; n < count; ++n) {
    const QImage t = tileimage(tiles, n);
    for (int y = 0; y < side; ++y)
      std::memcpy(image.scanLine((n / tileset::columns) * side + y) +
                      static_cast<size_t>(n % tileset::columns) * side * sizeof(QRgb),
                  t.constScanLine(y), side * sizeof(QRgb));
  }
  return image;
}

std::vector<uint8_t> pngbytes(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw refusal("Рисунок не удалось закодировать в PNG.");
  // The bytes are copied out because png ends with this function.
  return std::vector<uint8_t>(png.begin(), png.end());
}

}  // namespace kv
