// Finding seeds: the maps of a seed range measured on every core, kept when
// they meet conditions on their statistics, and ranked. Only the phases the
// conditions need are built: land statistics need no tiles or colours.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/seedrange.h"
#include "generation/genstate.h"
#include "generation/mapstats.h"

namespace kv {

// The statistics a condition can name (generation/mapstats.h defines them).
enum class statkey : uint8_t {
  land, water, islands, lakes, largest, coast, fallbacks, obstacles, passable,
  edgeland, smallest, bigislands, parts, reachable
};

struct condition {
  statkey key = statkey::land;
  enum comparison : uint8_t { ge, le, gt, lt, eq, ne } op = ge;
  double value = 0;

  bool holds(const mapstats& s) const;
};

// Conditions separated by spaces or commas: "land>=30 islands>=8 largest<=40
// lakes>=2"; the comparisons are >=, <=, >, <, = (or ==) and !=. Throws refusal
// naming what it does not understand.
std::vector<condition> parseconditions(const std::string& where);

// The ranking statistic of --by: a name, "-" before it for the lowest first
// (ascending set). Throws refusal for an unknown name.
statkey parseby(const std::string& by, bool& ascending);

// A statistic by its name ("land", ..., "passable"); nullopt for another name.
std::optional<statkey> statbyname(const std::string& name);
// The refusal of a name that is no figure, for option (--by, --show), with the
// nearest figure when one is near.
std::string notafigure(const std::string& option, const std::string& name);
const char* statname(statkey key);
// The value of a statistic: shares in percent, the rest as counts.
double statvalue(const mapstats& s, statkey key);
// How far a build must go to measure the statistic.
statlevel statneeds(statkey key);

// The steps in which a search measures a seed's map, each costing more than
// the one before: it stops at the first condition that fails. Land and water
// count cells, edgeland and parts look at where they are, islands, largest,
// smallest and bigislands join them into islands, lakes join the water; coast
// needs the shore marked, the rest the whole map.
enum class searchstep : uint8_t { landcount, layout, islands, lakes, coast, full };
searchstep stepof(statkey key);

struct searchsettings {
  seedrange seeds;
  std::vector<condition> where;
  int64_t top = 10;    // how many of the best are kept
  int64_t first = 0;   // when above 0: stop once the first this many matches are known
  // The ranking: by a statistic, the highest first unless ascending; without
  // one, by the first condition's statistic towards its bound (">" and ">="
  // highest first, "<" and "<=" lowest first), else by seed.
  std::optional<statkey> by;
  bool ascending = false;
  int jobs = 1;
  statparams figures;  // the size of a big island, the parts
};

// The order of the hits: by a statistic (the highest first unless ascending),
// ties and the case without a statistic by seed.
struct searchranking {
  std::optional<statkey> key;
  bool ascending = false;
};
// The ranking of settings: --by, else the first condition's statistic towards
// its bound, else none.
searchranking rankingof(const searchsettings& settings);

// The conditions as one text, each as NAME OP VALUE with the value's shortest
// exact decimal form, separated by spaces: equal texts, equal conditions.
std::string wheretext(const std::vector<condition>& where);

struct searchhit {
  int32_t seed = 0;
  mapstats stats;  // every statistic, measured on the whole map
};

struct searchresult {
  std::vector<searchhit> hits;  // the best, ranked (with first: the first matches, by seed)
  // Seeds measured and, of them, those meeting every condition. With first,
  // once the first matches are known: the seeds up to the last of them, and
  // first; the seeds measured past it, as far as the jobs got, do not count,
  // so the figures are the same on any number of jobs.
  int64_t searched = 0;
  int64_t matched = 0;
  // The whole range was searched (with first: or the first matches are known);
  // false when stopped, when searched seeds from the range's start on were.
  bool complete = true;
};

// Searches the seed range with the settings and map type of base. progress
// (if any) is called now and then with the seeds measured so far, from one
// thread at a time; stop ends the search early with what was found.
searchresult runsearch(const genstate& base, const searchsettings& settings,
                       const std::function<void(int64_t done, int64_t total)>& progress,
                       const std::atomic<bool>& stop);

// Every statistic of the map of one seed (the passable share when table is
// not empty).
mapstats measureseed(genstate& g, int32_t seed, const std::vector<uint8_t>& table,
                     const statparams& figures = {});

}  // namespace kv
