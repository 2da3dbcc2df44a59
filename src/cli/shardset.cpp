/*
 * Decides whether the shards handed to a merge make up one whole run. Each is compared with the
 * first in the list and entered in a table under its shard number, so a repeat meets a filled slot
 * and a gap stays an empty one. Every failure ends in a thrown refusal, and a normal return means
 * the set is complete.
 */
#include "shardset.h"

#include "platform/errors.h"
#include "runrecord.h"

namespace kv {
namespace {

[[noreturn]] void refuse(const shardof& s, const std::string& why) { throw refusal("«" + s.name + "»: " + why + "."); }

std::string shardname(int32_t shard, int32_t shards) { return std::to_string(shard) + "/" + std::to_string(shards); }

// The first few missing shards are named, the rest counted: a merge of one
// shard of 100,000 would otherwise list them all.
std::string missingshards(const std::vector<const shardof*>& byshard, int32_t shards) {
  constexpr int64_t named = 10;
  std::string missing;
  int64_t absent = 0;
  for (int32_t s = 1; s <= shards; ++s)
    if (!byshard[static_cast<size_t>(s)] && ++absent <= named) {
      if (!missing.empty()) missing += ", ";
      missing += shardname(s, shards);
    }
  // With 14 shards missing, ten are named and this adds the other 4.
  if (absent > named) missing += " и ещё " + std::to_string(absent - named);
  return missing;
}

}  // namespace

// The list must hold at least one shard, and shard numbers must lie in 1 to shards, since they
// index the table directly.
void checkshardset(const std::vector<shardof>& shards, const char* runword, const char* whose) {
  const shardof& head = shards.front();
  // One slot more than there are shards, so that numbers counted from 1 serve as indexes; slot 0
  // stays unused.
  std::vector<const shardof*> byshard(static_cast<size_t>(head.shards) + 1, nullptr);
  for (const shardof& s : shards) {
    if (s.run != head.run)
      refuse(s, std::string("другой ") + runword + ", чем в «" + head.name + "» (" + rundifference(head.run, s.run) +
                    ")");
    // Compared before the lookup below, because the table is sized by the first shard's count.
    if (s.shards != head.shards)
      refuse(s, "доля " + shardname(s.shard, s.shards) + ", а в «" + head.name + "» доли из " +
                    std::to_string(head.shards));
    const shardof*& seen = byshard[static_cast<size_t>(s.shard)];
    if (seen) refuse(s, "доля " + shardname(s.shard, s.shards) + " уже есть в «" + seen->name + "»");
    seen = &s;
  }
  const std::string missing = missingshards(byshard, head.shards);
  if (!missing.empty())
    throw refusal(std::string("Не хватает долей ") + whose + ": " + missing +
                  ". Слияние даёт результат только всего диапазона.");
}

void refusestopped(const shardof& s, int64_t done, int64_t size, const char* what, const std::string& rerun) {
  refuse(s, "доля остановлена после " + std::to_string(done) + " из " + std::to_string(size) + " " + what + "; " +
                rerun);
}

}  // namespace kv
