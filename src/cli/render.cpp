#include "render.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "platform/errors.h"
#include "platform/files.h"

namespace kv {

namespace {

constexpr int tilepixels = 64;
constexpr int sheetrow = 640;  // ten tiles side by side, one byte a pixel
constexpr int tilebytes = tilepixels * sheetrow;  // one row of ten tiles
constexpr QRgb neutral = 0xff808080;

// The tile sheet as the classic cutter reads it: the palette at byte 54, the
// pixels from byte 1078 in 640-byte rows bottom-up, tile rows counted from the
// top by the height field (rounded down to whole tiles).
class tilesheet {
 public:
  tilesheet(const text& path, const text& within) {
    infile f(path);
    f.confine(within);
    std::array<uint8_t, 1078> head{};
    f.read(head.data(), head.size());
    for (int i = 0; i < 256; ++i) {
      const uint8_t* e = head.data() + 54 + 4 * i;
      colours_[i] = qRgb(e[2], e[1], e[0]);
    }
    int32_t height = 0;
    std::memcpy(&height, head.data() + 22, 4);  // little-endian host
    tilerows_ = height > 0 ? height / tilepixels : 0;
    pixels_ = f.readrest();
  }

  // Tile n as a 64 x 64 picture, top row first; grey when the sheet lacks it.
  QImage tile(int n) const {
    QImage image(tilepixels, tilepixels, QImage::Format_RGB32);
    int column = n % 10;
    int row = n / 10;
    int64_t block = int64_t{tilerows_} - 1 - row;
    int64_t start = block * tilebytes + column * tilepixels;
    int64_t end = block * tilebytes + (tilepixels - 1) * sheetrow + column * tilepixels + tilepixels;
    if (row >= tilerows_ || end > static_cast<int64_t>(pixels_.size())) {
      image.fill(neutral);
      return image;
    }
    for (int i = 0; i < tilepixels; ++i) {
      const uint8_t* src = pixels_.data() + start + int64_t{i} * sheetrow;
      auto* dst = reinterpret_cast<QRgb*>(image.scanLine(tilepixels - 1 - i));
      for (int x = 0; x < tilepixels; ++x) dst[x] = colours_[src[x]];
    }
    return image;
  }

 private:
  std::array<QRgb, 256> colours_{};
  int tilerows_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace

void checkrendersize(int32_t width, int32_t height, int32_t tilesize) {
  const int64_t pxwidth = int64_t{width} * tilesize;
  const int64_t pxheight = int64_t{height} * tilesize;
  if (tilesize < 1 || pxwidth > INT32_MAX || pxheight > INT32_MAX ||
      pxwidth * pxheight > maxrenderpixels)
    throw refusal("Рисунок " + std::to_string(pxwidth) + "×" + std::to_string(pxheight) +
                  " точек больше предела в " + std::to_string(maxrenderpixels) +
                  " точек: уменьшите --tile-size.");
}

void renderpng(const genstate& g, const std::string& path, int32_t tilesize) {
  if (!g.generated) throw refusal("Карта ещё не создана.");
  const int32_t width = g.gridwidth;
  const int32_t height = g.gridheight;
  checkrendersize(width, height, tilesize);
  const int64_t pxwidth = int64_t{width} * tilesize;
  const int64_t pxheight = int64_t{height} * tilesize;

  const mapsdbtyp& type = g.maptypes.at(g.gridmaptype);
  tilesheet sheet(g.mapsdir + type.blocksfile, g.mapsdir);

  QImage picture(static_cast<int>(pxwidth), static_cast<int>(pxheight), QImage::Format_RGB32);
  if (picture.isNull()) throw refusal("Не хватает памяти для рисунка.");

  // Each tile number is drawn and scaled once, however often the map uses it.
  std::unordered_map<uint16_t, QImage> tiles;
  auto scaledtile = [&](uint16_t n) -> const QImage& {
    auto it = tiles.find(n);
    if (it != tiles.end()) return it->second;
    QImage t = sheet.tile(n);
    if (tilesize != tilepixels) {
      t = t.scaled(tilesize, tilesize, Qt::IgnoreAspectRatio,
                   tilesize < tilepixels ? Qt::SmoothTransformation : Qt::FastTransformation)
              .convertToFormat(QImage::Format_RGB32);
    }
    return tiles.emplace(n, std::move(t)).first->second;
  };

  const size_t rowbytes = static_cast<size_t>(tilesize) * sizeof(QRgb);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const QImage& t = scaledtile(g.tilemap[static_cast<size_t>(y) * width + x]);
      for (int32_t i = 0; i < tilesize; ++i) {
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
