#include "output/tilesheet.h"

#include "output/bitmap.h"
#include "platform/bytes.h"
#include "platform/files.h"

namespace kv {
namespace {

constexpr uint64_t tilerowbytes = uint64_t{sheetrowbytes} * tileside;  // one row of ten tiles

// Where tile n's top row starts in the bottom-up pixels.
uint64_t tileoffset(int64_t tilerows, int64_t n, int i) {
  const int64_t column = n % sheetcolumns, row = n / sheetcolumns;
  return static_cast<uint64_t>(tilerows - 1 - row) * tilerowbytes +
         static_cast<uint64_t>(tileside - 1 - i) * sheetrowbytes +
         static_cast<uint64_t>(column) * tileside;
}

// Whole rows of tiles in a sheet, from the height field of its info header.
int64_t tilerowsof(const uint8_t* infoheader) {
  const auto height = static_cast<int32_t>(getu32(infoheader + 8));
  return height > 0 ? height / tileside : 0;
}

// Whether pixel bytes hold every row of tiles the height field claims.
bool holdsrows(int64_t tilerows, uint64_t pixelbytes) {
  return tilerows <= 0 || pixelbytes >= static_cast<uint64_t>(tilerows) * tilerowbytes;
}

}  // namespace

bool tilesheet::hastile(int64_t n) const {
  if (n < 0 || n >= tilecount()) return false;
  return tileoffset(tilerows, n, 0) + tileside <= pixels.size();
}

bool tilesheet::complete() const { return holdsrows(tilerows, pixels.size()); }

const uint8_t* tilesheet::tilerow(int64_t n, int i) const {
  return pixels.data() + tileoffset(tilerows, n, i);
}

sheetbands::sheetbands(const text& path, const text& within) : in_(path) {
  if (!within.empty()) in_.confine(within);
  std::array<uint8_t, bmpdataoffset> headers{};
  in_.read(headers.data(), headers.size());
  tilerows_ = tilerowsof(headers.data() + bmpfileheadersize);
}

bool sheetbands::complete() const { return holdsrows(tilerows_, in_.size() - bmpdataoffset); }

const uint8_t* sheetbands::tilerow(int64_t n, int i) {
  const int64_t row = n / sheetcolumns;
  // The pixels are stored bottom-up: the row of tiles starts where its
  // bottom-left pixel lies.
  const uint64_t start = tileoffset(tilerows_, row * sheetcolumns, tileside - 1);
  if (row != held_) {
    band_.resize(tilerowbytes);
    in_.seek(bmpdataoffset + start);
    in_.read(band_.data(), band_.size());
    held_ = row;
  }
  return band_.data() + (tileoffset(tilerows_, n, i) - start);
}

tilesheet readtilesheet(const text& path, const text& within) {
  tilesheet s;
  infile in(path);
  if (!within.empty()) in.confine(within);
  in.read(s.fileheader.data(), s.fileheader.size());
  in.read(s.infoheader.data(), s.infoheader.size());
  in.read(s.palette.data(), s.palette.size());
  s.tilerows = tilerowsof(s.infoheader.data());
  s.pixels = in.readrest();
  return s;
}

std::vector<uint8_t> tilesheetfile(const std::vector<uint8_t>& toprows,
                                   const std::array<uint8_t, 768>& palette) {
  const auto height = static_cast<uint32_t>(toprows.size() / sheetrowbytes);
  return bmpfile(sheetrowbytes, height, palette, toprows.data());
}

}  // namespace kv
