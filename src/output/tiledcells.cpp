/*
 * Turns the text of a tile layer into tile numbers, cell by cell. decodecells picks the route: CSV
 * numbers go straight to cellgrid::add, while base64 becomes bytes, is inflated in chunks if
 * compressed, and is joined into ids by gidbytes, which feeds the same add. Decoders working on
 * bytes report damage by returning false, and decodecells turns that into a refusal naming the
 * map. It does not check for missing cells, so the caller must call cellgrid::finish afterwards.
 * The other functions convert whole buffers and touch no grid.
 */
#include "output/tiledcells.h"

#include <zlib.h>
#include <zstd.h>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/shown.h"

namespace kv {

// The sides are widened before multiplying, as 65536 × 65536 would overflow 32 bits. Neither may
// be negative, or the cast would make a huge count.
cellgrid::cellgrid(std::string source, int32_t width, int32_t height, uint32_t firstgid, uint32_t tilecount)
    : source_(std::move(source)),
      width_(width),
      height_(height),
      firstgid_(firstgid),
      tilecount_(tilecount),
      cells_(static_cast<uint64_t>(width) * static_cast<uint64_t>(height)) {}

void cellgrid::fail(const std::string& what) const {
  throw refusal("Карта Tiled «" + shownname(source_) + "»: " + what + ".");
}

void cellgrid::add(uint32_t gid) {
  const uint64_t i = tiles_.size();
  // Comes before the division by width_ below: a layer of width 0 has no cells and is refused
  // here.
  if (i >= cells_)
    fail("в слое больше клеток, чем " + std::to_string(width_) + " × " + std::to_string(height_));
  // Cells run row by row, so in a layer 10 wide cell 23 is (3, 2).
  const std::string cell = "клетка (" + std::to_string(i % static_cast<uint64_t>(width_)) + ", " +
                           std::to_string(i / static_cast<uint64_t>(width_)) + ")";
  // The top four bits are Tiled's flips and rotations.
  if (gid & 0xF0000000u) fail(cell + ": тайл отражён или повёрнут, а карта игры так не умеет");
  if (gid == 0) fail(cell + " пуста: в каждой клетке должен быть тайл");
  // The first test keeps the subtraction from wrapping below zero. With firstgid 1 and 100 tiles,
  // ids 1 to 100 pass and become 0 to 99. The 65535 limit is what a 16-bit tile number holds.
  if (gid < firstgid_ || gid - firstgid_ >= tilecount_ || gid - firstgid_ > 65535)
    fail(cell + ": тайл " + std::to_string(gid) + " вне набора тайлов (номера " + std::to_string(firstgid_) +
         "–" + std::to_string(uint64_t{firstgid_} + tilecount_ - 1) + ")");
  tiles_.push_back(static_cast<uint16_t>(gid - firstgid_));
}

// add has already refused extra cells, so a mismatch here means too few. The tiles are moved out,
// so call this once, after the last add.
std::vector<uint16_t> cellgrid::finish() {
  if (tiles_.size() != cells_)
    fail("в слое " + std::to_string(tiles_.size()) + " клеток, а карта " + std::to_string(width_) + " × " +
         std::to_string(height_));
  return std::move(tiles_);
}

namespace {

int base64value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Little-endian 32-bit ids from a byte stream, four bytes a cell.
class gidbytes {
 public:
  explicit gidbytes(cellgrid& grid) : grid_(grid) {}
  // A chunk may end inside a cell, so word_ and have_ carry up to three bytes over to the next
  // call. Bytes 05 01 00 00 give id 261.
  void add(const uint8_t* p, size_t n) {
    for (size_t k = 0; k < n; ++k) {
      word_[have_++] = p[k];
      if (have_ == 4) {
        grid_.add(uint32_t{word_[0]} | uint32_t{word_[1]} << 8 | uint32_t{word_[2]} << 16 |
                  uint32_t{word_[3]} << 24);
        have_ = 0;
      }
    }
  }
  void finish() const {
    if (have_ != 0) grid_.fail("данные слоя обрываются посреди клетки");
  }

