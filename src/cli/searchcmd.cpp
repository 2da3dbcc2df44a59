#include "searchcmd.h"

#include <iostream>

#include "app/seedsearch.h"
#include "optionvalues.h"
#include "progressbar.h"
#include "searchdoc.h"
#include "statsformat.h"

namespace kv {

std::string searchfooter() {
  return mapoptionsnote() +
         "Measures the map of every seed of --seeds (A-B or A+N) with the other settings\n"
         "as 'generate' takes them and keeps those meeting every --where condition:\n"
         "  --where \"land>=30 islands>=8 largest<=40 lakes>=2\"\n"
         "names as in 'kvrand stats --help', comparisons >=, <=, >, <, = and !=.\n"
         "Only the phases the conditions need are built: land, water, islands, lakes,\n"
         "largest, edgeland, smallest, bigislands and parts need the shapes and land\n"
         "rules only (no tiles, no colours), coast the shore marking too; fallbacks,\n"
         "obstacles, passable and reachable the whole map. --big K and --parts N as\n"
         "for 'kvrand stats'.\n"
         "Prints the best --top K (default 10): by --by STAT, highest first (--by -STAT:\n"
         "lowest first), else by the first condition's statistic towards its bound\n"
         "(>= highest first, <= lowest first), ties by seed. --first K instead stops\n"
         "once the first K matching seeds are known and prints them in seed order.\n"
         "One line per seed: the seed and every statistic. --json prints one object\n"
         "instead: the search (settings, seeds, conditions, ranking), the shard, whether\n"
         "it ran to its end, the seeds measured and matched, and the hits, each with the\n"
         "exact value it was ranked by; 'kvrand merge' joins the objects of shards.";
}

void declaresearch(CLI::App& sub, searchoptions& o) {
  declaremapoptions(sub, o.map, false, "Map name, UTF-8 (not used: nothing is saved)");
  declareseedoptions(sub, o.seeds);
  declarefigureoptions(sub, o.figures);
  sub.add_option("--where", o.where, "Conditions, e.g. \"land>=30 islands>=8\"")->type_name("CONDITIONS");
  addnumberoption(sub, "--top", o.top, 0, "How many of the best to print (default 10)")->type_name("K");
  addnumberoption(sub, "--first", o.first, 1, "Stop at the first K matching seeds")->type_name("K");
  addtextoption(sub, "--by", o.by, "Rank by this statistic (-STAT: lowest first)")->type_name("STAT");
  sub.add_flag("--json", o.json, "One JSON object instead of lines");
  sub.callback([&o] {
    seedsof(o.seeds);
    asusage([&] { return parseconditions(o.where); });
    bool ascending = false;
    if (o.by) asusage([&] { return parseby(*o.by, ascending); });
  });
}

int searchcommand(commandenv& env, const searchoptions& opts) {
  genstate& g = env.g;
  std::ostream& out = env.out;
  applymapoptions(g, opts.map);
  searchsettings settings;
  settings.seeds = seedsof(opts.seeds);
  settings.where = parseconditions(opts.where);
  settings.top = opts.top;
  settings.first = opts.first;
  settings.jobs = jobsof(opts.seeds);
  settings.figures = opts.figures;
  if (opts.by) settings.by = parseby(*opts.by, settings.ascending);

  progressbar bar("search");
  const searchresult result = runsearch(
      g, settings, [&](int64_t done, int64_t total) { bar.show(done, total); }, env.stop);
  bar.clear();
  if (opts.json) {
    searchdoc doc;
    doc.run = searchrun(g, settings);
    doc.shard = settings.seeds.shard;
    doc.shards = settings.seeds.shards;
    doc.complete = result.complete;
    doc.searched = result.searched;
    doc.matched = result.matched;
    doc.hits = searchhits(result, settings.first > 0 ? searchranking{} : rankingof(settings));
    out << writesearchdoc(doc);
  } else {
    for (const searchhit& h : result.hits) {
      bool firstfield = true;
      for (const auto& [name, value] : statfields(h.seed, h.stats)) {
        out << (firstfield ? "" : "\t") << name << '=' << value;
        firstfield = false;
      }
      out << '\n';
    }
  }
  out << std::flush;
  std::cerr << "kvrand: " << result.searched << " seeds measured, " << result.matched << " matched.\n";
  return env.stop.load() ? 130 : 0;
}

}  // namespace kv
