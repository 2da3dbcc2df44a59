// Pieces of a map written as a stream: a map of tens of megabytes goes from
// its grids into the file it ends up in through one small buffer, never whole
// in memory and never through a file in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace kv {

// Bytes gathered in one buffer and handed to a file in large writes. The
// destructor does not write: after a failure nothing more goes out.
class chunkout {
 public:
  static constexpr size_t capacity = size_t{1} << 16;

  explicit chunkout(outfile& file);
  chunkout(const chunkout&) = delete;
  chunkout& operator=(const chunkout&) = delete;

  void put(const void* data, size_t n);
  void put(const std::vector<uint8_t>& bytes) { put(bytes.data(), bytes.size()); }
  void putu16(uint16_t v);
  void zeros(uint64_t n);
  // n (at most capacity) bytes at the end of the buffer to fill in place;
  // they count as put.
  uint8_t* room(size_t n);
  // Hands everything put so far to the file.
  void flush();
  // Bytes put since the start, flushed or not.
  uint64_t count() const { return count_; }

 private:
  outfile& file_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  uint64_t count_ = 0;
};

// One file of a map as it is written: its name in a folder, its size, known
// before any byte of it is written, and the writer that puts exactly that
// many bytes.
struct streampiece {
  text name;
  uint64_t size = 0;
  std::function<void(chunkout&)> write;
};

// Puts the piece's bytes and checks that they are as many as it announced.
void putpiece(const streampiece& piece, chunkout& out);

// Writes the piece as the whole file at path (created anew), or into file.
void writepiece(const streampiece& piece, const text& path);
void writepiece(const streampiece& piece, outfile& file);

// The piece name whose bytes are the file at source, copied in chunks: the
// whole file, or its first length bytes when given. The file is opened here,
// so that a missing, unreadable or short source (length given: "Read beyond
// end of file") fails before anything is written; a source that does not lie
// inside the folder within (when given) once its links are resolved is
// "Invalid filename".
constexpr uint64_t wholefile = UINT64_MAX;
streampiece copiedpiece(const text& name, const text& source, const text& within = text(),
                        uint64_t length = wholefile);

}  // namespace kv
