// The cells of a Tiled tile layer as its data holds them: CSV, base64, or
// base64 of zlib, gzip or zstd compressed little-endian 32-bit global tile
// ids. Each id is checked as it is decoded, so a layer that claims more
// cells than it holds, or data that inflates beyond the layer, is refused
// at the first cell too many, before it costs memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Where the cells go: tile numbers (gid - firstgid) in grid order.
class cellgrid {
 public:
  // source names the file in messages; the layer's size is checked before.
  cellgrid(std::string source, int32_t width, int32_t height, uint32_t firstgid, uint32_t tilecount);

  // The next cell's global tile id. Refuses, naming the cell (x, y) and the
  // file: a flipped or rotated tile, an empty cell, a tile outside the
  // tileset, a cell beyond the layer.
  void add(uint32_t gid);
  // Refuses a layer that ended before its last cell.
  std::vector<uint16_t> finish();

  [[noreturn]] void fail(const std::string& what) const;

 private:
  std::string source_;
  int32_t width_, height_;
  uint32_t firstgid_, tilecount_;
  uint64_t cells_;
  std::vector<uint16_t> tiles_;
};

// Decodes a layer's data text into grid: encoding "csv" or "base64" (with
// compression "", "zlib", "gzip" or "zstd").
void decodecells(std::string_view data, const std::string& encoding, const std::string& compression,
                 cellgrid& grid);

// Base64 (RFC 4648), spaces and line breaks between characters allowed;
// nothing else. For the cell data and the map's own properties.
bool frombase64(std::string_view in, std::vector<uint8_t>& out);
std::string tobase64(const std::vector<uint8_t>& in);

// zlib streams for the map's own properties: the whole of in inflated,
// refused (false) unless it gives exactly size bytes.
bool inflateexact(const std::vector<uint8_t>& in, size_t size, std::vector<uint8_t>& out);
// A gzip file's bytes inflated, refused (false) when it is none or gives
// more than maxsize bytes.
bool inflategzip(const std::vector<uint8_t>& in, uint64_t maxsize, std::vector<uint8_t>& out);
std::vector<uint8_t> deflatebytes(const std::vector<uint8_t>& in);

}  // namespace kv
