#include "shardmerge.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

#include "app/seedrange.h"
#include "jsonread.h"
#include "platform/errors.h"
#include "searchdoc.h"
#include "shardset.h"

namespace kv {
namespace {

[[noreturn]] void refuse(const mergeinput& in, const std::string& why) {
  throw refusal("«" + in.name + "»: " + why + ".");
}

// Reads a document, naming the file in what it refuses.
template <class Read>
auto readof(const mergeinput& in, Read read) {
  try {
    return read();
  } catch (const refusal& e) {
    std::string why = e.what();
    if (!why.empty() && why.back() == '.') why.pop_back();
    refuse(in, why);
  }
}

// The first name an object of v (or of its values, at any depth) holds twice.
const std::string* twicenamed(const jsonvalue& v) {
  for (size_t i = 0; i < v.members.size(); ++i) {
    for (size_t j = 0; j < i; ++j)
      if (v.members[j].first == v.members[i].first) return &v.members[i].first;
    if (const std::string* inner = twicenamed(v.members[i].second)) return inner;
  }
  for (const jsonvalue& item : v.items)
    if (const std::string* inner = twicenamed(item)) return inner;
  return nullptr;
}

// A sum of shards' counts, refused rather than wrapped.
void addcount(int64_t& sum, int64_t more, const char* name) {
  if (__builtin_add_overflow(sum, more, &sum))
    throw refusal(std::string("Сумма «") + name + "» долей больше " + std::to_string(INT64_MAX) + ".");
}

struct hitentry {
  int64_t position = 0;  // in the whole range
  double rankvalue = 0;
  std::string raw;
};

struct runinfo {
  seedrange seeds;
  int64_t top = 0, first = 0;
  bool ranked = false, ascending = false;
};

runinfo runof(const mergeinput& in, const searchdoc& doc) {
  return readof(in, [&] {
    const jsonvalue run = readjson(doc.run);
    runinfo r;
    const jsonvalue* seeds = run.find("seeds");
    if (!seeds || seeds->type != jsonvalue::string) throw refusal("нет диапазона «seeds»");
    r.seeds = parseseedrange(seeds->text);
    const jsonvalue* top = run.find("top");
    const jsonvalue* first = run.find("first");
    const jsonvalue* rank = run.find("rank");
    if (!top || !top->whole() || !first || !first->whole() || !rank || rank->type != jsonvalue::string)
      throw refusal("нет «top», «first» или «rank»");
    r.top = *top->whole();
    r.first = *first->whole();
    r.ranked = r.first == 0 && rank->text != "seed";
    r.ascending = !rank->text.empty() && rank->text[0] == '-';
    return r;
  });
}

}  // namespace

mergekind kindof(const mergeinput& in) {
  const size_t at = in.bytes.find_first_not_of(" \t\r\n");
  if (at != std::string::npos && in.bytes[at] == '{') return mergekind::search;
  if (at != std::string::npos && in.bytes[at] == '[') return mergekind::jsonmanifest;
  return mergekind::csvmanifest;
}

namespace {

// Each document, read and checked on its own.
std::vector<searchdoc> readdocs(const std::vector<mergeinput>& inputs) {
  std::vector<searchdoc> docs;
  for (const mergeinput& in : inputs)
    docs.push_back(readof(in, [&] {
      const jsonvalue doc = readjson(in.bytes);
      // Which of two values counts is anyone's guess: neither is taken.
      if (const std::string* name = twicenamed(doc)) throw refusal("поле «" + *name + "» дважды");
      searchdoc d = readsearchdoc(doc);
      if (d.matched > d.searched)
        throw refusal("подошло больше зёрен (" + std::to_string(d.matched) + "), чем измерено (" +
                      std::to_string(d.searched) + ")");
      return d;
    }));
  return docs;
}

// The seeds of the shard a document is of.
seedrange shardrange(const runinfo& run, const searchdoc& doc) {
  seedrange shard = run.seeds;
  shard.shard = doc.shard;
  shard.shards = doc.shards;
  return shard;
}

struct searchshards {
  const std::vector<mergeinput>& inputs;
  const std::vector<searchdoc>& docs;
  runinfo run;

  [[noreturn]] void stopped(size_t i) const {
    refusestopped({inputs[i].name, docs[i].run, docs[i].shard, docs[i].shards}, docs[i].searched,
                  shardrange(run, docs[i]).size(), "зёрен", "запустите её снова");
  }

