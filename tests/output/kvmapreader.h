// The ".kvmap" containers the writer produced, as a tree for the container
// tests: the core's reader (which checks the container whole) with the bytes
// it has no use for, the reserved fields of each entry, the parent links and
// the end of the root directory, read from the entries' places.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/container.h"
#include "output/readkvmap.h"
#include "testsupport.h"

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

// The entry whose namelen byte stands at offset.
inline kvnode rawentry(const std::vector<uint8_t>& b, uint64_t offset) {
  kvnode e;
  const uint8_t n = b.at(offset);
  e.name.assign(b.begin() + static_cast<long>(offset + 1), b.begin() + static_cast<long>(offset + 1 + n));
  e.flags = kvtest::u16at(b, offset + 1 + n);
  e.startblock = kvtest::u32at(b, offset + 3 + n);
  e.fsize = kvtest::u32at(b, offset + 7 + n);
  e.tail.assign(b.begin() + static_cast<long>(offset + 11 + n), b.begin() + static_cast<long>(offset + 19 + n));
  return e;
}

// The entries at depth under the folder whose entries begin at index i.
inline std::vector<kvnode> level(const kv::kvmapfile& c, size_t& i, int depth) {
  std::vector<kvnode> out;
  while (i < c.entries.size() && c.entries[i].depth == depth) {
    const kv::kvmapentry& e = c.entries[i++];
    kvnode node = rawentry(c.bytes, e.offset);
    if (e.folder) {
      // The parent link opens the folder's directory (the core checked it).
      node.children.push_back(rawentry(c.bytes, uint64_t{e.startblock} * kv::blocksize));
      for (kvnode& child : level(c, i, depth + 1)) node.children.push_back(std::move(child));
    } else {
      node.data = kv::entrydata(c, e);
    }
    out.push_back(std::move(node));
  }
  return out;
}

}  // namespace detail

inline kvcontainer readkvmap(const std::vector<uint8_t>& b) {
  const kv::kvmapfile c = kv::parsekvmap(b, "test.kvmap");
  kvcontainer out;
  out.header.assign(b.begin(), b.begin() + kv::blocksize);
  out.rootend = uint64_t{kvtest::u32at(b, 3)} * kv::blocksize;
  for (const kv::kvmapentry& e : c.entries)
    if (e.depth == 0) out.rootend = e.offset + e.name.size() + 19;
  size_t i = 0;
  out.root = detail::level(c, i, 0);
  return out;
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
