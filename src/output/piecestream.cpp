#include "output/piecestream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/bytes.h"
#include "platform/errors.h"

namespace kv {

chunkout::chunkout(outfile& file) : file_(file), buffer_(capacity) {}

void chunkout::put(const void* data, size_t n) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  count_ += n;
  if (used_ + n > capacity) {
    flush();
    // Large blocks skip the buffer: one write each, no copy.
    if (n >= capacity) {
      file_.write(bytes, n);
      return;
    }
  }
  std::memcpy(buffer_.data() + used_, bytes, n);
  used_ += n;
}

void chunkout::putu16(uint16_t v) {
  setu16(room(2), v);
}

void chunkout::zeros(uint64_t n) {
  while (n > 0) {
    const size_t k = static_cast<size_t>(std::min<uint64_t>(n, capacity));
    std::memset(room(k), 0, k);
    n -= k;
  }
}

uint8_t* chunkout::room(size_t n) {
  if (n > capacity) throw std::logic_error("chunkout::room: more than the buffer holds");
  if (used_ + n > capacity) flush();
  uint8_t* at = buffer_.data() + used_;
  used_ += n;
  count_ += n;
  return at;
}

void chunkout::flush() {
  file_.write(buffer_.data(), used_);
  used_ = 0;
}

void putpiece(const streampiece& piece, chunkout& out) {
  const uint64_t start = out.count();
  piece.write(out);
  // A piece that put out another size than it announced would shift every
  // byte behind it in a container: a fault of this program, not of the disk.
  if (out.count() - start != piece.size)
    throw std::logic_error("piece " + toutf8(piece.name) + " wrote " +
                           std::to_string(out.count() - start) + " bytes, not " +
                           std::to_string(piece.size));
}

void writepiece(const streampiece& piece, const text& path) {
  outfile file(path);
  writepiece(piece, file);
  file.close();
}

void writepiece(const streampiece& piece, outfile& file) {
  chunkout out(file);
  putpiece(piece, out);
  out.flush();
}

streampiece copiedpiece(const text& name, const text& source, const text& within,
                        uint64_t length) {
  auto in = std::make_shared<infile>(source);
  if (!within.empty()) in->confine(within);
  if (length != wholefile && in->size() < length)
    throw ioerror("Read beyond end of file", in->hostname());
  const uint64_t size = length == wholefile ? in->size() : length;
  return {name, size, [in, size](chunkout& out) {
            // The size announced when the file was opened, whatever it has
            // become since: a file that shrank is a short read.
            in->seek(0);
            for (uint64_t left = size; left > 0;) {
              const size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunkout::capacity));
              in->read(out.room(n), n);
              left -= n;
            }
          }};
}

}  // namespace kv
