/*
 * Runs a seed search from its parsed options and delivers the hits as text lines or one JSON
 * document. The parser's callback checks the option texts; searchcommand then parses them again
 * through settingsof, which also applies the map options to the shared genstate. With --resume,
 * the stopped document is loaded first, only the remaining seeds are measured, and the two parts
 * are joined before the result is written.
 */
#include "searchcmd.h"

#include <filesystem>
#include <iostream>
#include <optional>

#include "app/seedsearch.h"
#include "optionvalues.h"
#include "progressbar.h"
#include "platform/hostfiles.h"
#include "platform/replacingfile.h"
#include "searchdoc.h"
#include "searchresume.h"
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
  addtextoption(sub, "-o,--output", o.output, "Write the result to this file, whole once the search ends")
      ->type_name("FILE")
      ->check(fileonly());
  sub.add_flag("--resume", o.resume, "With --json -o FILE: go on from where the search FILE records stopped");
  // The parsers are called here for their errors alone: what they return is dropped, and
  // settingsof parses the same texts again. o is captured by reference, so it must live until
  // parsing is over.
  sub.callback([&o] {
    if (o.resume && (!o.output || !o.json))
      throw usageerror("--resume needs --json and -o FILE: it takes up the stopped search that FILE records.");
    seedsof(o.seeds);
    progressof(o.seeds);
    asusage([&] { return parseconditions(o.where); });
    bool ascending = false;
    if (o.by) asusage([&] { return parseby(*o.by, ascending); });
  });
}

namespace {

// Must run before documentof and runsearch: applymapoptions writes to g, and both of them take g
// as the map's settings.
searchsettings settingsof(genstate& g, const searchoptions& opts) {
  applymapoptions(g, opts.map);
  searchsettings settings;
  settings.seeds = seedsof(opts.seeds);
  settings.where = parseconditions(opts.where);
  settings.top = opts.top;
  settings.first = opts.first;
  settings.jobs = jobsof(opts.seeds);
  settings.figures = opts.figures;
  if (opts.by) settings.by = parseby(*opts.by, settings.ascending);
  return settings;
}

// The document of a run's result over settings' seeds.
searchdoc documentof(const genstate& g, const searchsettings& settings, const searchresult& result) {
  searchdoc doc;
  doc.run = searchrun(g, settings);
  doc.shard = settings.seeds.shard;
  doc.shards = settings.seeds.shards;
  doc.complete = result.complete;
  doc.searched = result.searched;
  doc.matched = result.matched;
  // With --first an empty ranking is passed, so the hits carry no rankvalue and later sorting goes
  // by seed alone.
  doc.hits = searchhits(result, settings.first > 0 ? searchranking{} : rankingof(settings));
  return doc;
}

std::string hitlines(const searchresult& result) {
  std::string text;
  for (const searchhit& h : result.hits) {
    bool firstfield = true;
    for (const auto& [name, value] : statfields(h.seed, h.stats)) {
      text += (firstfield ? "" : "\t") + name + '=' + value;
      firstfield = false;
    }
    text += '\n';
  }
  return text;
}

}  // namespace

int searchcommand(commandenv& env, const searchoptions& opts) {
  genstate& g = env.g;
  searchsettings settings = settingsof(g, opts);
  // The result of a long run must have a place to go before the run starts.
  if (opts.output) checkhosttarget(*opts.output);
  std::optional<searchdoc> before;
  if (opts.resume) {
    // An empty result is enough here, since stoppedsearch compares only the run text and the
    // shard. When the file does not exist yet, before stays empty and the search starts at its
    // first seed, so one command line serves both the first run and later ones.
    before = stoppedsearch(*opts.output, documentof(g, settings, {}));
    if (before && before->complete) {
      std::cerr << "kvrand: " << *opts.output << ": the search ran to its end already; nothing to do.\n";
      return 0;
    }
  }
  // Keeps the full seed range before the next line narrows it. The document must describe the
  // whole search: a later --resume compares its run text byte for byte, and continuedsearch counts
  // from the start of the whole range.
  const searchsettings whole = settings;
  if (before) settings.seeds = remainingseeds(settings.seeds, before->searched);
  progressbar bar("search", progressof(opts.seeds), "seeds");
  const searchresult result = runsearch(
      g, settings, [&](int64_t done, int64_t total) { bar.show(done, total); }, env.stop);
  bar.clear();
  std::string text;
  int64_t searched = result.searched, matched = result.matched;
  if (opts.json) {
    searchdoc doc = documentof(g, whole, result);
    if (before) doc = continuedsearch(*before, doc, whole);
    text = writesearchdoc(doc);
    searched = doc.searched;
    matched = doc.matched;
  } else {
    text = hitlines(result);
  }
  // A stopped search is written as well; in JSON its complete is false, and that document is what
  // a later --resume takes up.
  if (opts.output) {
    writehostfile(std::filesystem::path(*opts.output), text.data(), text.size());
    env.out << "wrote\t" << *opts.output << '\n';
  } else {
    env.out << text;
  }
  env.out << std::flush;
  // Goes to stderr so that stdout holds the result alone. After a resume the counts include the
  // seeds measured by earlier runs.
  std::cerr << "kvrand: " << searched << " seeds measured, " << matched << " matched.\n";
  // 130 is the shell's convention for Ctrl-C: 128 plus 2, the number of SIGINT.
  return env.stop.load() ? 130 : 0;
}

}  // namespace kv
