// Pictures the authoring tools read and write as PNG (the painted tile set,
// the template, the coverage sheet), through libpng: red, green, blue, alpha
// bytes, rows from the top.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kv {

struct rgbaimage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width x height x 4
};

// Decodes a PNG file's bytes; shown names the file in a refusal. A picture of
// more than maxpixels pixels is refused before it is decoded (0: the bound of
// the largest tile sheet).
rgbaimage decodepng(const std::vector<uint8_t>& bytes, const std::string& shown, uint64_t maxpixels = 0);

// Writes the picture as PNG at the host path, through a temporary beside it.
void writepng(const std::filesystem::path& path, const rgbaimage& image);

}  // namespace kv
