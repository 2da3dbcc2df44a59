/*
 * Stamps a file by hashing its content in 64 KiB pieces, and checks old stamps by making new ones,
 * rereading files until one differs.
 */
#include "platform/filestamp.h"

#include <fstream>
#include <system_error>

namespace kv {

filestamp stampfile(const std::filesystem::path& host) {
  filestamp s;
  s.host = host;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(host, ec)) return s;
  // Taken before the content, so a write during the read can still show up as a newer time at the
  // next check.
  const auto time = std::filesystem::last_write_time(host, ec);
  if (ec) return s;
  std::ifstream in(host, std::ios::binary);
  if (!in) return s;
  uint64_t hash = 14695981039346656037ull;
  uint64_t size = 0;
  char buffer[1 << 16];
  while (in) {
    in.read(buffer, sizeof buffer);
    const std::streamsize n = in.gcount();
    for (std::streamsize i = 0; i < n; ++i) {
      hash ^= static_cast<uint8_t>(buffer[i]);
      hash *= 1099511628211ull;
    }
    size += static_cast<uint64_t>(n);
  }
  if (in.bad()) return s;
  // Set only after a complete read: every earlier return leaves the defaults, so a file still
  // missing compares equal.
  s.present = true;
  s.size = size;
  s.modified = static_cast<int64_t>(time.time_since_epoch().count());
  s.hash = hash;
  return s;
}

bool stampschanged(const std::vector<filestamp>& stamps) {
  for (const filestamp& s : stamps)
    if (!(stampfile(s.host) == s)) return true;
  return false;
}

}  // namespace kv
