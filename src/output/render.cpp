#include "output/render.h"

#include <png.h>

#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "output/tilesheet.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/replacingfile.h"

namespace kv {
namespace {

constexpr uint8_t neutral = 0x80;  // grey, for tiles the sheet does not hold

// A tile as tilesize x tilesize RGB pixels, top row first.
using rgbtile = std::vector<uint8_t>;

// The sheet's tile n at 64 x 64, as RGB.
rgbtile fulltile(const tilesheet& sheet, int64_t n) {
  rgbtile t(size_t{tileside} * tileside * 3, neutral);
  if (!sheet.hastile(n)) return t;
  for (int y = 0; y < tileside; ++y) {
    const uint8_t* row = sheet.tilerow(n, y);
    for (int x = 0; x < tileside; ++x) {
      const uint8_t* bgr = sheet.palette.data() + 4 * row[x];
      uint8_t* out = t.data() + (static_cast<size_t>(y) * tileside + static_cast<size_t>(x)) * 3;
      out[0] = bgr[2];
      out[1] = bgr[1];
      out[2] = bgr[0];
    }
  }
  return t;
}

// t at size pixels a side: area averaging down, nearest pixel up.
rgbtile scaled(const rgbtile& t, int32_t size) {
  if (size == tileside) return t;
  rgbtile out(static_cast<size_t>(size) * static_cast<size_t>(size) * 3);
  if (size > tileside) {
    for (int32_t y = 0; y < size; ++y)
      for (int32_t x = 0; x < size; ++x) {
        // The source pixel under the output pixel's centre.
        const int64_t sx = (int64_t{2 * x + 1} * tileside) / (2 * int64_t{size});
        const int64_t sy = (int64_t{2 * y + 1} * tileside) / (2 * int64_t{size});
        std::memcpy(out.data() + (static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 3,
                    t.data() + static_cast<size_t>(sy * tileside + sx) * 3, 3);
      }
    return out;
  }
  // Each output pixel covers 64 / size source pixels a side, in parts at its
  // borders: weights in units of 1 / size of a source pixel.
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      uint64_t sum[3] = {0, 0, 0};
      for (int sy = 0; sy < tileside; ++sy) {
        const int64_t wy = std::max<int64_t>(0, std::min<int64_t>((sy + 1) * size, int64_t{y + 1} * tileside) -
                                                    std::max<int64_t>(sy * size, int64_t{y} * tileside));
        if (wy == 0) continue;
        for (int sx = 0; sx < tileside; ++sx) {
          const int64_t wx = std::max<int64_t>(0, std::min<int64_t>((sx + 1) * size, int64_t{x + 1} * tileside) -
                                                      std::max<int64_t>(sx * size, int64_t{x} * tileside));
          if (wx == 0) continue;
          const uint8_t* p = t.data() + (static_cast<size_t>(sy) * tileside + static_cast<size_t>(sx)) * 3;
          for (int c = 0; c < 3; ++c) sum[c] += static_cast<uint64_t>(wx * wy) * p[c];
        }
      }
      const uint64_t total = uint64_t{tileside} * tileside;
      uint8_t* o = out.data() + (static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 3;
      for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>((sum[c] + total / 2) / total);
    }
  }
  return out;
}

// libpng hands its bytes to the sink.
void writepng(png_structp png, png_bytep data, png_size_t n) {
  (*static_cast<const pngsink*>(png_get_io_ptr(png)))(data, n);
}
void flushpng(png_structp) {}

[[noreturn]] void pngfailed(png_structp, png_const_charp message) {
  throw refusal(std::string("Рисунок не удалось закодировать в PNG: ") + message + ".");
}
void pngwarning(png_structp, png_const_charp) {}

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

void renderpng(const genmap& m, const text& mapsdir, const std::filesystem::path& path,
               int32_t tilesize, progress* report) {
  checkrendersize(m.width, m.height, tilesize);
  renderpng(m, readtilesheet(mapsdir + m.type.blocksfile), path, tilesize, report);
}

std::vector<uint8_t> drawntile(const tilesheet& sheet, int64_t n, int32_t size) {
  return scaled(fulltile(sheet, n), size);
}

void renderpng(const genmap& m, const tilesheet& sheet, const std::filesystem::path& path,
               int32_t tilesize, progress* report) {
  checkrendersize(m.width, m.height, tilesize);
  replacingfile out(path, naming::user);
  renderpng(m, sheet, [&out](const uint8_t* data, size_t n) { out.file().write(data, n); }, tilesize, report);
  out.commit();
}

namespace {

// Makes the picture's pixel rows from rows of cells. Scaled down, each tile
// used is drawn once at its size (tiles the sheet lacks share one grey); at
// 64 pixels or more each pixel row is made from the sheet's row under it as
// it is written.
class rowpainter {
 public:
  rowpainter(const tilesheet& sheet, int32_t tilesize, size_t width)
      : sheet(sheet), tilesize(tilesize), size(static_cast<size_t>(tilesize)), width(width),
        down(tilesize < tileside), small(down ? width : 0) {
    // Output pixel i of a tile shows source pixel across[i] of its row: the
    // one under the output pixel's centre.
    if (!down)
      for (size_t i = 0; i < size; ++i) across.push_back(((2 * i + 1) * tileside) / (2 * size));
  }

