/*
 * Converts search results to their JSON document and back. searchrun and searchhits render the
 * settings and the hits as JSON text, writesearchdoc puts these texts into the document unchanged,
 * and readsearchdoc takes them out again as raw text. Because nothing is reformatted on the way,
 * run descriptions can be compared as strings and hits can be copied from one document to another.
 */
#include "searchdoc.h"

#include <charconv>

#include "runrecord.h"
#include "platform/errors.h"
#include "statsformat.h"

namespace kv {
namespace {

std::string exact(double v) {
  char number[32];
  const auto end = std::to_chars(number, number + sizeof number, v).ptr;
  return {number, end};
}

int64_t wholemember(const jsonvalue& doc, const char* name) {
  const jsonvalue* v = doc.find(name);
  const std::optional<int64_t> n = v ? v->whole() : std::nullopt;
  if (!n || *n < 0) throw refusal(std::string("нет целого «") + name + "» не меньше 0");
  return *n;
}

}  // namespace

// The shard and the number of jobs are not added from settings: shards must give equal text. The
// seed range is inclusive, so first 100 and count 50 give "100-149".
std::string searchrun(const genstate& g, const searchsettings& settings) {
  jsonfields fields = mapfields(g);
  fields.emplace_back("big", std::to_string(settings.figures.big));
  fields.emplace_back("parts", std::to_string(settings.figures.parts));
  const int64_t last = settings.seeds.first + settings.seeds.count - 1;
  fields.emplace_back("seeds", jsonstring(std::to_string(settings.seeds.first) + "-" + std::to_string(last)));
  fields.emplace_back("where", jsonstring(wheretext(settings.where)));
  const searchranking rank = rankingof(settings);
  std::string rankname = "seed";
  // No key leaves "seed"; a statistic gives its name, with "-" in front for lowest first. The
  // shard merge reads the order back from this text.
  if (rank.key) {
    rankname = rank.ascending ? "-" : "";
    rankname += statname(*rank.key);
  }
  fields.emplace_back("rank", jsonstring(rankname));
  fields.emplace_back("top", std::to_string(settings.top));
  fields.emplace_back("first", std::to_string(settings.first));
  return statjson(fields);
}

std::vector<std::string> searchhits(const searchresult& result, const searchranking& ranking) {
  std::vector<std::string> hits;
  for (const searchhit& h : result.hits) {
    std::vector<std::pair<std::string, std::string>> extra;
    if (ranking.key) extra.emplace_back("rankvalue", exact(statvalue(h.stats, *ranking.key)));
    hits.push_back(statjson(statfields(h.seed, h.stats), extra));
  }
  return hits;
}

std::string writesearchdoc(const searchdoc& doc) {
  std::string hits = "[";
  for (const std::string& h : doc.hits) {
    // A size above 1 means that something already follows the opening bracket.
    if (hits.size() > 1) hits += ',';
    hits += h;
  }
  hits += "]";
  return statjson({{"searched", std::to_string(doc.searched)}, {"matched", std::to_string(doc.matched)}},
                  {{"complete", doc.complete ? "true" : "false"},
                   {"shard", jsonstring(std::to_string(doc.shard) + "/" + std::to_string(doc.shards))},
                   {"run", doc.run},
                   {"hits", hits}}) +
         "\n";
}

searchdoc readsearchdoc(const jsonvalue& v) {
  if (v.type != jsonvalue::object) throw refusal("не объект JSON");
  searchdoc doc;
  const jsonvalue* run = v.find("run");
  if (!run || run->type != jsonvalue::object)
    throw refusal("нет описания поиска «run»: выведено не 'kvrand search --json' этой версии");
  doc.run = run->raw;
  doc.searched = wholemember(v, "searched");
  doc.matched = wholemember(v, "matched");
  const jsonvalue* complete = v.find("complete");
  if (!complete || complete->type != jsonvalue::boolean) throw refusal("нет «complete»");
  doc.complete = complete->raw == "true";
  const jsonvalue* shard = v.find("shard");
  if (!shard || shard->type != jsonvalue::string) throw refusal("нет доли «shard»");
  seedrange r;
  parseshard(shard->text, r);
  doc.shard = r.shard;
  doc.shards = r.shards;
  const jsonvalue* hits = v.find("hits");
  if (!hits || hits->type != jsonvalue::array) throw refusal("нет списка «hits»");
  for (const jsonvalue& h : hits->items) {
    if (h.type != jsonvalue::object) throw refusal("в «hits» не объект");
    doc.hits.push_back(h.raw);
  }
  return doc;
}

}  // namespace kv
