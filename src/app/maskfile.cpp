/*
 * Loads a land mask from a PNG picture and sums a mask up as a short text for comparison.
 */
#include "app/maskfile.h"

#include <zlib.h>

#include <cstdio>

#include "authoring/pngimage.h"
#include "platform/hostfiles.h"
#include "platform/shown.h"

namespace kv {

std::shared_ptr<const landmask> readmaskfile(const std::filesystem::path& path) {
  const std::string shown = shownname(path.string());
  // Bytes and pixels are limited separately, because a small compressed file can unpack to a huge
  // picture.
  const rgbaimage picture = decodepng(readhostfile(path, uint64_t{64} << 20), shown, maxmaskpixels);
  return std::make_shared<const landmask>(maskfromrgba(picture.width, picture.height, picture.rgba, path.string()));
}

std::string maskdigest(const landmask* mask) {
  if (!mask) return "";
  // Width and height are printed too, since 2x8 and 4x4 masks can hold the same bytes.
  const uLong crc = crc32(0L, mask->light.data(), static_cast<uInt>(mask->light.size()));
  char text[64];
  std::snprintf(text, sizeof text, "%dx%d crc32 %08lx", mask->width, mask->height, crc);
  return text;
}

}  // namespace kv
