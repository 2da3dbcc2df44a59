// The JSON document of 'kvrand search --json': what was searched (settings,
// seeds, conditions, ranking), which shard, how far it got, and the hits.
// 'kvrand merge' reads shards' documents and writes the one an unsharded run
// prints, through the same writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/seedsearch.h"
#include "generation/genstate.h"
#include "jsonread.h"

namespace kv {

struct searchdoc {
  // The run as a JSON object: the tool's version, the map type and the digest
  // of its files, the numeric settings (runrecord.h's mapfields), "seeds"
  // (A-B), "where", "rank" (a statistic, "-" before it for lowest first, or
  // "seed"), "top" and "first". Shards of one search have the same bytes.
  std::string run;
  int32_t shard = 1, shards = 1;
  bool complete = true;  // as searchresult::complete
  int64_t searched = 0, matched = 0;
  // One JSON object a hit: its statistics, and "rankvalue", the exact value
  // it was ranked by, when ranked by a statistic.
  std::vector<std::string> hits;
};

// The run object of a search with the settings and map type of g.
std::string searchrun(const genstate& g, const searchsettings& settings);
// The hit objects of a result, ranked by ranking.
std::vector<std::string> searchhits(const searchresult& result, const searchranking& ranking);

// One line, ending in a line feed.
std::string writesearchdoc(const searchdoc& doc);
// A document as writesearchdoc writes it; throws refusal saying what is
// missing or wrong.
searchdoc readsearchdoc(const jsonvalue& doc);

}  // namespace kv
