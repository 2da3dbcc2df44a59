#include "cliuserchoices.h"

#include "output/classic.h"

namespace kv {

void checkclassicsave(const genstate& g, bool yes) {
  if (g.outformat != mapformat::classic) return;
  checkclassicfit(g.mapwidth, g.mapheight, g.maptypes[g.maptype].tilecount);
  // A question nobody can answer refuses the save before the map and its
  // preview are made.
  if ((g.mapwidth != 112 || g.mapheight != 112) && !cliuserchoices(yes).answerable())
    throw refusal(classicsizerefusal());
}

}  // namespace kv
