/*
 * Draws one picture that shows how a map type's coast rules treat all 256 neighbour masks. The
 * tile sheet is read first, then shorecoverage gives a fate and a tile for each mask, and each
 * mask becomes a framed block in a 16 x 16 grid. Tiles are scaled once and kept in a cache while
 * the picture is drawn.
 */
#include "coveragesheet.h"

#include <array>
#include <filesystem>
#include <map>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

#include "output/tilesheet.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {
namespace {

constexpr int tilepx = 24;          // one tile in the sheet
constexpr int frame = 4;            // the coloured frame around a block
constexpr int block = 3 * tilepx;   // a 3 x 3 block
// 72 pixels of tiles, 4 of frame on each side and 4 of white gap make 84, so the picture is 16 *
// 84 = 1344 pixels square.
constexpr int cell = block + 2 * frame + 4;

QColor fatecolour(maskfate f) {
  switch (f) {
    case maskfate::tile: return QColor(0x2e, 0x9d, 0x32);
    case maskfate::fallback: return QColor(0xe0, 0x20, 0x20);
    case maskfate::contradiction: return QColor(0xff, 0x98, 0x00);
    case maskfate::land: return QColor(0x90, 0x90, 0x90);
    case maskfate::other: return QColor(0xd0, 0x30, 0xd0);
    case maskfate::none: break;
  }
  return QColor(0, 0, 0);
}

// The neighbour positions of the mask bits 1, 2, 4, ..., 128 in the block.
constexpr std::array<std::pair<int, int>, 8> bitcells = {
    {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}};

}  // namespace

void drawcoveragesheet(const typereport& r, const text& mapsdir, const std::string& path) {
  const mapsdbtyp& t = r.type;
  tilesheet sheet;
  try {
    if (!t.blocksfile.empty()) sheet = readtilesheet(mapsdir + t.blocksfile);
  } catch (const kverror&) {
    sheet = tilesheet{};  // drawn grey; the check reports the sheet
  }
  std::array<QRgb, 256> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    const uint8_t* e = sheet.palette.data() + 4 * i;
    // Palette entries are four bytes with blue first, so the order is turned round for qRgb.
    colours[i] = qRgb(e[2], e[1], e[0]);
  }
  // std::map leaves its elements in place on insertion, so the references tile returns stay valid
  // while more tiles are added.
  std::map<int64_t, QImage> cache;
  auto tile = [&](int64_t n) -> const QImage& {
    auto it = cache.find(n);
    if (it != cache.end()) return it->second;
    QImage image(tileside, tileside, QImage::Format_RGB32);
    if (sheet.hastile(n)) {
      for (int i = 0; i < tileside; ++i) {
        const uint8_t* src = sheet.tilerow(n, i);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(i));
        for (int x = 0; x < tileside; ++x) dst[x] = colours[src[x]];
      }
    } else {
      image.fill(QColor(0x80, 0x80, 0x80));
    }
    image = image.scaled(tilepx, tilepx, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return cache.emplace(n, std::move(image)).first->second;
  };

  const std::array<maskcover, 256> cover = shorecoverage(t);
  QImage picture(16 * cell, 16 * cell, QImage::Format_RGB32);
  picture.fill(QColor(0xff, 0xff, 0xff));
  QPainter p(&picture);
  for (int m = 0; m < 256; ++m) {
    const maskcover& mc = cover[static_cast<size_t>(m)];
    // Mask 37 goes to column 5, row 2: x0 = 5 * 84 + 2 = 422 and y0 = 2 * 84 + 2 = 170. The 2 puts
    // half of the gap on each side.
    const int x0 = (m % 16) * cell + 2, y0 = (m / 16) * cell + 2;
    p.fillRect(x0, y0, block + 2 * frame, block + 2 * frame, fatecolour(mc.fate));
    const int bx = x0 + frame, by = y0 + frame;
    for (int bit = 0; bit < 8; ++bit) {
      const bool island = (m >> bit) & 1;
      // Bit 3, mask value 8, gives {0, 1}, the cell left of the middle. The table has no {1, 1},
      // as the middle is drawn separately below.
      const auto [cx, cy] = bitcells[static_cast<size_t>(bit)];
      p.drawImage(bx + cx * tilepx, by + cy * tilepx, tile(island ? t.landfirst : t.waterfirst));
    }
    // The fates fallback, other and none keep this water tile; mc.tile is used only for a coast
    // tile or a contradiction.
    int64_t middle = t.waterfirst;
    if (mc.fate == maskfate::tile || mc.fate == maskfate::contradiction) middle = mc.tile;
    if (mc.fate == maskfate::land) middle = t.landfirst;
    p.drawImage(bx + tilepx, by + tilepx, tile(middle));
  }
  // The painter must be finished with the picture before it is encoded.
  p.end();

  // Encoded in memory first, so a failed encoding throws before the file at path is opened.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "PNG")) throw refusal("Рисунок не удалось закодировать в PNG.");
  outfile out{std::filesystem::path(path)};
  out.write(png.constData(), static_cast<size_t>(png.size()));
  out.close();
}

}  // namespace kv
