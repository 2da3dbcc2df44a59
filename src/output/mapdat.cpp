/*
 * Writes the tile grid and the minimap colour grid from g into workdir, each in one call.
 */
#include "output/bytes.h"
#include "output/pieces.h"
#include "platform/files.h"

namespace kv {

void writemapdat(const genstate& g) {
  gridtype(g);
  const size_t cells = gridcells(g);
  std::vector<uint8_t> bytes;
  // Two bytes a cell: 100 cells make 200 bytes.
  bytes.reserve(2 * cells);
  for (size_t i = 0; i < cells; ++i) putu16(bytes, g.tilemap[i]);
  const text name = g.outformat == 0 ? "\\map.dat" : "\\bigmap.dat";
  writewholefile(g.workdir + name, bytes.data(), bytes.size());
}

void writeminidat(const genstate& g) {
  gridtype(g);
  writewholefile(g.workdir + "\\minimap.dat", g.classmap.data(), gridcells(g));
}

}  // namespace kv