 private:
  cellgrid& grid_;
  std::array<uint8_t, 4> word_{};
  int have_ = 0;
};

void decodecsv(std::string_view data, cellgrid& grid) {
  size_t i = 0;
  auto skipspace = [&] {
    while (i < data.size() && space(data[i])) ++i;
  };
  skipspace();
  // Blank data adds no cells and is left for cellgrid::finish to judge.
  if (i == data.size()) return;
  for (;;) {
    skipspace();
    uint64_t v = 0;
    const size_t start = i;
    // Stops as soon as v passes 32 bits, so a long run of digits cannot overflow the 64-bit v.
    while (i < data.size() && data[i] >= '0' && data[i] <= '9' && v <= 0xFFFFFFFFu)
      v = v * 10 + static_cast<uint64_t>(data[i++] - '0');
    // No digits at this point also covers an empty entry and a comma after the last number: "1,,2"
    // and "1,2," are refused.
    if (i == start || v > 0xFFFFFFFFu) grid.fail("данные слоя в CSV не из чисел через запятую");
    grid.add(static_cast<uint32_t>(v));
    skipspace();
    if (i == data.size()) return;
    if (data[i] != ',') grid.fail("данные слоя в CSV не из чисел через запятую");
    ++i;
  }
}

// Inflates zlib (windowbits 15) or gzip (31) in chunks into sink.
bool inflatestream(const std::vector<uint8_t>& in, int windowbits,
                   const std::function<void(const uint8_t*, size_t)>& sink) {
  z_stream z{};
  if (inflateInit2(&z, windowbits) != Z_OK) return false;
  // Frees zlib's state on every way out, including an exception thrown by sink.
  std::unique_ptr<z_stream, int (*)(z_stream*)> closer(&z, inflateEnd);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  std::array<uint8_t, 65536> chunk;
  for (;;) {
    z.next_out = chunk.data();
    z.avail_out = chunk.size();
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) return false;
    sink(chunk.data(), chunk.size() - z.avail_out);
    // Bytes left after the end of the stream count as damage, so a second gzip member is refused
    // too.
    if (rc == Z_STREAM_END) return z.avail_in == 0;
    // A full chunk may mean that zlib still holds output, so only spare room with no input left
    // proves the stream was cut.
    if (z.avail_in == 0 && z.avail_out != 0) return false;  // the stream ends early
  }
}

bool zstdstream(const std::vector<uint8_t>& in, const std::function<void(const uint8_t*, size_t)>& sink) {
  std::unique_ptr<ZSTD_DStream, size_t (*)(ZSTD_DStream*)> d(ZSTD_createDStream(), ZSTD_freeDStream);
  if (!d) return false;
  ZSTD_inBuffer input{in.data(), in.size(), 0};
  std::array<uint8_t, 65536> chunk;
  // zstd returns 0 once a frame is complete and flushed. Starting at 1 makes empty input enter the
  // loop and fail there. Frames that follow one another are all decoded.
  size_t rc = 1;
  while (input.pos < input.size || rc != 0) {
    ZSTD_outBuffer output{chunk.data(), chunk.size(), 0};
    rc = ZSTD_decompressStream(d.get(), &output, &input);
    if (ZSTD_isError(rc)) return false;
    sink(chunk.data(), output.pos);
    if (input.pos == input.size && output.pos == 0 && rc != 0) return false;  // cut short
  }
  return true;
}

}  // namespace

