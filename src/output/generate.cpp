#include "generation/buildmap.h"
#include "output/commands.h"
#include "output/pieces.h"
#include "platform/errors.h"

namespace kv {

void checkgenerate(const genstate& g) {
  checkmapsize(g.mapwidth, g.mapheight);
  if (g.maptype >= g.maptypenames.size() || g.maptype >= g.maptypes.size())
    throw refusal("Тип карты не загружен: выберите тип карты из списка.");
}

void generatemap(genstate& g) {
  checkgenerate(g);

  // From here on the grids no longer hold the last map; until buildmap has
  // finished there is no map to save.
  g.generated = false;
  g.gridwidth = g.mapwidth;
  g.gridheight = g.mapheight;
  g.gridmaptype = g.maptype;

  const size_t cells = gridcells(g);
  g.tilemap = std::vector<uint16_t>(cells + 1, 0);
  g.classmap = std::vector<uint8_t>(cells + 1, water);
  g.drawmap = std::vector<uint8_t>(cells + 1, water);
  g.classmap[cells] = 0;  // the extra cell past the map stays 0
  g.drawmap[cells] = 0;

  buildmap(g);
  g.generated = true;

  writeminibmp(g, false);
  clearworkdir(g);
}

}  // namespace kv
