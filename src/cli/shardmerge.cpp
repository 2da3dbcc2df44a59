#include "shardmerge.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

#include "app/seedrange.h"
#include "jsonread.h"
#include "platform/errors.h"
#include "searchdoc.h"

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

// The first member in which two run objects differ, as "NAME: A, B".
std::string difference(const std::string& a, const std::string& b) {
  const jsonvalue va = readjson(a), vb = readjson(b);
  for (const auto& [name, value] : va.members) {
    const jsonvalue* other = vb.find(name);
    if (!other) return name + ": " + value.raw + ", нет";
    if (other->raw != value.raw) return name + ": " + value.raw + ", " + other->raw;
  }
  for (const auto& [name, value] : vb.members)
    if (!va.find(name)) return name + ": нет, " + value.raw;
  return "порядок полей";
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

std::string mergesearches(const std::vector<mergeinput>& inputs) {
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
  const searchdoc& head = docs.front();
  std::vector<const mergeinput*> byshard(static_cast<size_t>(head.shards) + 1, nullptr);
  for (size_t i = 0; i < docs.size(); ++i) {
    const searchdoc& d = docs[i];
    if (d.run != head.run)
      refuse(inputs[i], "другой поиск, чем в «" + inputs.front().name + "» (" + difference(head.run, d.run) + ")");
    if (d.shards != head.shards)
      refuse(inputs[i], "доля " + std::to_string(d.shard) + "/" + std::to_string(d.shards) + ", а в «" +
                            inputs.front().name + "» доли из " + std::to_string(head.shards));
    const mergeinput*& seen = byshard[static_cast<size_t>(d.shard)];
    if (seen) refuse(inputs[i], "доля " + std::to_string(d.shard) + "/" + std::to_string(d.shards) + " уже есть в «" + seen->name + "»");
    seen = &inputs[i];
  }
  // The first few missing shards are named, the rest counted: a merge of one
  // shard of 100,000 would otherwise list them all.
  constexpr int64_t named = 10;
  std::string missing;
  int64_t absent = 0;
  for (int32_t s = 1; s <= head.shards; ++s)
    if (!byshard[static_cast<size_t>(s)] && ++absent <= named) {
      if (!missing.empty()) missing += ", ";
      missing += std::to_string(s) + "/" + std::to_string(head.shards);
    }
  if (absent > named) missing += " и ещё " + std::to_string(absent - named);
  if (!missing.empty())
    throw refusal("Не хватает долей поиска: " + missing + ". Слияние даёт результат только всего диапазона.");

  const runinfo run = runof(inputs.front(), head);
  std::vector<hitentry> hits;
  for (size_t i = 0; i < docs.size(); ++i) {
    seedrange shard = run.seeds;
    shard.shard = docs[i].shard;
    shard.shards = docs[i].shards;
    if (docs[i].searched > shard.size())
      refuse(inputs[i], "измерено больше зёрен (" + std::to_string(docs[i].searched) + "), чем в доле");
    for (const std::string& raw : docs[i].hits) {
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
      hits.push_back(std::move(h));
    }
  }

  searchdoc out;
  out.run = head.run;
  const auto stopped = [&](size_t i) {
    seedrange shard = run.seeds;
    shard.shard = docs[i].shard;
    shard.shards = docs[i].shards;
    refuse(inputs[i], "доля остановлена после " + std::to_string(docs[i].searched) + " из " +
                          std::to_string(shard.size()) + " зёрен; запустите её снова");
  };
  if (run.first > 0) {
    std::sort(hits.begin(), hits.end(), [](const hitentry& a, const hitentry& b) { return a.position < b.position; });
    if (static_cast<int64_t>(hits.size()) >= run.first) {
      hits.resize(static_cast<size_t>(run.first));
      // Every shard must have measured its seeds up to the last hit: a
      // stopped one may hold an earlier match it never reached.
      const int64_t last = hits.back().position;
      for (size_t i = 0; i < docs.size(); ++i) {
        const int64_t offset = docs[i].shard - 1;
        const int64_t needed = last < offset ? 0 : (last - offset) / docs[i].shards + 1;
        if (!docs[i].complete && docs[i].searched < needed) stopped(i);
      }
      out.searched = last + 1;
      out.matched = run.first;
    } else {
      for (size_t i = 0; i < docs.size(); ++i) {
        if (!docs[i].complete) stopped(i);
        addcount(out.searched, docs[i].searched, "searched");
        addcount(out.matched, docs[i].matched, "matched");
      }
    }
  } else {
    for (size_t i = 0; i < docs.size(); ++i) {
      if (!docs[i].complete) stopped(i);
      addcount(out.searched, docs[i].searched, "searched");
      addcount(out.matched, docs[i].matched, "matched");
    }
    std::sort(hits.begin(), hits.end(), [&](const hitentry& a, const hitentry& b) {
      if (run.ranked && a.rankvalue != b.rankvalue)
        return run.ascending ? a.rankvalue < b.rankvalue : a.rankvalue > b.rankvalue;
      return a.position < b.position;
    });
    if (static_cast<int64_t>(hits.size()) > run.top) hits.resize(static_cast<size_t>(run.top));
  }
  for (hitentry& h : hits) out.hits.push_back(std::move(h.raw));
  return writesearchdoc(out);
}

namespace {

// One row of a manifest: its bytes as written and its fields (CSV: the
// field texts as they stand, quotes and all; JSON: the member values).
struct manifestrow {
  int64_t seed = 0;
  std::string raw;
  std::vector<std::string> names;  // JSON: the member names
  std::vector<std::string> fields;
  size_t input = 0;
};

struct manifest {
  std::string header;  // CSV: the header line
  std::vector<manifestrow> rows;
};

// CSV records end at a line feed outside quotes.
manifest readcsv(const mergeinput& in) {
  manifest m;
  const std::string& b = in.bytes;
  size_t at = 0;
  bool headline = true;
  while (at < b.size()) {
    manifestrow row;
    std::string field;
    bool quoted = false;
    size_t end = at;
    for (; end < b.size(); ++end) {
      const char c = b[end];
      if (c == '"') quoted = !quoted;
      if (quoted) {
        field += c;
        continue;
      }
      if (c == '\n') break;
      if (c == ',') {
        row.fields.push_back(std::move(field));
        field.clear();
      } else {
        field += c;
      }
    }
    if (quoted) refuse(in, "кавычка не закрыта");
    row.fields.push_back(std::move(field));
    row.raw = b.substr(at, end - at);
    at = end + 1;
    if (headline) {
      m.header = row.raw;
      headline = false;
      if (row.fields.empty() || row.fields.front() != "seed") refuse(in, "первая строка не заголовок с «seed»");
      continue;
    }
    const jsonvalue seed = readof(in, [&] { return readjson(row.fields.front()); });
    if (!seed.whole()) refuse(in, "«" + row.fields.front() + "» не зерно");
    row.seed = *seed.whole();
    m.rows.push_back(std::move(row));
  }
  if (headline) refuse(in, "пустой файл");
  return m;
}

manifest readjsonmanifest(const mergeinput& in) {
  const jsonvalue doc = readof(in, [&] { return readjson(in.bytes); });
  if (doc.type != jsonvalue::array) refuse(in, "не список JSON");
  manifest m;
  for (const jsonvalue& item : doc.items) {
    if (item.type != jsonvalue::object) refuse(in, "в списке не объект");
    manifestrow row;
    row.raw = item.raw;
    for (const auto& [name, value] : item.members) {
      row.names.push_back(name);
      row.fields.push_back(value.raw);
    }
    const jsonvalue* seed = item.find("seed");
    if (!seed || !seed->whole()) refuse(in, "строка без зерна «seed»");
    row.seed = *seed->whole();
    m.rows.push_back(std::move(row));
  }
  return m;
}

}  // namespace

std::string mergemanifests(const std::vector<mergeinput>& inputs, mergekind kind) {
  const bool json = kind == mergekind::jsonmanifest;
  std::vector<manifest> all;
  for (const mergeinput& in : inputs) all.push_back(json ? readjsonmanifest(in) : readcsv(in));
  // The columns: the header line, or the member names of the first row.
  std::vector<std::string> names;
  for (const manifest& m : all)
    if (json && !m.rows.empty()) {
      names = m.rows.front().names;
      break;
    }
  std::map<int64_t, manifestrow> rows;
  for (size_t i = 0; i < all.size(); ++i) {
    if (!json && all[i].header != all.front().header)
      refuse(inputs[i], "другие столбцы, чем в «" + inputs.front().name + "»");
    for (manifestrow& row : all[i].rows) {
      if (json && row.names != names) refuse(inputs[i], "у зерна " + std::to_string(row.seed) + " другие поля");
      row.input = i;
      if (!json && row.fields.size() != static_cast<size_t>(std::count(all[i].header.begin(), all[i].header.end(), ',') + 1))
        refuse(inputs[i], "у зерна " + std::to_string(row.seed) + " не столько полей, сколько столбцов");
      const auto [at, fresh] = rows.try_emplace(row.seed, row);
      if (fresh || at->second.raw == row.raw) continue;
      // The same map, written by one run and kept by another: the rows differ
      // in the status alone.
      manifestrow& kept = at->second;
      bool samemap = kept.fields.size() == row.fields.size();
      size_t status = 0;
      for (size_t f = 0; samemap && f < row.fields.size(); ++f) {
        if (kept.fields[f] == row.fields[f]) continue;
        const auto word = [&](const std::string& s) { return json ? readjson(s).text : s; };
        const bool statusfield = (word(kept.fields[f]) == "wrote" || word(kept.fields[f]) == "kept") &&
                                 (word(row.fields[f]) == "wrote" || word(row.fields[f]) == "kept");
        if (!statusfield || status != 0) samemap = false;
        status = f + 1;
      }
      if (!samemap)
        refuse(inputs[i], "строка зерна " + std::to_string(row.seed) + " не та, что в «" + inputs[kept.input].name + "»");
      if ((json ? readjson(row.fields[status - 1]).text : row.fields[status - 1]) == "wrote") kept = row;
    }
  }
  std::string out;
  if (json) {
    out = "[\n";
    bool first = true;
    for (const auto& [seed, row] : rows) {
      out += first ? "  " : ",\n  ";
      out += row.raw;
      first = false;
    }
    out += first ? "]\n" : "\n]\n";
  } else {
    out = all.front().header + "\n";
    for (const auto& [seed, row] : rows) out += row.raw + "\n";
  }
  return out;
}

}  // namespace kv
