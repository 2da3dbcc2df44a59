/*
 * Draws a whole map into one picture held in memory and writes it as PNG. The size is checked
 * before the sheet is read or the picture allocated. Each distinct tile number is then turned from
 * palette indexes into colours, scaled if the tile size asks for it, kept, and copied row by row
 * into the cells that use it. The images share one format of 4 bytes a pixel, which the raw row
 * copies rely on.
 */
#include "render.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "output/tilesheet.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {

namespace {

constexpr QRgb neutral = 0xff808080;

// Tile n as a 64 x 64 picture, top row first; grey when the sheet lacks it.
QImage tileimage(const tilesheet& sheet, const std::array<QRgb, 256>& colours, int64_t n) {
  QImage image(tileside, tileside, QImage::Format_RGB32);
  if (!sheet.hastile(n)) {
    image.fill(neutral);
    return image;
  }
  for (int i = 0; i < tileside; ++i) {
    const uint8_t* src = sheet.tilerow(n, i);
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(i));
    for (int x = 0; x < tileside; ++x) dst[x] = colours[src[x]];
  }
  return image;
}

}  // namespace

void checkrendersize(int32_t width, int32_t height, int32_t tilesize) {
  const int64_t pxwidth = int64_t{width} * tilesize;
  const int64_t pxheight = int64_t{height} * tilesize;
  // The sides are tested before the product, which keeps it within 64 bits. A 3000 x 3000 map at 8
  // pixels a tile has 24000 x 24000 = 576000000 pixels, above the limit of 536870912, and is
  // refused; at 7 it has 441000000 and passes.
  if (tilesize < 1 || pxwidth > INT32_MAX || pxheight > INT32_MAX ||
      pxwidth * pxheight > maxrenderpixels)
    throw refusal("Рисунок " + std::to_string(pxwidth) + "×" + std::to_string(pxheight) +
                  " точек больше предела в " + std::to_string(maxrenderpixels) +
                  " точек: уменьшите --tile-size.");
}

void renderpng(const genmap& m, const text& mapsdir, const std::string& path, int32_t tilesize) {
  const int32_t width = m.width;
  const int32_t height = m.height;
  checkrendersize(width, height, tilesize);
  const int64_t pxwidth = int64_t{width} * tilesize;
  const int64_t pxheight = int64_t{height} * tilesize;

  const tilesheet sheet = readtilesheet(mapsdir + m.type.blocksfile, mapsdir);
  std::array<QRgb, 256> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    // Palette entries are 4 bytes with blue first and red third, so bytes 10, 20, 30, 0 become red
    // 30, green 20, blue 10.
    const uint8_t* e = sheet.palette.data() + 4 * i;
    colours[i] = qRgb(e[2], e[1], e[0]);
  }

  QImage picture(static_cast<int>(pxwidth), static_cast<int>(pxheight), QImage::Format_RGB32);
  if (picture.isNull()) throw refusal("Не хватает памяти для рисунка.");

  // Each tile number is drawn and scaled once, however often the map uses it.
  std::unordered_map<uint16_t, QImage> tiles;
  // The reference returned stays valid while more tiles are added, as an unordered_map does not
  // move its elements when it grows.
  auto scaledtile = [&](uint16_t n) -> const QImage& {
    auto it = tiles.find(n);
    if (it != tiles.end()) return it->second;
    QImage t = tileimage(sheet, colours, n);
    if (tilesize != tileside) {
      // scaled may hand back another pixel format, so the result is brought back to RGB32 before
      // its rows are copied as raw bytes.
      t = t.scaled(tilesize, tilesize, Qt::IgnoreAspectRatio,
                   tilesize < tileside ? Qt::SmoothTransformation : Qt::FastTransformation)
              .convertToFormat(QImage::Format_RGB32);
    }
    return tiles.emplace(n, std::move(t)).first->second;
  };

  const size_t rowbytes = static_cast<size_t>(tilesize) * sizeof(QRgb);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const QImage& t = scaledtile(m.tilemap[static_cast<size_t>(y) * width + x]);
      for (int32_t i = 0; i < tilesize; ++i) {
        // At 8 pixels a tile, the cell at x 3, y 2 fills picture rows 16 to 23, starting 3 * 32 =
        // 96 bytes into each.
        uchar* dst = picture.scanLine(y * tilesize + i) + static_cast<size_t>(x) * rowbytes;
        std::memcpy(dst, t.constScanLine(i), rowbytes);
      }
    }
  }

  // Encoded in memory, so that a failure to write the file reports as every
  // other input/output error does.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "PNG")) throw refusal("Рисунок не удалось закодировать в PNG.");
  outfile out{std::filesystem::path(path)};
  out.write(png.constData(), static_cast<size_t>(png.size()));
  out.close();
}

}  // namespace kv
