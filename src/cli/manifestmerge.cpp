#include "manifestmerge.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/seedrange.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/hostfiles.h"
#include "shardset.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// A record is one short line.
constexpr uint64_t largestrecord = 1 << 16;
// Rows held at once, over all shards.
constexpr int64_t blockrows = 1 << 16;
constexpr size_t chunk = 1 << 16;

[[noreturn]] void refuse(const std::string& name, const std::string& why) {
  throw refusal("«" + name + "»: " + why + ".");
}

struct shardstream {
  std::string name;  // as the user gave it
  packrecord record;
  seedrange seeds;     // of this shard
  uint64_t offset = 0; // where the next line starts
  int64_t taken = 0;   // rows read so far
};

packrecord readrecord(const std::string& name) {
  const fs::path path = recordpath(fs::path(name));
  if (!hostfileexists(path))
    refuse(name, "рядом нет записи о прогоне «" + path.string() +
                     "» (её пишет 'kvrand batch --manifest FILE' этой версии; перенесите её вместе со списком)");
  const std::vector<uint8_t> bytes = readhostfile(path, largestrecord);
  try {
    return readpackrecord(readjson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  } catch (const refusal& e) {
    std::string why = e.what();
    if (!why.empty() && why.back() == '.') why.pop_back();
    refuse(path.string(), why);
  }
}

// Up to count whole lines from s's place on, each without its line feed; a
// last line without one is refused as a shard cut short.
std::vector<std::string> readlines(shardstream& s, int64_t count) {
  std::vector<std::string> lines;
  infile in{fs::path(s.name)};
  in.seek(std::min(s.offset, in.size()));
  std::string pending;
  std::vector<char> buffer(chunk);
  while (static_cast<int64_t>(lines.size()) < count && !in.eof()) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk, in.size() - in.pos()));
    in.read(buffer.data(), n);
    size_t at = 0;
    for (size_t end; static_cast<int64_t>(lines.size()) < count &&
                     (end = std::string_view(buffer.data(), n).find('\n', at)) != std::string_view::npos;
         at = end + 1) {
      pending.append(buffer.data() + at, end - at);
      s.offset += pending.size() + 1;
      lines.push_back(std::move(pending));
      pending.clear();
    }
    if (static_cast<int64_t>(lines.size()) < count) pending.append(buffer.data() + at, n - at);
  }
  if (!pending.empty()) refuse(s.name, "последняя строка без конца строки: доля оборвана, запустите её снова");
  return lines;
}

// The shards' records, checked to make one whole pack, every shard complete.
std::vector<shardstream> openstreams(const std::vector<std::string>& files) {
  std::vector<shardstream> streams;
  std::vector<shardof> shards;
  for (const std::string& f : files) {
    shardstream s{f, readrecord(f), {}, 0, 0};
    shards.push_back({f, s.record.run, s.record.shard, s.record.shards});
    streams.push_back(std::move(s));
  }
  checkshardset(shards, "пакет", "пакета");
  const jsonvalue run = readjson(streams.front().record.run);
  const jsonvalue* seeds = run.find("seeds");
  if (!seeds || seeds->type != jsonvalue::string) refuse(files.front() + ".run", "нет диапазона «seeds»");
  const seedrange whole = parseseedrange(seeds->text);
  for (size_t i = 0; i < streams.size(); ++i) {
    shardstream& s = streams[i];
    s.seeds = whole;
    s.seeds.shard = s.record.shard;
    s.seeds.shards = s.record.shards;
    if (!s.record.complete)
      refusestopped(shards[i], s.record.rows, s.seeds.size(), "карт",
                    "запустите её снова: сделанные ею карты останутся как есть (kept), а с --force будут записаны "
                    "заново теми же байтами, и список совпадёт со списком одного прогона");
    if (s.record.rows != s.seeds.size())
      refuse(s.name, "в записи о прогоне " + std::to_string(s.record.rows) + " строк, а в доле " +
                         std::to_string(s.seeds.size()) + " карт");
  }
  return streams;
}

// The commas of a CSV line outside quotes: its fields less one.
size_t csvcommas(const std::string& line) {
  size_t commas = 0;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) ++commas;
  }
  return commas;
}

struct manifestshape {
  bool json = false;
  std::string head;  // the CSV header line, or "["

