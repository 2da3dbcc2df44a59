/*
 * Gives the settings their start-up values; the seed, map type, land plan, grids and last map stay
 * as they were.
 */
#include "generation/genstate.h"

namespace kv {

void setdefaults(genstate& g) {
  g.mapname = "Random";
  g.mapwidth = 112;
  g.mapheight = 112;
  g.islandcount = 24;
  g.lakecount = 12;
  g.islandsize = 10;
  g.lakesize = 4;
  g.objectcount = 100;
  g.presetindex = 0;
  g.outformat = 0;
  g.packmode = 0;
  g.mapsdir = "maps\\";
  g.workdir = "temp";
}

}  // namespace kv
