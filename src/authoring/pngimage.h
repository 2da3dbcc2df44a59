// Pictures the authoring tools read and write as PNG (the painted tile set,
// the template, the coverage sheet), through libpng: red, green, blue, alpha
// bytes, rows from the top.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kv {

struct rgbaimage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width x height x 4
};

// What a caller refuses of a picture by its width and height alone (throws).
using pngsizecheck = std::function<void(int width, int height)>;

// Decodes a PNG file's bytes; shown names the file in a refusal. From the
// header, before a row is decoded, a picture of more than maxpixels pixels is
// refused (0: the bound of the largest tile sheet) and check is asked; image
// data beyond what the rows need is refused, not inflated.
rgbaimage decodepng(const std::vector<uint8_t>& bytes, const std::string& shown, uint64_t maxpixels = 0,
                    const pngsizecheck& check = {});

// Writes the picture as PNG at the host path, through a temporary beside it.
void writepng(const std::filesystem::path& path, const rgbaimage& image);

}  // namespace kv