  // Reads and checks every stream's first line; leaves each after it.
  void readheads(std::vector<shardstream>& streams) {
    for (shardstream& s : streams) {
      s.offset = 0;
      const std::vector<std::string> first = readlines(s, 1);
      const std::string line = first.empty() ? std::string() : first.front();
      if (json ? line != "[" : !line.starts_with("seed")) refuse(s.name, json ? "не список JSON пакета" : "первая строка не заголовок с «seed»");
      if (&s == &streams.front()) head = line;
      if (line != head) refuse(s.name, "другие столбцы, чем в «" + streams.front().name + "»");
    }
  }

  // A row as it goes into the merged manifest, checked to be the next of its shard.
  std::string row(shardstream& s, std::string line) const {
    const bool last = s.taken + 1 == s.record.rows;
    std::string seedtext;
    if (json) {
      if (!line.starts_with("  {") || line.ends_with(",") == last) refuse(s.name, "строка " + std::to_string(s.taken + 2) + " не строка списка");
      if (!last) line.pop_back();
      const jsonvalue v = readjson(line);
      const jsonvalue* seed = v.find("seed");
      seedtext = seed ? seed->raw : std::string();
    } else {
      if (csvcommas(line) != csvcommas(head)) refuse(s.name, "в строке " + std::to_string(s.taken + 2) + " не столько полей, сколько столбцов");
      seedtext = line.substr(0, line.find(','));
    }
    const int64_t expected = s.seeds.seed(s.taken);
    if (seedtext != std::to_string(expected))
      refuse(s.name, "строка " + std::to_string(s.taken + 2) + " не зерна " + std::to_string(expected) + " (" +
                         std::to_string(s.taken) + " строк до неё)");
    ++s.taken;
    return line;
  }

  // After the last row: nothing but the end of a JSON list.
  void checkend(shardstream& s) const {
    const std::vector<std::string> rest = readlines(s, 2);
    const std::vector<std::string> expected = json ? std::vector<std::string>{"]"} : std::vector<std::string>{};
    if (rest != expected) refuse(s.name, "строк больше, чем в записи о прогоне (" + std::to_string(s.record.rows) + ")");
  }
};

// Reads every row, in the order of one run over the whole range, a block of
// rounds at a time (a round: the next row of every shard), handing each to
// emit when given.
void passrows(std::vector<shardstream>& streams, const manifestshape& shape,
              const std::function<void(const std::string&)>& emit) {
  const int64_t n = static_cast<int64_t>(streams.size());
  const int64_t block = std::max<int64_t>(1, blockrows / n);
  std::vector<shardstream*> byshard(streams.size());
  for (shardstream& s : streams) byshard[static_cast<size_t>(s.record.shard - 1)] = &s;
  const int64_t rounds = byshard.front()->record.rows;
  for (int64_t k = 0; k < rounds; k += block) {
    std::vector<std::vector<std::string>> lines;
    for (shardstream* s : byshard) {
      const int64_t wanted = std::max<int64_t>(0, std::min(block, s->record.rows - k));
      lines.push_back(readlines(*s, wanted));
      if (static_cast<int64_t>(lines.back().size()) < wanted)
        refuse(s->name, "строк меньше, чем в записи о прогоне (" + std::to_string(s->record.rows) + ")");
    }
    for (int64_t r = 0; r < block; ++r)
      for (size_t i = 0; i < byshard.size(); ++i) {
        if (r >= static_cast<int64_t>(lines[i].size())) continue;
        std::string row = shape.row(*byshard[i], std::move(lines[i][static_cast<size_t>(r)]));
        if (emit) emit(row);
      }
  }
  for (shardstream* s : byshard) shape.checkend(*s);
}

}  // namespace

packrecord mergemanifests(const std::vector<std::string>& files, bool json,
                          const std::function<void(std::string_view)>& write) {
  std::vector<shardstream> streams = openstreams(files);
  manifestshape shape{json, {}};
  // Once to check every row, so that nothing is written of a merge refused
  // half way; then again to write them.
  shape.readheads(streams);
  passrows(streams, shape, nullptr);
  for (shardstream& s : streams) s.taken = 0;
  shape.readheads(streams);
  write(shape.head + "\n");
  bool first = true;
  passrows(streams, shape, [&](const std::string& row) {
    if (json && !first) write(",\n");
    write(row);
    if (!json) write("\n");
    first = false;
  });
  if (json) write(first ? "]\n" : "\n]\n");
  packrecord merged = streams.front().record;
  merged.shard = merged.shards = 1;
  merged.complete = true;
  merged.rows = streams.front().seeds.count;
  return merged;
}

}  // namespace kv
