#include "generation/genmap.h"

#include <algorithm>
#include <string>
#include <utility>

#include "generation/genstate.h"
#include "generation/progress.h"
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
  // The grids of a 16384 x 16384 map are most of a gigabyte of fresh memory,
  // seconds to touch: they are filled in bands with a progress point after
  // each, the first share of the islands stage, so the user sees the work
  // start and a cancel is heard. Without a sink a point costs a pointer test.
  const size_t band = size_t{1} << 24;
  const int64_t bands = 2 * static_cast<int64_t>((cells + 1 + band - 1) / band);
  const int64_t slots = int64_t{g.islandcount} + 2;  // islandphase's shapes take the rest
  int64_t done = 0;
  step(g.report, stage::islands, 0, 1);
  const auto fill = [&](auto& v, auto value) {
    reservegrid(v, cells + 1);
    v.clear();
    for (size_t at = 0; at < cells + 1; at += band) {
      v.insert(v.end(), std::min(band, cells + 1 - at), value);
      step(g.report, stage::islands, ++done, bands * slots);
    }
  };
  fill(g.tilemap, uint16_t{0});
  fill(g.classmap, uint8_t{water});
  g.classmap[cells] = 0;
  // Shapes are drawn in windows of their own (shapecanvas).
  g.drawmap = {};
}

genmap takemap(genstate& g) {
  return makegenmap(g.mapwidth, g.mapheight, g.maptype, g.maptypes.at(g.maptype),
                    std::move(g.classmap), std::move(g.tilemap));
}

}  // namespace kv
