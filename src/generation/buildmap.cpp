#include "generation/buildmap.h"

#include <algorithm>
#include <string>

#include "generation/pipeline.h"
#include "generation/progress.h"
#include "platform/errors.h"

namespace kv {

// The phases index the grids and the chosen map type without further checks,
// so a run that would reach past them is refused before anything changes.
void checkready(const genstate& g) {
  checkmapsize(g.mapwidth, g.mapheight);
  const auto cells = static_cast<size_t>(int64_t{g.mapwidth} * g.mapheight) + 1;
  if (g.classmap.size() != cells || g.tilemap.size() != cells)
    throw refusal("Сетки карты не подготовлены для размера " + std::to_string(g.mapwidth) +
                  " × " + std::to_string(g.mapheight) + ".");
  if (g.maptype >= g.maptypes.size())
    throw refusal("Тип карты " + std::to_string(g.maptype) + " не загружен.");
  checklandplan(g);
}

void checkmapsize(int32_t width, int32_t height) {
  if (width >= 1 && height >= 1 && int64_t{width} * height <= maxmapcells) return;
  throw refusal("Недопустимый размер карты: " + std::to_string(width) + " × " +
                std::to_string(height) +
                ". Ширина и высота должны быть не меньше 1, а клеток не больше " +
                std::to_string(maxmapcells) + " (16384 × 16384).");
}

void buildstage(genstate& g, statlevel stage, mapstats* stats) {
  switch (stage) {
    case statlevel::land: {
      checkready(g);
      // The first shape starts from a drawing surface of 1s over the whole map;
      // over a mask it starts from the mask, as any later shape would.
      gridbox box = gridbox::whole(g);
      if (g.plan.mask) {
        drawmask(g);
        box = gridbox{};
      }
      islandphase(g, box);
      lakephase(g, box);
      g.shapecanvas = {};
      step(g.report, stage::landrules, 0, 1);
      if (!g.plan.any()) {
        applylandrules(g);
      } else {
        copyorbits(g);
        // The border holds a value of no class while the land rules run: it is
        // neither water that could turn into land nor land that would spread.
        fillmargin(g, 0);
        // Only the orbits of cells the rules changed can differ from one
        // part of the map to another, and once joined only the cells about
        // those the join changed can turn again.
        std::vector<int64_t> changed, joined;
        landrulepasses(g, &changed);
        while (joinorbits(g, changed, &joined)) {
          changed.clear();
          landrulepasses(g, &changed, &joined);
          joined.clear();
        }
        fillmargin(g, water);
      }
      return;
    }
    case statlevel::coast:
      step(g.report, stage::shore, 0, 1);
      markshore(g);
      if (stats) stats->coast = std::count(g.classmap.begin(), g.classmap.end() - 1, shore);
      return;
    case statlevel::full: {
      // Base tiles, shore tiles and the fallback's water tiles for the shore
      // cells no rule covered.
      step(g.report, stage::tiles, 0, 1);
      const int64_t fallbacks = tilepass(g);
      if (stats) stats->fallbacks = fallbacks;
      step(g.report, stage::obstacles, 0, 1);
      const int32_t placed = placeobstacles(g);
      if (stats) stats->obstacles = placed;
      return;
    }
  }
}

void buildphases(genstate& g, statlevel level, mapstats* stats) {
  for (const statlevel stage : {statlevel::land, statlevel::coast, statlevel::full})
    if (stage <= level) buildstage(g, stage, stats);
}

void buildmap(genstate& g) {
  buildphases(g, statlevel::full, nullptr);
  step(g.report, stage::colours, 0, 1);
  colourpass(g);
}

}  // namespace kv
