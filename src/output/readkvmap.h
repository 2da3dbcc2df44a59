// Reading a ".kvmap" container back: its directory tree, the bytes of each
// file, and extraction into a folder. A container is checked whole before any
// of it is used: a damaged or hostile one (a header that is not a container's,
// a directory or file beyond the end of the file, folders that loop, files
// that overlap, names that are not plain file names) is refused with a
// refusal naming the file and the fault.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.h"

namespace kv {

// The largest container read: far above any map, small enough to hold in memory.
constexpr uint64_t maxcontainerbytes = uint64_t{1} << 30;

// One entry of a container, in directory order (a folder's entries follow it).
struct kvmapentry {
  text path;            // names from the root joined by backslashes, as stored (lower case)
  text name;            // the entry's own name
  int depth = 0;        // 0 for entries of the root directory
  uint16_t flags = 0;
  uint32_t startblock = 0;
  uint32_t size = 0;    // bytes of a file; 0 for a folder
  bool folder = false;
  uint64_t offset = 0;  // where the entry stands in the container (namelen + 19 bytes)
};

struct kvmapfile {
  std::vector<uint8_t> bytes;        // the whole container
  std::vector<kvmapentry> entries;   // depth first, parent links left out
  uint32_t rootcount = 0;            // entries of the root directory
  uint32_t headerrootfield = 0;      // header offset 7: rootcount div 16 + 1 when written here
};

// Parses a container held in memory; source names it in errors (UTF-8).
kvmapfile parsekvmap(std::vector<uint8_t> bytes, const std::string& source);

// Reads and parses the container at a host path.
kvmapfile readkvmap(const std::filesystem::path& path);

// The bytes of a file entry.
std::vector<uint8_t> entrydata(const kvmapfile& c, const kvmapentry& e);

// The entry at path (backslashes, ASCII case ignored), or nullptr.
const kvmapentry* findentry(const kvmapfile& c, const text& path);

// Writes every file and folder of the container below folder (made if
// missing; its parent must exist). Nothing is written outside folder: names
// were checked when the container was parsed, and a folder inside it that is
// a symbolic link is refused. Each file is written to a temporary and renamed.
// Every name is checked first: one the file system cannot take (too long, in
// UTF-8 bytes) throws ioerror naming it, and nothing is written. Returns the host paths written, in directory order.
std::vector<std::filesystem::path> extractkvmap(const kvmapfile& c,
                                                const std::filesystem::path& folder);

}  // namespace kv
