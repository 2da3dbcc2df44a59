// A reader of ".kvmap" containers written from the container format alone,
// to check what the writer produced.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace outtest {

struct kvnode {
  std::string name;
  uint16_t flags = 0;
  uint32_t startblock = 0;
  uint32_t fsize = 0;
  std::vector<uint8_t> tail;      // the five reserved bytes, the reserved word and the end byte
  std::vector<uint8_t> data;      // a file's bytes
  std::vector<kvnode> children;   // a folder's entries, its parent link first
};

struct kvcontainer {
  std::vector<uint8_t> header;  // block 0
  std::vector<kvnode> root;
  uint64_t rootend = 0;         // the byte behind the last root entry
};

namespace detail {

inline uint32_t le(const std::vector<uint8_t>& b, uint64_t at, int n) {
  if (at + n > b.size()) throw std::runtime_error("container ends inside a field");
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

// The entries of the directory beginning at block `block`. A directory ends at
// a zero name length, or at the block boundary where its first content begins.
inline std::vector<kvnode> readdir(const std::vector<uint8_t>& b, uint32_t block, uint64_t* end,
                                   int depth) {
  if (depth > 64) throw std::runtime_error("folders nested too deep");
  std::vector<kvnode> out;
  uint64_t pos = uint64_t{block} * 512;
  uint64_t firstcontent = UINT64_MAX;
  while (pos < b.size()) {
    if (pos % 512 == 0 && pos / 512 == firstcontent) break;
    const uint8_t n = b[pos];
    if (n == 0) break;
    kvnode e;
    if (pos + 1 + n > b.size()) throw std::runtime_error("name beyond the end");
    e.name.assign(b.begin() + static_cast<long>(pos + 1), b.begin() + static_cast<long>(pos + 1 + n));
    e.flags = static_cast<uint16_t>(le(b, pos + 1 + n, 2));
    e.startblock = le(b, pos + 3 + n, 4);
    e.fsize = le(b, pos + 7 + n, 4);
    for (int i = 0; i < 8; ++i) e.tail.push_back(static_cast<uint8_t>(le(b, pos + 11 + n + i, 1)));
    pos += n + 19;
    if (!(e.flags & 0x0800)) firstcontent = std::min<uint64_t>(firstcontent, e.startblock);
    out.push_back(std::move(e));
  }
  if (end) *end = pos;
  for (kvnode& e : out) {
    if (e.flags & 0x0800) continue;
    if (e.flags & 0x1000) {
      e.children = readdir(b, e.startblock, nullptr, depth + 1);
    } else {
      const uint64_t at = uint64_t{e.startblock} * 512;
      if (at + e.fsize > b.size()) throw std::runtime_error("file data beyond the end");
      e.data.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + e.fsize));
    }
  }
  return out;
}

}  // namespace detail

inline kvcontainer readkvmap(const std::vector<uint8_t>& b) {
  if (b.size() < 1024 || b.size() % 512 != 0) throw std::runtime_error("not whole blocks");
  kvcontainer c;
  c.header.assign(b.begin(), b.begin() + 512);
  c.root = detail::readdir(b, detail::le(b, 3, 4), &c.rootend, 0);
  return c;
}

inline const kvnode* find(const std::vector<kvnode>& entries, const std::string& name) {
  for (const kvnode& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

inline std::vector<std::string> names(const std::vector<kvnode>& entries) {
  std::vector<std::string> out;
  for (const kvnode& e : entries) out.push_back(e.name);
  return out;
}

}  // namespace outtest
