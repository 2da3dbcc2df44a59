#include "generation/genmap.h"

#include <string>
#include <utility>

#include "generation/genstate.h"
#include "platform/errors.h"
#include "platform/memory.h"

namespace kv {

genmap makegenmap(int32_t width, int32_t height, uint8_t maptype, mapsdbtyp type,
                  std::vector<uint8_t> classmap, std::vector<uint16_t> tilemap) {
  genmap m;
  m.width = width;
  m.height = height;
  // The writers index both grids by the size: a mismatch would read past their end.
  if (width < 1 || height < 1 || classmap.size() < m.cells() || tilemap.size() < m.cells())
    throw refusal("Сетки карты не соответствуют карте " + std::to_string(width) + "×" +
                  std::to_string(height) + ": создайте карту заново.");
  classmap.resize(m.cells());
  tilemap.resize(m.cells());
  m.maptype = maptype;
  m.type = std::move(type);
  m.classmap = std::move(classmap);
  m.tilemap = std::move(tilemap);
  return m;
}

void preparegrids(genstate& g) {
  if (g.map) {
    g.classmap = std::move(g.map->classmap);
    g.tilemap = std::move(g.map->tilemap);
    g.map.reset();
  }
  const auto cells = static_cast<size_t>(int64_t{g.mapwidth} * g.mapheight);
  assigngrid<uint16_t>(g.tilemap, cells + 1, 0);
  assigngrid<uint8_t>(g.classmap, cells + 1, water);
  g.classmap[cells] = 0;
  // Shapes are drawn in windows of their own (shapecanvas).
  g.drawmap = {};
}

genmap takemap(genstate& g) {
  return makegenmap(g.mapwidth, g.mapheight, g.maptype, g.maptypes.at(g.maptype),
                    std::move(g.classmap), std::move(g.tilemap));
}

}  // namespace kv