  // Every hit, checked to be of its shard, with its place in the whole range.
  std::vector<hitentry> hits() const {
    std::vector<hitentry> all;
    for (size_t i = 0; i < docs.size(); ++i) {
      const seedrange shard = shardrange(run, docs[i]);
      if (docs[i].searched > shard.size())
        refuse(inputs[i], "измерено больше зёрен (" + std::to_string(docs[i].searched) + "), чем в доле");
      for (const std::string& raw : docs[i].hits) all.push_back(hit(i, shard, raw));
    }
    return all;
  }

  hitentry hit(size_t i, const seedrange& shard, const std::string& raw) const {
    hitentry h;
    h.raw = raw;
    const jsonvalue v = readof(inputs[i], [&] { return readjson(raw); });
    const jsonvalue* seed = v.find("seed");
    const std::optional<int64_t> s = seed ? seed->whole() : std::nullopt;
    h.position = s ? *s - run.seeds.first : -1;
    if (!s || h.position < 0 || h.position >= run.seeds.count || h.position % shard.shards != shard.shard - 1)
      refuse(inputs[i], "находка " + (seed ? seed->raw : std::string("без зерна")) + " не из этой доли");
    if (run.ranked) {
      const jsonvalue* value = v.find("rankvalue");
      const std::optional<double> d = value ? value->real() : std::nullopt;
      if (!d) refuse(inputs[i], "у находки " + seed->raw + " нет «rankvalue»");
      h.rankvalue = *d;
    }
    return h;
  }

  // The sums of every shard, each of which must have run to its end.
  void sumcomplete(searchdoc& out) const {
    for (size_t i = 0; i < docs.size(); ++i) {
      if (!docs[i].complete) stopped(i);
      addcount(out.searched, docs[i].searched, "searched");
      addcount(out.matched, docs[i].matched, "matched");
    }
  }

  // --first K: the first K hits in seed order, known once every shard
  // measured its seeds up to the last of them (a stopped one may hold an
  // earlier match it never reached).
  void takefirst(std::vector<hitentry>& hits, searchdoc& out) const {
    std::sort(hits.begin(), hits.end(), [](const hitentry& a, const hitentry& b) { return a.position < b.position; });
    if (static_cast<int64_t>(hits.size()) < run.first) return sumcomplete(out);
    hits.resize(static_cast<size_t>(run.first));
    const int64_t last = hits.back().position;
    for (size_t i = 0; i < docs.size(); ++i) {
      const int64_t offset = docs[i].shard - 1;
      const int64_t needed = last < offset ? 0 : (last - offset) / docs[i].shards + 1;
      if (!docs[i].complete && docs[i].searched < needed) stopped(i);
    }
    out.searched = last + 1;
    out.matched = run.first;
  }

  // --top K: the best K of all shards' best K.
  void taketop(std::vector<hitentry>& hits, searchdoc& out) const {
    sumcomplete(out);
    std::sort(hits.begin(), hits.end(), [&](const hitentry& a, const hitentry& b) {
      if (run.ranked && a.rankvalue != b.rankvalue)
        return run.ascending ? a.rankvalue < b.rankvalue : a.rankvalue > b.rankvalue;
      return a.position < b.position;
    });
    if (static_cast<int64_t>(hits.size()) > run.top) hits.resize(static_cast<size_t>(run.top));
  }
};

}  // namespace

std::string mergesearches(const std::vector<mergeinput>& inputs) {
  const std::vector<searchdoc> docs = readdocs(inputs);
  std::vector<shardof> shards;
  for (size_t i = 0; i < docs.size(); ++i) shards.push_back({inputs[i].name, docs[i].run, docs[i].shard, docs[i].shards});
  checkshardset(shards, "поиск", "поиска");
  const searchshards set{inputs, docs, runof(inputs.front(), docs.front())};
  std::vector<hitentry> hits = set.hits();
  searchdoc out;
  out.run = docs.front().run;
  if (set.run.first > 0)
    set.takefirst(hits, out);
  else
    set.taketop(hits, out);
  for (hitentry& h : hits) out.hits.push_back(std::move(h.raw));
  return writesearchdoc(out);
}

}  // namespace kv
