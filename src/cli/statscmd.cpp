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
         "  passable      cells whose tile is passable, in percent (-1: no table)\n"
         "  edgeland      land cells on the edge of the map\n"
         "  smallest      cells of the smallest island (0 without land)\n"
         "  bigislands    islands of at least --big K cells (default 100)\n"
         "  parts         the largest land share of a part minus the smallest, in\n"
         "                percent points; partshares: each part's land share. Parts\n"
         "                are --parts N equal strips of columns; without it the parts\n"
         "                --symmetry copies onto each other (halves; quarters for\n"
         "                mirror-xy and rotate90; the middle row or column of an odd\n"
         "                side left out), and 2 strips on a map without symmetry\n"
         "  reachable     the largest group of land cells free of obstacles joined\n"
         "                through their 8 neighbours, in percent of that land: how\n"
         "                much of it a unit can walk to from the best place";
}

void declarestats(CLI::App& sub, statsoptions& o) {
  declaremapoptions(sub, o.map, true, "Map name, UTF-8 (not used: nothing is saved)");
  declarefigureoptions(sub, o.figures);
  sub.add_flag("--json", o.json, "One JSON object instead of lines");
}

int statscommand(commandenv& env, const statsoptions& opts) {
  genstate& g = env.g;
  applymapoptions(g, opts.map);
  g.randseed = static_cast<uint32_t>(g.seed);
  mapstats s;
  {
    // The generation's progress on a terminal, gone before the figures.
    stagebar bar;
    const showsprogress shown(g.report, bar);
    buildgenmap(g, &s, opts.figures);
  }
  measurepassable(s, g.map->tilemap, passtable(g));
  const auto fields = statfields(g.seed, s);
  env.out << (opts.json ? statjson(fields, {{"partshares", partshares(s, true)}}) + "\n"
                        : statlines(fields) + "partshares\t" + partshares(s, false) + "\n")
          << std::flush;
  return 0;
}

}  // namespace kv
