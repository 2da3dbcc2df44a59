// The shards given to one merge: all of one run, each once, none missing.
// Search results and pack manifests are checked alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct shardof {
  std::string name;  // the file, as the user gave it
  std::string run;   // the run object, the same bytes for every shard of one run
  int32_t shard = 1, shards = 1;
};

// Throws refusal naming the file at fault: a run other than the first file's
// ("другой " + runword + ", чем в «FIRST» (FIELD: A, B)"), another number of
// shards, a shard given twice, or (naming the first few) shards missing.
// whose: "поиска" or "пакета", in the refusal of missing shards.
void checkshardset(const std::vector<shardof>& shards, const char* runword, const char* whose);

// Refuses the shard s of a run over seeds, stopped after done of its items
// (what: "зёрен" or "карт"), saying how to finish it.
[[noreturn]] void refusestopped(const shardof& s, int64_t done, int64_t size, const char* what,
                                const std::string& rerun);

}  // namespace kv