// Appends to out without clearing it, and may leave some bytes there when it returns false.
bool frombase64(std::string_view in, std::vector<uint8_t>& out) {
  uint32_t acc = 0;
  int bits = 0;
  size_t pad = 0;
  for (char c : in) {
    if (space(c)) continue;
    if (c == '=') {
      ++pad;
      continue;
    }
    const int v = base64value(c);
    if (v < 0 || pad) return false;
    // Old bits fall off the top of acc unharmed, since at most the low 12 are still needed.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  // "TWE=" gives 18 bits: two bytes and 2 spare bits. Six spare bits mean a lone last character,
  // too little for a byte.
  return pad <= 2 && bits < 6;
}

std::string tobase64(const std::vector<uint8_t>& in) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  for (size_t i = 0; i < in.size(); i += 3) {
    // Missing bytes count as zero and their digits become "=": the single byte 4D gives "TQ==".
    const uint32_t n = uint32_t{in[i]} << 16 | (i + 1 < in.size() ? uint32_t{in[i + 1]} << 8 : 0) |
                       (i + 2 < in.size() ? uint32_t{in[i + 2]} : 0);
    out += digits[n >> 18 & 63];
    out += digits[n >> 12 & 63];
    out += i + 1 < in.size() ? digits[n >> 6 & 63] : '=';
    out += i + 2 < in.size() ? digits[n & 63] : '=';
  }
  return out;
}

bool inflateexact(const std::vector<uint8_t>& in, size_t size, std::vector<uint8_t>& out) {
  out.clear();
  // The sink has no result to return, so it stops the inflating by throwing. Other exceptions pass
  // through to the caller.
  try {
    // Inflating stops at the first byte too many.
    return inflatestream(in, 15,
                         [&](const uint8_t* p, size_t n) {
                           if (out.size() + n > size) throw std::length_error("longer than told");
                           out.insert(out.end(), p, p + n);
                         }) &&
           out.size() == size;
  } catch (const std::length_error&) {
    return false;
  }
}

bool inflategzip(const std::vector<uint8_t>& in, uint64_t maxsize, std::vector<uint8_t>& out) {
  out.clear();
  try {
    // Adding 16 to the window bits makes zlib expect a gzip header instead of its own.
    return inflatestream(in, 16 + 15, [&](const uint8_t* p, size_t n) {
      if (out.size() + n > maxsize) throw std::length_error("longer than allowed");
      out.insert(out.end(), p, p + n);
    });
  } catch (const std::length_error&) {
    return false;
  }
}

std::vector<uint8_t> deflatebytes(const std::vector<uint8_t>& in) {
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  std::vector<uint8_t> out(size);
  // zlib's default level: the best level searches the long runs of a map's
  // cells so hard that a 4096 x 4096 export took over a minute, for a few
  // per cent less.
  if (compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw refusal("Не удалось сжать данные карты.");
  // The buffer was sized for the worst case; compress2 has set size to the length really written.
  out.resize(size);
  return out;
}

void decodecells(std::string_view data, const std::string& encoding, const std::string& compression,
                 cellgrid& grid) {
  if (encoding == "csv") {
    if (!compression.empty()) grid.fail("данные в CSV не бывают сжаты");
    decodecsv(data, grid);
    return;
  }
  if (encoding != "base64") grid.fail("данные слоя в кодировке «" + encoding + "», а читаются csv и base64");
  std::vector<uint8_t> bytes;
  if (!frombase64(data, bytes)) grid.fail("данные слоя не в base64");
  gidbytes gids(grid);
  auto sink = [&gids](const uint8_t* p, size_t n) { gids.add(p, n); };
  bool ok = true;
  if (compression.empty()) {
    gids.add(bytes.data(), bytes.size());
  } else if (compression == "zlib" || compression == "gzip") {
    ok = inflatestream(bytes, compression == "zlib" ? 15 : 31, sink);
  } else if (compression == "zstd") {
    ok = zstdstream(bytes, sink);
  } else {
    grid.fail("данные слоя сжаты «" + compression + "», а читаются zlib, gzip и zstd");
  }
  // Checked before gids.finish, so a stream cut in the middle of a cell is reported as damaged,
  // not as a broken cell.
  if (!ok) grid.fail("сжатые данные слоя повреждены");
  gids.finish();
}

}  // namespace kv
