#include "generation/buildmap.h"

#include <string>

#include "generation/pipeline.h"
#include "platform/errors.h"

namespace kv {
namespace {

// The phases index the grids and the chosen map type without further checks,
// so a run that would reach past them is refused before anything changes.
void checkready(const genstate& g) {
  checkmapsize(g.mapwidth, g.mapheight);
  const auto cells = static_cast<size_t>(int64_t{g.mapwidth} * g.mapheight) + 1;
  if (g.classmap.size() != cells || g.drawmap.size() != cells || g.tilemap.size() != cells)
    throw refusal("Сетки карты не подготовлены для размера " + std::to_string(g.mapwidth) +
                  " × " + std::to_string(g.mapheight) + ".");
  if (g.maptype >= g.maptypes.size())
    throw refusal("Тип карты " + std::to_string(g.maptype) + " не загружен.");
}

}  // namespace

void buildmap(genstate& g) {
  checkready(g);
  // generatemap leaves drawmap 1 in every map cell: the first shape has to
  // clear all of it.
  gridbox box = gridbox::whole(g);
  islandphase(g, box);
  lakephase(g, box);
  applylandrules(g);
  markshore(g);
  basetiles(g);
  shoretiles(g);
  shorefallback(g);
  placeobstacles(g);
  colourpass(g);
}

}  // namespace kv
