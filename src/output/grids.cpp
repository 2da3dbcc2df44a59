#include "output/pieces.h"

#include "platform/errors.h"

namespace kv {

size_t gridcells(const genstate& g) {
  return static_cast<size_t>(g.gridwidth) * static_cast<size_t>(g.gridheight);
}

const mapsdbtyp& gridtype(const genstate& g) {
  if (!g.generated) throw refusal("Карта ещё не создана: сначала создайте её кнопкой «Сделать!».");
  const size_t cells = gridcells(g);
  // The writers index the grids by the recorded size; a mismatch would read
  // past their end, so it is caught here rather than trusted.
  if (g.gridwidth < 1 || g.gridheight < 1 || g.gridmaptype >= g.maptypes.size() ||
      g.classmap.size() < cells || g.drawmap.size() < cells || g.tilemap.size() < cells)
    throw refusal("Сетки карты не соответствуют созданной карте: создайте карту заново.");
  return g.maptypes[g.gridmaptype];
}

}  // namespace kv
