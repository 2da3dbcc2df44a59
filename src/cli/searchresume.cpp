/*
 * Lets a stopped search go on from its saved document. stoppedsearch loads the document and
 * refuses one of another run or shard, remainingseeds cuts the measured seeds off the range, and
 * continuedsearch joins the old hits with the new ones and ranks them again.
 */
#include "searchresume.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/hostfiles.h"
#include "runrecord.h"

namespace kv {
namespace {

// A document holds the best hits only.
constexpr uint64_t largestdocument = uint64_t{1} << 30;

struct rankedhit {
  int64_t seed = 0;
  double value = 0;
  std::string raw;
};

// A hit ranked by seed has no rankvalue; its value then stays 0, and the sort does not look at it.
rankedhit rankedof(const std::string& raw) {
  const jsonvalue v = readjson(raw);
  rankedhit h;
  h.raw = raw;
  const jsonvalue* seed = v.find("seed");
  const jsonvalue* value = v.find("rankvalue");
  if (seed && seed->whole()) h.seed = *seed->whole();
  if (value && value->real()) h.value = *value->real();
  return h;
}

}  // namespace

std::optional<searchdoc> stoppedsearch(const std::filesystem::path& file, const searchdoc& run) {
  if (!hostfileexists(file)) return std::nullopt;
  const std::vector<uint8_t> bytes = readhostfile(file, largestdocument);
  searchdoc before;
  try {
    before = readsearchdoc(readjson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  } catch (const refusal& e) {
    throw refusal("«" + file.string() + "»: " + e.what() + " --resume takes up only what 'kvrand search --json -o' wrote.");
  }
  if (before.run != run.run)
    throw refusal("«" + file.string() + "»: другой поиск (" + rundifference(before.run, run.run) +
                  "); --resume продолжает только тот же поиск.");
  if (before.shard != run.shard || before.shards != run.shards)
    throw refusal("«" + file.string() + "»: доля " + std::to_string(before.shard) + "/" +
                  std::to_string(before.shards) + ", а продолжить просят " + std::to_string(run.shard) + "/" +
                  std::to_string(run.shards) + ".");
  return before;
}

seedrange remainingseeds(const seedrange& shard, int64_t searched) {
  seedrange rest = shard;
  // A shard takes one seed in every shards, so whole rounds are skipped and its place in the round
  // stays the same. With first 100, count 10 and shard 1/3, two measured seeds (100, 103) skip 6:
  // first 106, count 4, leaving 106 and 109.
  const int64_t skipped = std::min(searched, shard.size()) * shard.shards;
  rest.first += skipped;
  rest.count -= skipped;
  return rest;
}

// settings must hold the whole range, not the remaining one. complete comes from rest, the later
// part.
searchdoc continuedsearch(const searchdoc& before, const searchdoc& rest, const searchsettings& settings) {
  searchdoc out = rest;
  out.searched = before.searched + rest.searched;
  out.matched = before.matched + rest.matched;
  std::vector<rankedhit> hits;
  for (const std::string& raw : before.hits) hits.push_back(rankedof(raw));
  for (const std::string& raw : rest.hits) hits.push_back(rankedof(raw));
  const searchranking rank = settings.first > 0 ? searchranking{} : rankingof(settings);
  std::stable_sort(hits.begin(), hits.end(), [&](const rankedhit& a, const rankedhit& b) {
    if (rank.key && a.value != b.value) return rank.ascending ? a.value < b.value : a.value > b.value;
    return a.seed < b.seed;
  });
  const int64_t keep = settings.first > 0 ? settings.first : settings.top;
  // The resumed part looks for K matches of its own, so with K 5, 3 old hits and 5 new ones make
  // 8, and the summed counts reach too far. They are counted again up to the Kth hit: with first
  // 100 and shard 2/3, a Kth seed of 107 gives (107-100-1)/3+1 = 3 seeds: 101, 104, 107.
  if (static_cast<int64_t>(hits.size()) >= keep && settings.first > 0) {
    // The first K are known: the figures as one run gives them.
    const seedrange& s = settings.seeds;
    out.searched = (hits[static_cast<size_t>(keep - 1)].seed - s.first - (s.shard - 1)) / s.shards + 1;
    out.matched = keep;
    out.complete = true;
  }
  // Each part holds its own best K, so the best K overall are among them.
  if (static_cast<int64_t>(hits.size()) > keep) hits.resize(static_cast<size_t>(keep));
  out.hits.clear();
  for (rankedhit& h : hits) out.hits.push_back(std::move(h.raw));
  return out;
}

}  // namespace kv
