// What a file was like when it was read: enough to notice later that it has
// changed since, so that what was read from it is read again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kv {

struct filestamp {
  std::filesystem::path host;
  bool present = false;   // a regular file that could be read whole
  uint64_t size = 0;
  int64_t modified = 0;   // the file system's modification time, in its own ticks
  uint64_t hash = 0;      // of the whole content (FNV-1a, 64 bits)

  bool operator==(const filestamp&) const = default;
};

// The stamp of the file at host now; a missing or unreadable file gives a
// stamp with present false.
filestamp stampfile(const std::filesystem::path& host);

// Whether any of the files differs from its stamp now.
bool stampschanged(const std::vector<filestamp>& stamps);

}  // namespace kv
