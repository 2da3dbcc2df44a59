/*
 * Refuses maps too large for 16-bit size fields, and writes a generated map's sizes, header and
 * palette as three separate files in the work folder; the writing does not run the size check
 * itself.
 */
#include <cstdint>
#include <string>

#include "output/classic.h"
#include "output/pieces.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {

void checkclassicfit(const genstate& g) {
  checkclassicfit(g.gridwidth, g.gridheight, gridtype(g).tilecount);
}

void checkclassicfit(int32_t width, int32_t height, int32_t tilecount) {
  // 65535 still passes, 65536 is refused.
  if (width > UINT16_MAX || height > UINT16_MAX || tilecount < 0 || tilecount > UINT16_MAX)
    throw refusal("Карта " + std::to_string(width) + "×" + std::to_string(height) +
                  " с " + std::to_string(tilecount) +
                  " тайлами не помещается в формат QorClassic: ширина, высота и число тайлов "
                  "должны быть не больше 65535.");
}

void writeclassiccfg(const genstate& g) {
  // Throws refusal when no map is generated or its grids are too small, before any file is
  // written.
  const mapsdbtyp& type = gridtype(g);
  writetextfile(g.workdir + "\\map.cfg", {"X=" + numtext(g.gridwidth), "Y=" + numtext(g.gridheight),
                                          "TileN=" + numtext(type.tilecount)});
  const uint8_t header[5] = {0x57, 0x52, 0x4C, 0x01, 0x00};  // "WRL", 1, 0
  writewholefile(g.workdir + "\\hdr.dat", header, sizeof header);
  writewholefile(g.workdir + "\\pallete.dat", type.palette.data(), type.palette.size());
}

}  // namespace kv
