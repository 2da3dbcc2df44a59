#include "authoring/pngimage.h"

#include <png.h>
#include <zlib.h>

#include <array>

#include "platform/errors.h"
#include "platform/replacingfile.h"

namespace kv {

// The largest picture read: a tile sheet of 65536 tiles is 640 x 419,430.
constexpr uint64_t largestpicture = uint64_t{640} * 420000;

namespace {

uint32_t bigendian(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// The bytes the picture's rows take inflated, filter bytes and the seven
// passes of an interlaced one included, from the header (IHDR) at head.
uint64_t rawsize(const uint8_t* head) {
  const uint64_t width = bigendian(head), height = bigendian(head + 4);
  const uint8_t depth = head[8], colour = head[9], interlace = head[12];
  const uint64_t channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
  const auto rows = [&](uint64_t w, uint64_t h) { return w == 0 ? 0 : h * (1 + (w * channels * depth + 7) / 8); };
  if (interlace == 0) return rows(width, height);
  static constexpr std::array<uint64_t, 7> xstart{0, 4, 0, 2, 0, 1, 0}, xstep{8, 8, 4, 4, 2, 2, 1},
      ystart{0, 0, 4, 0, 2, 0, 1}, ystep{8, 8, 8, 4, 4, 2, 2};
  uint64_t total = 0;
  for (size_t p = 0; p < 7; ++p)
    total += rows(width > xstart[p] ? (width - xstart[p] + xstep[p] - 1) / xstep[p] : 0,
                  height > ystart[p] ? (height - ystart[p] + ystep[p] - 1) / ystep[p] : 0);
  return total;
}

// Refuses a picture whose compressed rows (IDAT) inflate to more than its
// size needs: libpng would inflate all of the excess after the last row, a
// gigabyte from a file of one megabyte. Inflates no further than the excess
// allowed; what libpng refuses of its own (a broken stream, chunks cut short)
// is left to it.
void checkimagedata(const std::vector<uint8_t>& bytes, const std::string& shown, uint64_t width, uint64_t height) {
  // libpng has read the header, so the IHDR is the first chunk, as it must be.
  const uint64_t allowed = rawsize(bytes.data() + 16) + (uint64_t{64} << 10);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
  std::array<uint8_t, 1 << 16> scratch{};
  uint64_t out = 0;
  bool inidat = false, ended = false;
  for (size_t at = 8; !ended && at + 12 <= bytes.size();) {
    const uint64_t length = bigendian(&bytes[at]);
    if (length > bytes.size() - at - 12) break;
    const bool idat = std::equal(&bytes[at + 4], &bytes[at + 8], "IDAT");
    if (inidat && !idat) break;
    inidat = idat;
    size_t from = at + 8;
    const size_t to = from + static_cast<size_t>(length);
    at = to + 4;
    while (idat && from < to && !ended) {
      const size_t piece = std::min<size_t>(to - from, 1 << 16);
      z.next_in = const_cast<Bytef*>(&bytes[from]);
      z.avail_in = static_cast<uInt>(piece);
      do {
        z.next_out = scratch.data();
        z.avail_out = static_cast<uInt>(scratch.size());
        const int r = inflate(&z, Z_NO_FLUSH);
        out += scratch.size() - z.avail_out;
        ended = r != Z_OK;
        if (out > allowed) {
          inflateEnd(&z);
          throw refusal("Рисунок " + shown + ": данных в нём больше, чем нужно " + std::to_string(width) + "×" +
                        std::to_string(height) + " точкам.");
        }
      } while (!ended && z.avail_out == 0);
      from += piece - z.avail_in;
      if (z.avail_in != 0) break;
    }
  }
  inflateEnd(&z);
}

}  // namespace

rgbaimage decodepng(const std::vector<uint8_t>& bytes, const std::string& shown, uint64_t maxpixels,
                    const pngsizecheck& check) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    throw refusal("Файл " + shown + " не читается как рисунок PNG.");
  // Sizes are refused from the header, before a row is decoded.
  try {
    if (uint64_t{image.width} * image.height > (maxpixels ? maxpixels : largestpicture))
      throw refusal("Рисунок " + shown + " слишком велик.");
    if (check) check(static_cast<int>(image.width), static_cast<int>(image.height));
    checkimagedata(bytes, shown, image.width, image.height);
  } catch (...) {
    png_image_free(&image);
    throw;
  }
  image.format = PNG_FORMAT_RGBA;
  rgbaimage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr))
    throw refusal("Файл " + shown + " не читается как рисунок PNG: " + image.message);
  return out;
}

void writepng(const std::filesystem::path& path, const rgbaimage& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgba.data(), 0, nullptr))
    throw refusal("Рисунок не удалось закодировать в PNG.");
  std::vector<uint8_t> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, picture.rgba.data(), 0, nullptr))
    throw refusal("Рисунок не удалось закодировать в PNG.");
  writehostfile(path, png.data(), size);
}

}  // namespace kv
