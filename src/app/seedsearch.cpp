/*
 * Searches a seed range for maps whose statistics meet given conditions, then ranks the matches.
 * Condition text becomes a list of conditions, which a searchplan groups by the build step that
 * can measure them, so a seed is built only as far as needed to reject it. runsearch shares the
 * seeds among parallel jobs, each with its own state, and collects matches under one lock. The
 * hits finally returned are built again in full, so that their statistics are complete.
 */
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
#include "platform/nearest.h"

namespace kv {
namespace {

struct statinfo {
  statkey key;
  const char* name;
  searchstep step;  // when a search can measure it
};

// info() indexes this table by the key's numeric value, so the rows must stand in the order of
// statkey. A new statistic needs its row at the matching place and a case in statvalue.
constexpr std::array<statinfo, 14> stats{{
    {statkey::land, "land", searchstep::landcount},
    {statkey::water, "water", searchstep::landcount},
    {statkey::islands, "islands", searchstep::islands},
    {statkey::lakes, "lakes", searchstep::lakes},
    {statkey::largest, "largest", searchstep::islands},
    {statkey::coast, "coast", searchstep::coast},
    {statkey::fallbacks, "fallbacks", searchstep::full},
    {statkey::obstacles, "obstacles", searchstep::full},
    {statkey::passable, "passable", searchstep::full},
    {statkey::edgeland, "edgeland", searchstep::layout},
    {statkey::smallest, "smallest", searchstep::islands},
    {statkey::bigislands, "bigislands", searchstep::islands},
    {statkey::parts, "parts", searchstep::layout},
    {statkey::reachable, "reachable", searchstep::full},
}};

// Counts the steps on the understanding that full is the last searchstep; a step placed after it
// would fall outside the plan's arrays.
constexpr size_t stepcount = static_cast<size_t>(searchstep::full) + 1;

// The build a step measures on.
statlevel levelof(searchstep step) {
  // Only coast and full need more than the land build; the other steps measure the class map as
  // soon as the land stands.
  if (step == searchstep::coast) return statlevel::coast;
  if (step == searchstep::full) return statlevel::full;
  return statlevel::land;
}

// The conditions of a search by the step that measures their statistic, and
// the step of the ranking statistic: a seed is measured step by step, as far
// as its conditions hold and, once they all do, as far as its ranking needs.
struct searchplan {
  std::array<std::vector<condition>, stepcount> where;
  std::array<bool, stepcount> measure{};  // the step measures something
  std::vector<uint8_t> passtable;         // for passable
  statparams figures;                     // reachable only when asked for

  searchplan(const searchsettings& settings, const std::optional<statkey>& rankkey, std::vector<uint8_t> table)
      : passtable(std::move(table)), figures(settings.figures) {
    // The caller's reachable flag is overwritten: the figure is computed during the search only if
    // it ranks the hits or a condition names it.
    figures.reachable = rankkey == statkey::reachable;
    for (const condition& c : settings.where) {
      const auto step = static_cast<size_t>(stepof(c.key));
      where[step].push_back(c);
      measure[step] = true;
      figures.reachable = figures.reachable || c.key == statkey::reachable;
    }
    // The ranking step is measured even if no condition uses it. A seed that fails an earlier step
    // returns before reaching it.
    if (rankkey) measure[static_cast<size_t>(stepof(*rankkey))] = true;
  }

