/*
 * Builds the lines of map.cfg in memory and writes them in one call: the two grid dimensions
 * first, then four file names chosen by packmode, each behind its key.
 */
#include "output/pieces.h"
#include "platform/files.h"

namespace kv {

void writemapcfg(const genstate& g) {
  const mapsdbtyp& type = gridtype(g);
  std::vector<text> lines = {w1251("Размерx=") + numtext(g.gridwidth),
                             w1251("Размерy=") + numtext(g.gridheight)};
  const text map = w1251("Карта="), blocks = w1251("Блоки="),
             pass = w1251("Проходимость="), mini = w1251("Миникарта=");
  switch (g.packmode) {
    case 1:  // the tile sheet and passability table travel inside the container
      lines.insert(lines.end(), {map + "map.dat", blocks + "blocks.bmp", pass + "pass.dat",
                                 mini + "minimap.bmp"});
      break;
    case 2:  // loose files beside the description, named after the map
      // With mapname "isle" the grid is "isle.dat" and the minimap "isle-minimap.bmp"; the other
      // two names come from the map type.
      lines.insert(lines.end(),
                   {map + g.mapname + ".dat", blocks + type.blocksfile, pass + type.passfile,
                    mini + g.mapname + "-minimap.bmp"});
      break;
    // Any packmode other than 1 and 2 lands here.
    default:
      lines.insert(lines.end(), {map + "map.dat", blocks + type.blocksfile,
                                 pass + type.passfile, mini + "minimap.bmp"});
      break;
  }
  writetextfile(g.workdir + "\\map.cfg", lines);
}

}  // namespace kv
