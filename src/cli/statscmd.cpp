/*
 * Builds one map from the given options and prints its measurements. The build fills most of the
 * figures as it goes, and the passable share is added afterwards from the finished tiles. Lines
 * and JSON are both made from the one list that statfields returns, so they hold the same figures
 * in the same order.
 */
#include "statscmd.h"

#include "app/mapbatch.h"
#include "output/commands.h"
#include "progressbar.h"
#include "statsformat.h"

namespace kv {

std::string statsfooter() {
  return mapoptionsnote() +
         "Builds the map exactly as 'generate' does (same options) and prints what it is\n"
         "like, one 'name<TAB>value' line each (--json: one object):\n"
         "  seed, width, height, cells\n"
         "  land, water   shares of the cells in percent (land: land and obstacle cells)\n"
         "  islands       groups of land cells joined through any of their 8 neighbours\n"
         "  lakes         groups of water cells joined through their 4 side neighbours\n"
         "                that touch no edge of the map\n"
         "  largest       the largest island, in percent of all land\n"
         "  coast         shore cells (water beside land, with coast tiles)\n"
         "  fallbacks     shore cells no shore rule covered (drawn as plain water)\n"
         "  obstacles     obstacles placed\n"
         "  passable      cells whose tile is passable, in percent (-1: no table)";
}

void declarestats(CLI::App& sub, statsoptions& o) {
  declaremapoptions(sub, o.map, true, "Map name, UTF-8 (not used: nothing is saved)");
  sub.add_flag("--json", o.json, "One JSON object instead of lines");
}

int statscommand(commandenv& env, const statsoptions& opts) {
  genstate& g = env.g;
  applymapoptions(g, opts.map);
  // Set after the options are applied and before the build. The cast wraps a negative seed: -1
  // becomes 4294967295.
  g.randseed = static_cast<uint32_t>(g.seed);
  mapstats s;
  {
    // The generation's progress on a terminal, gone before the figures.
    stagebar bar;
    // Declared after bar and so destroyed before it: the progress link is gone before the bar it
    // was given.
    const showsprogress shown(g.report, bar);
    buildgenmap(g, &s);
  }
  // Needs the tilemap that buildgenmap leaves in g.map, so it cannot move above the build.
  measurepassable(s, g.map->tilemap, passtable(g));
  const auto fields = statfields(g.seed, s);
  env.out << (opts.json ? statjson(fields) + "\n" : statlines(fields)) << std::flush;
  return 0;
}

}  // namespace kv
