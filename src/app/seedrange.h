// The seeds a batch or a search goes through: a range, optionally one shard of
// it, so that a pack larger than one machine is split by a job runner.
#pragma once

#include <cstdint>
#include <string>

namespace kv {

struct seedrange {
  int64_t first = 0;   // the first seed
  int64_t count = 0;   // seeds first, first + 1, ..., first + count - 1 (as 32-bit seeds)
  int32_t shard = 1;   // this run takes every shards-th seed from the shard-th on
  int32_t shards = 1;

  // Seeds of this shard.
  int64_t size() const;
  // The k-th seed of this shard, k < size().
  int32_t seed(int64_t k) const;
  // Whether seed is one of this shard's.
  bool contains(int64_t seed) const;
};

// "A-B" (both signed 32-bit, A <= B) or "A+N" (N seeds from A, N >= 1, the
// last no more than 2147483647).
// Throws refusal for anything else.
seedrange parseseedrange(const std::string& s);

// The most shards a range is split into.
inline constexpr int32_t maxshards = 1'000'000;

// "I/N" with 1 <= I <= N <= maxshards; throws refusal for anything else.
void parseshard(const std::string& s, seedrange& r);

}  // namespace kv