  // Measures the map of the seed g.randseed holds; false at the first
  // condition it fails.
  bool run(genstate& g, mapstats& s) const {
    s.width = g.mapwidth;
    s.height = g.mapheight;
    // Indexed by statlevel, so that each stage is built once per seed and later steps continue
    // from it. With conditions on land and coast, the first step builds land and the coast step
    // adds only the coast stage.
    bool built[3] = {false, false, false};
    for (size_t step = 0; step < stepcount; ++step) {
      if (!measure[step]) continue;
      const auto at = static_cast<searchstep>(step);
      const statlevel level = levelof(at);
      // Stages run in rising order because each builds on the one before. A plan that measures
      // only at full still passes through land and coast here.
      for (const statlevel stage : {statlevel::land, statlevel::coast, statlevel::full}) {
        if (stage > level || built[static_cast<size_t>(stage)]) continue;
        buildstage(g, stage, &s);
        built[static_cast<size_t>(stage)] = true;
      }
      const auto land = [&](landstep ls) {
        measurelandstep(s, ls, g.classmap, g.mapwidth, g.mapheight, figures, g.plan.sym);
      };
      switch (at) {
        case searchstep::landcount: land(landstep::count); break;
        case searchstep::layout: land(landstep::layout); break;
        case searchstep::islands: land(landstep::islands); break;
        case searchstep::lakes: land(landstep::lakes); break;
        // Nothing is measured here: the stage build above was given s to fill.
        case searchstep::coast: break;
        case searchstep::full:
          measurepassable(s, g.tilemap, passtable);
          if (figures.reachable) measurereachable(s, g.classmap, g.mapwidth, g.mapheight);
          break;
      }
      // Conditions are tested after every measured step, so a failure here saves the seed all
      // later stages.
      for (const condition& c : where[step])
        if (!c.holds(s)) return false;
    }
    return true;
  }
};

const statinfo& info(statkey key) { return stats[static_cast<size_t>(key)]; }

// Whether a ranks before b: the better value first, then the lower seed.
struct ranking : searchranking {
  bool operator()(const searchhit& a, const searchhit& b) const {
    if (key) {
      // Equal values, or no key at all, fall through to the seed. Seeds in a range differ, so the
      // order is the same whichever job found a hit first.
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

// The figure a mistyped name most likely meant.
std::optional<std::string> nearestfigure(const std::string& name) {
  std::vector<std::string> names;
  for (const statinfo& s : stats) names.emplace_back(s.name);
  return nearestword(name, names);
}

std::string notafigure(const std::string& option, const std::string& name) {
  // --by -STAT ranks lowest first: the sign is kept in what is suggested.
  const std::string sign = !name.empty() && name[0] == '-' ? "-" : "";
  // The sign is cut off before the lookup and put back afterwards, so a mistyped "-lnd" can be
  // answered with "-land".
  const std::optional<std::string> near = nearestfigure(name.substr(sign.size()));
  return option + " " + name + " is not a figure" + (near ? "; did you mean " + sign + *near + "? See" : ": see") +
         " 'kvrand stats --help'.";
}

statkey parseby(const std::string& by, bool& ascending) {
  // A leading minus asks for lowest first: "-coast" gives the key coast with ascending true.
  ascending = !by.empty() && by[0] == '-';
  const std::optional<statkey> key = statbyname(ascending ? by.substr(1) : by);
  if (!key) throw refusal(notafigure("--by", by));
  return *key;
}

const char* statname(statkey key) { return info(key).name; }

searchranking rankingof(const searchsettings& settings) {
  searchranking r;
  r.key = settings.by;
  r.ascending = settings.ascending;
  // Without an explicit key the first condition decides: "land<=0.3" ranks by land with the lowest
  // first, while "land>=0.3" puts the highest first. With no conditions either, the key stays
  // empty and hits are ordered by seed.
  if (!r.key && !settings.where.empty()) {
    r.key = settings.where.front().key;
    const auto op = settings.where.front().op;
    r.ascending = op == condition::le || op == condition::lt;
  }
  return r;
}

std::string wheretext(const std::vector<condition>& where) {
  // Indexed by the comparison's value, so the order must match the enum.
  static constexpr std::array<const char*, 6> optext{">=", "<=", ">", "<", "=", "!="};
  std::string out;
  for (const condition& c : where) {
    char number[32];
    // to_chars without a precision writes the shortest text that reads back as the same double, so
    // parsing the result gives equal conditions. The longest such text fits in 32 characters.
    const auto end = std::to_chars(number, number + sizeof number, c.value).ptr;
    if (!out.empty()) out += ' ';
    out += statname(c.key);
    out += optext[c.op];
    out.append(number, end);
  }
  return out;
}
searchstep stepof(statkey key) { return info(key).step; }
statlevel statneeds(statkey key) { return levelof(stepof(key)); }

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
    // Equality is exact on doubles, which suits the counts; a share matches only if it is the very
    // same double.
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
    // This always throws, and the code after each call relies on that: key is dereferenced and
    // numberat is used without another test.
    const auto refuse = [&] {
      std::string names;
      for (const statinfo& s : stats) names += std::string(names.empty() ? "" : ", ") + s.name;
      throw refusal("--where " + word + " is not a condition: expected NAME>=NUMBER (also <=, >, <, =, !=) with NAME one of: " +
                    names + ".");
    };
    if (opat == std::string::npos || opat == 0) refuse();
    condition c;
    const std::optional<statkey> key = statbyname(word.substr(0, opat));
    // A near miss gets a suggestion of its own; a name with nothing close falls to the general
    // refusal, which lists all names.
    if (const auto near = key ? std::nullopt : nearestfigure(word.substr(0, opat)))
      throw refusal("--where " + word + " is not a condition: " + word.substr(0, opat) +
                    " is not a figure; did you mean " + *near + "?");
    if (!key) refuse();
    c.key = *key;
    // Two-character operators come first, because ">" would also match the start of ">=" and leave
    // "=0.3" as the number.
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
    // Catches a lone "!", which matches no operator, and a word that ends after its operator. In
    // "land>=0.3" opat is 4 and numberat is 6, so the number is "0.3".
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

// Builds one seed to the full level in g, overwriting its seed and grids, and measures everything
// regardless of any conditions. Reachable is switched on even if figures leaves it off; passable
// is filled in separately because it needs the type's table.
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
  static_cast<searchranking&>(rank) = rankingof(settings);
  const bool needspass = std::any_of(settings.where.begin(), settings.where.end(),
                                     [](const condition& c) { return c.key == statkey::passable; });
  const searchplan plan(settings, rank.key, passtable(base));
  // The table may be empty if no condition needs it, so an unreadable one does not stop searches
  // on other figures.
  if (needspass && plan.passtable.empty())
    throw refusal("Таблица проходимости типа карты не читается: условие passable не проверить.");

  const int64_t total = settings.seeds.size();
  // There are never more jobs than seeds: 8 jobs for 3 seeds become 3. An empty range still gets
  // one job, which keeps states.front() valid below.
  const int jobs = static_cast<int>(std::clamp<int64_t>(settings.jobs, 1, std::max<int64_t>(total, 1)));
  // Each job builds in a state of its own: the settings and map types, no grids.
  std::vector<genstate> states(static_cast<size_t>(jobs), buildstate(base, base));
  // Maps side by side already fill the cores.
  if (jobs > 1)
    for (genstate& g : states) g.threads = 1;
  std::vector<std::pair<int64_t, searchhit>> matches;  // by position in the range
  std::mutex lock;
  // Lowered as matches come in, which makes runparallel stop handing out positions at or past it.
  std::atomic<int64_t> limit{total};
  std::atomic<int64_t> done{0};
  runparallel(jobs, total, [&](int job, int64_t k) {
    genstate& g = states[static_cast<size_t>(job)];
    searchhit hit;
    hit.seed = settings.seeds.seed(k);
    // The plan builds from randseed, so it is set directly and has to be in place before the build
    // draws from it.
    g.randseed = static_cast<uint32_t>(hit.seed);
    preparegrids(g);
    const bool ok = plan.run(g, hit.stats);
    const int64_t measured = done.fetch_add(1) + 1;
    // One lock covers the matches, the lowering of limit and the progress call, so progress is
    // never called from two jobs at once. The build above runs outside it.
    std::lock_guard<std::mutex> hold(lock);
    if (ok) {
      matches.emplace_back(k, hit);
      // With first: once that many matches lie below every seed still to be
      // measured, nothing later can enter them.
      if (settings.first > 0 && static_cast<int64_t>(matches.size()) >= settings.first) {
        // Jobs finish out of order, so the wanted match is found by position, not arrival. With
        // first 2 and matches at 9, 4 and 6, the second lowest is 6 and limit becomes 7; position
        // 5, if still being measured, can yet displace 6.
        std::nth_element(matches.begin(), matches.begin() + (settings.first - 1), matches.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const int64_t kth = matches[static_cast<size_t>(settings.first - 1)].first;
        if (kth + 1 < limit.load()) limit = kth + 1;
      }
    }
    if (progress && (measured % 256 == 0 || measured == total)) progress(measured, total);
  }, stop, &limit);

  searchresult result;
  // Seeds are taken in order and every seed taken is measured, so those
  // measured are the first of the range, without a gap.
  result.searched = done.load();
  result.matched = static_cast<int64_t>(matches.size());
  result.complete = result.searched == total;
  // Restores range order, since matches were added in the order jobs finished.
  std::sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (settings.first > 0) {
    if (static_cast<int64_t>(matches.size()) >= settings.first) {
      matches.resize(static_cast<size_t>(settings.first));
      // Jobs may have measured seeds past the last wanted match, so the counts are cut back to
      // what a single job would report. Matches at 4, 6 and 9 with first 2 give searched 7 and
      // matched 2, and the search counts as complete though the range goes on.
      result.searched = matches.back().first + 1;
      result.matched = settings.first;
      result.complete = true;
    }
    for (auto& m : matches) result.hits.push_back(m.second);
  } else {
    for (auto& m : matches) result.hits.push_back(m.second);
    std::sort(result.hits.begin(), result.hits.end(), rank);
    // A negative top keeps every hit, and 0 keeps none. The cut follows the sort, so the best ones
    // stay.
    if (settings.top >= 0 && static_cast<int64_t>(result.hits.size()) > settings.top)
      result.hits.resize(static_cast<size_t>(settings.top));
  }
  // The hits shown carry every statistic, not only those the conditions needed.
  genstate& g = states.front();
  // All jobs have ended, so the first state is free for reuse. The order was settled above and is
  // not changed by the new figures. This loop does not look at stop, so hits already found are
  // still completed after a stopped search.
  for (searchhit& h : result.hits) h.stats = measureseed(g, h.seed, plan.passtable, settings.figures);
  return result;
}

}  // namespace kv
