#include "app/seedsearch.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

#include "app/mapbatch.h"
#include "app/mapcommands.h"
#include "app/parallel.h"
#include "generation/buildmap.h"
#include "output/commands.h"
#include "platform/errors.h"

namespace kv {
namespace {

struct statinfo {
  statkey key;
  const char* name;
  statlevel needs;
};

constexpr std::array<statinfo, 14> stats{{
    {statkey::land, "land", statlevel::land},
    {statkey::water, "water", statlevel::land},
    {statkey::islands, "islands", statlevel::land},
    {statkey::lakes, "lakes", statlevel::land},
    {statkey::largest, "largest", statlevel::land},
    {statkey::coast, "coast", statlevel::coast},
    {statkey::fallbacks, "fallbacks", statlevel::full},
    {statkey::obstacles, "obstacles", statlevel::full},
    {statkey::passable, "passable", statlevel::full},
    {statkey::edgeland, "edgeland", statlevel::land},
    {statkey::smallest, "smallest", statlevel::land},
    {statkey::bigislands, "bigislands", statlevel::land},
    {statkey::parts, "parts", statlevel::land},
    {statkey::reachable, "reachable", statlevel::full},
}};

const statinfo& info(statkey key) { return stats[static_cast<size_t>(key)]; }

// Whether a ranks before b: the better value first, then the lower seed.
struct ranking {
  std::optional<statkey> key;
  bool ascending = false;
  bool operator()(const searchhit& a, const searchhit& b) const {
    if (key) {
      const double va = statvalue(a.stats, *key), vb = statvalue(b.stats, *key);
      if (va != vb) return ascending ? va < vb : va > vb;
    }
    return a.seed < b.seed;
  }
};

}  // namespace

std::optional<statkey> statbyname(const std::string& name) {
  for (const statinfo& s : stats)
    if (name == s.name) return s.key;
  return std::nullopt;
}

statkey parseby(const std::string& by, bool& ascending) {
  ascending = !by.empty() && by[0] == '-';
  const std::optional<statkey> key = statbyname(ascending ? by.substr(1) : by);
  if (!key) throw refusal("--by " + by + " is not a figure: see 'kvrand stats --help'.");
  return *key;
}

const char* statname(statkey key) { return info(key).name; }
statlevel statneeds(statkey key) { return info(key).needs; }

double statvalue(const mapstats& s, statkey key) {
  switch (key) {
    case statkey::land: return s.landshare();
    case statkey::water: return s.watershare();
    case statkey::islands: return static_cast<double>(s.islands);
    case statkey::lakes: return static_cast<double>(s.lakes);
    case statkey::largest: return s.largestshare();
    case statkey::coast: return static_cast<double>(s.coast);
    case statkey::fallbacks: return static_cast<double>(s.fallbacks);
    case statkey::obstacles: return static_cast<double>(s.obstacles);
    case statkey::passable: return s.passable;
    case statkey::edgeland: return static_cast<double>(s.edgeland);
    case statkey::smallest: return static_cast<double>(s.smallestisland);
    case statkey::bigislands: return static_cast<double>(s.bigislands);
    case statkey::parts: return s.partspread();
    case statkey::reachable: return s.reachable;
  }
  return 0;
}

bool condition::holds(const mapstats& s) const {
  const double v = statvalue(s, key);
  switch (op) {
    case ge: return v >= value;
    case le: return v <= value;
    case gt: return v > value;
    case lt: return v < value;
    case eq: return v == value;
    case ne: return v != value;
  }
  return false;
}

std::vector<condition> parseconditions(const std::string& where) {
  std::vector<condition> out;
  size_t i = 0;
  while (i < where.size()) {
    if (where[i] == ' ' || where[i] == ',' || where[i] == '\t') {
      ++i;
      continue;
    }
    const size_t end = where.find_first_of(" ,\t", i);
    const std::string word = where.substr(i, end == std::string::npos ? std::string::npos : end - i);
    i = end == std::string::npos ? where.size() : end;
    const size_t opat = word.find_first_of("<>=!");
    const auto refuse = [&] {
      std::string names;
      for (const statinfo& s : stats) names += std::string(names.empty() ? "" : ", ") + s.name;
      throw refusal("--where " + word + " is not a condition: expected NAME>=NUMBER (also <=, >, <, =, !=) with NAME one of: " +
                    names + ".");
    };
    if (opat == std::string::npos || opat == 0) refuse();
    condition c;
    const std::optional<statkey> key = statbyname(word.substr(0, opat));
    if (!key) refuse();
    c.key = *key;
    static const std::array<std::pair<const char*, condition::comparison>, 7> ops{{
        {">=", condition::ge}, {"<=", condition::le}, {"==", condition::eq}, {"!=", condition::ne},
        {">", condition::gt}, {"<", condition::lt}, {"=", condition::eq}}};
    size_t numberat = std::string::npos;
    for (const auto& [text, op] : ops) {
      if (word.compare(opat, std::strlen(text), text) == 0) {
        c.op = op;
        numberat = opat + std::strlen(text);
        break;
      }
    }
    if (numberat == std::string::npos || numberat == word.size()) refuse();
    const char* first = word.data() + numberat;
    const char* last = word.data() + word.size();
    auto [stop, ec] = std::from_chars(first, last, c.value);
    // "nan" and "inf" read as numbers, but no statistic compares with them.
    if (ec != std::errc() || stop != last || !std::isfinite(c.value)) refuse();
    out.push_back(c);
  }
  return out;
}

mapstats measureseed(genstate& g, int32_t seed, const std::vector<uint8_t>& table,
                     const statparams& figures) {
  g.seed = seed;
  g.randseed = static_cast<uint32_t>(seed);
  preparegrids(g);
  statparams all = figures;
  all.reachable = true;
  mapstats s = buildmeasured(g, statlevel::full, all);
  measurepassable(s, g.tilemap, table);
  return s;
}

searchresult runsearch(const genstate& base, const searchsettings& settings,
                       const std::function<void(int64_t done, int64_t total)>& progress,
                       const std::atomic<bool>& stop) {
  checkgenerate(base);

  ranking rank;
  rank.key = settings.by;
  rank.ascending = settings.ascending;
  if (!rank.key && !settings.where.empty()) {
    rank.key = settings.where.front().key;
    const auto op = settings.where.front().op;
    rank.ascending = op == condition::le || op == condition::lt;
  }
  statlevel level = statlevel::land;
  for (const condition& c : settings.where) level = std::max(level, statneeds(c.key));
  if (rank.key) level = std::max(level, statneeds(*rank.key));
  statparams figures = settings.figures;
  figures.reachable = std::any_of(settings.where.begin(), settings.where.end(),
                                  [](const condition& c) { return c.key == statkey::reachable; }) ||
                       rank.key == statkey::reachable;
  const std::vector<uint8_t> table = passtable(base);
  const bool needspass = std::any_of(settings.where.begin(), settings.where.end(),
                                     [](const condition& c) { return c.key == statkey::passable; });
  if (needspass && table.empty())
    throw refusal("Таблица проходимости типа карты не читается: условие passable не проверить.");

  const int64_t total = settings.seeds.size();
  const int jobs = static_cast<int>(std::clamp<int64_t>(settings.jobs, 1, std::max<int64_t>(total, 1)));
  // Each job builds in a state of its own: the settings and map types, no grids.
  std::vector<genstate> states(static_cast<size_t>(jobs), buildstate(base, base));
  // Maps side by side already fill the cores.
  if (jobs > 1)
    for (genstate& g : states) g.threads = 1;
  std::vector<std::pair<int64_t, searchhit>> matches;  // by position in the range
  std::mutex lock;
  std::atomic<int64_t> limit{total};
  std::atomic<int64_t> done{0};
  runparallel(jobs, total, [&](int job, int64_t k) {
    genstate& g = states[static_cast<size_t>(job)];
    searchhit hit;
    hit.seed = settings.seeds.seed(k);
    g.randseed = static_cast<uint32_t>(hit.seed);
    preparegrids(g);
    hit.stats = buildmeasured(g, level, figures);
    if (needspass) measurepassable(hit.stats, g.tilemap, table);
    const bool ok = std::all_of(settings.where.begin(), settings.where.end(),
                                [&](const condition& c) { return c.holds(hit.stats); });
    const int64_t measured = done.fetch_add(1) + 1;
    std::lock_guard<std::mutex> hold(lock);
    if (ok) {
      matches.emplace_back(k, hit);
      // With first: once that many matches lie below every seed still to be
      // measured, nothing later can enter them.
      if (settings.first > 0 && static_cast<int64_t>(matches.size()) >= settings.first) {
        std::nth_element(matches.begin(), matches.begin() + (settings.first - 1), matches.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const int64_t kth = matches[static_cast<size_t>(settings.first - 1)].first;
        if (kth + 1 < limit.load()) limit = kth + 1;
      }
    }
    if (progress && (measured % 256 == 0 || measured == total)) progress(measured, total);
  }, stop, &limit);

  searchresult result;
  result.searched = done.load();
  result.matched = static_cast<int64_t>(matches.size());
  std::sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (settings.first > 0) {
    if (static_cast<int64_t>(matches.size()) > settings.first) matches.resize(static_cast<size_t>(settings.first));
    for (auto& m : matches) result.hits.push_back(m.second);
  } else {
    for (auto& m : matches) result.hits.push_back(m.second);
    std::sort(result.hits.begin(), result.hits.end(), rank);
    if (settings.top >= 0 && static_cast<int64_t>(result.hits.size()) > settings.top)
      result.hits.resize(static_cast<size_t>(settings.top));
  }
  // The hits shown carry every statistic, not only those the conditions needed.
  genstate& g = states.front();
  for (searchhit& h : result.hits) h.stats = measureseed(g, h.seed, table, settings.figures);
  return result;
}

}  // namespace kv
