#include "authoring/pngimage.h"

#include <png.h>

#include "platform/errors.h"
#include "platform/replacingfile.h"

namespace kv {

// The largest picture read: a tile sheet of 65536 tiles is 640 x 419,430.
constexpr uint64_t largestpicture = uint64_t{640} * 420000;

rgbaimage decodepng(const std::vector<uint8_t>& bytes, const std::string& shown, uint64_t maxpixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    throw refusal("Файл " + shown + " не читается как рисунок PNG.");
  if (uint64_t{image.width} * image.height > (maxpixels ? maxpixels : largestpicture)) {
    png_image_free(&image);
    throw refusal("Рисунок " + shown + " слишком велик.");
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
