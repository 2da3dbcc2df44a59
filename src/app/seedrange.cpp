/*
 * Parses seed ranges and shards from command-line text and maps positions in a shard to seeds.
 * Shards are interleaved, so size, seed and contains must agree on the same stride and starting
 * offset.
 */
#include "app/seedrange.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "platform/errors.h"

namespace kv {
namespace {

bool wholenumber(const std::string& s, int64_t& out) {
  // from_chars accepts no leading plus, so one is stepped over; a lone "+" stays and fails to
  // parse.
  const char* first = s.data() + (s.size() > 1 && s[0] == '+' ? 1 : 0);
  const char* last = s.data() + s.size();
  auto [end, ec] = std::from_chars(first, last, out);
  return first != last && ec == std::errc() && end == last;
}

}  // namespace

int64_t seedrange::size() const {
  if (count <= 0 || shards < 1 || shard < 1 || shard > shards || shard > count) return 0;
  // For count 10 and shard 2 of 3, (10 - 2) / 3 + 1 = 3 seeds, at offsets 1, 4 and 7.
  return (count - shard) / shards + 1;
}

int32_t seedrange::seed(int64_t k) const {
  const int64_t value = first + (shard - 1) + k * shards;
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

bool seedrange::contains(int64_t seed) const {
  // With first 100 and shard 2 of 3, seed 104 gives offset 3, a multiple of 3, so it is position
  // 1.
  const int64_t offset = seed - first - (shard - 1);
  return offset >= 0 && offset % shards == 0 && offset / shards < size();
}

seedrange parseseedrange(const std::string& s) {
  seedrange r;
  // The search starts at 1 so that a leading sign is not taken for the separator: "-5-10" splits
  // into -5 and 10, which makes 16 seeds.
  const size_t dash = s.find('-', 1);
  const size_t plus = s.find('+', 1);
  int64_t a = 0, b = 0;
  const auto in32 = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  if (dash != std::string::npos && wholenumber(s.substr(0, dash), a) &&
      wholenumber(s.substr(dash + 1), b) && in32(a) && in32(b) && a <= b) {
    r.first = a;
    r.count = b - a + 1;
    return r;
  }
  // The cap of 2^32 on b keeps a + b - 1 well inside 64 bits.
  if (plus != std::string::npos && wholenumber(s.substr(0, plus), a) &&
      wholenumber(s.substr(plus + 1), b) && in32(a) && b >= 1 && b <= (int64_t{1} << 32)) {
    // Seeds are signed 32-bit: a range past the largest would wrap to the
    // most negative ones, seeds nobody asked for.
    if (a + b - 1 > INT32_MAX)
      throw refusal("--seeds " + s + " goes past the largest seed, 2147483647: its last seed would be " +
                    std::to_string(a + b - 1) + ".");
    r.first = a;
    r.count = b;
    return r;
  }
  throw refusal("--seeds " + s + " is not a range: expected A-B (A not above B) or A+N.");
}

void parseshard(const std::string& s, seedrange& r) {
  const size_t slash = s.find('/');
  int64_t i = 0, n = 0;
  if (slash == std::string::npos || !wholenumber(s.substr(0, slash), i) ||
      !wholenumber(s.substr(slash + 1), n) || n < 1 || n > maxshards || i < 1 || i > n)
    throw refusal("--shard " + s + " is not a shard: expected I/N with 1 <= I <= N <= " + std::to_string(maxshards) +
                  ".");
  // r is changed only after both numbers pass, so a refusal leaves it as it was.
  r.shard = static_cast<int32_t>(i);
  r.shards = static_cast<int32_t>(n);
}

}  // namespace kv