  // Takes the cells of the next row of the map.
  void startrow(const uint16_t* rowcells) {
    cells = rowcells;
    for (size_t x = 0; x < small.size(); ++x) small[x] = &smalltile(cells[x]);
  }

  // Pixel row i of the cells' row, into out.
  void paint(size_t i, uint8_t* out) const {
    // The source row under this output row's centre.
    const int from = down ? 0 : static_cast<int>(((2 * i + 1) * tileside) / (2 * size));
    for (size_t x = 0; x < width; ++x) {
      if (down)
        std::memcpy(out, small[x]->data() + i * size * 3, size * 3);
      else if (!sheet.hastile(cells[x]))
        std::memset(out, neutral, size * 3);
      else
        sheetpixels(sheet.tilerow(cells[x], from), out);
      out += size * 3;
    }
  }

 private:
  static constexpr uint32_t greykey = 65536;

  const rgbtile& smalltile(uint16_t n) {
    const uint32_t key = sheet.hastile(n) ? n : greykey;
    auto it = tiles.find(key);
    if (it != tiles.end()) return it->second;
    return tiles.emplace(key, scaled(fulltile(sheet, n), tilesize)).first->second;
  }

  void sheetpixels(const uint8_t* source, uint8_t* out) const {
    for (size_t a : across) {
      const uint8_t* bgr = sheet.palette.data() + 4 * source[a];
      out[0] = bgr[2];
      out[1] = bgr[1];
      out[2] = bgr[0];
      out += 3;
    }
  }

  const tilesheet& sheet;
  int32_t tilesize;
  size_t size, width;
  bool down;
  std::unordered_map<uint32_t, rgbtile> tiles;
  std::vector<size_t> across;
  std::vector<const rgbtile*> small;
  const uint16_t* cells = nullptr;
};

// Starts an RGB picture of width x height pixels on the sink.
void startpng(png_structp png, png_infop info, const pngsink& sink, size_t width, size_t height) {
  // libpng refuses pictures over a million pixels wide or high unless told
  // otherwise; checkrendersize has bounded the picture already.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_write_fn(png, const_cast<pngsink*>(&sink), writepng, flushpng);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
}

// The map's pixel rows, one at a time: the memory a picture takes is one row
// of it, whatever its height and tile size.
void writerows(png_structp png, const genmap& m, const tilesheet& sheet, int32_t tilesize, progress* report) {
  const size_t width = static_cast<size_t>(m.width), size = static_cast<size_t>(tilesize);
  rowpainter painter(sheet, tilesize, width);
  std::vector<uint8_t> row(width * size * 3);
  for (int32_t y = 0; y < m.height; ++y) {
    step(report, stage::picture, y, m.height);
    painter.startrow(m.tilemap.data() + static_cast<size_t>(y) * width);
    for (size_t i = 0; i < size; ++i) {
      painter.paint(i, row.data());
      png_write_row(png, row.data());
    }
  }
}

}  // namespace

void renderpng(const genmap& m, const tilesheet& sheet, const pngsink& sink, int32_t tilesize,
               progress* report) {
  checkrendersize(m.width, m.height, tilesize);
  png_structp png = nullptr;
  png_infop info = nullptr;
  try {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngfailed, pngwarning);
    if (!png) throw refusal("Рисунок не удалось закодировать в PNG.");
    info = png_create_info_struct(png);
    if (!info) throw refusal("Рисунок не удалось закодировать в PNG.");
    const size_t size = static_cast<size_t>(tilesize);
    startpng(png, info, sink, static_cast<size_t>(m.width) * size, static_cast<size_t>(m.height) * size);
    writerows(png, m, sheet, tilesize, report);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
  } catch (...) {
    if (png) png_destroy_write_struct(&png, &info);
    throw;
  }
}

}  // namespace kv
