#include <cstdint>
#include <string>

#include "output/classic.h"
#include "output/pieces.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {

void checkclassicfit(const genstate& g) {
  const mapsdbtyp& type = gridtype(g);
  if (g.gridwidth > UINT16_MAX || g.gridheight > UINT16_MAX || type.tilecount < 0 ||
      type.tilecount > UINT16_MAX)
    throw refusal("Карта " + std::to_string(g.gridwidth) + "×" + std::to_string(g.gridheight) +
                  " с " + std::to_string(type.tilecount) +
                  " тайлами не помещается в формат QorClassic: ширина, высота и число тайлов "
                  "должны быть не больше 65535.");
}

void writeclassiccfg(const genstate& g) {
  const mapsdbtyp& type = gridtype(g);
  writetextfile(g.workdir + "\\map.cfg", {"X=" + numtext(g.gridwidth), "Y=" + numtext(g.gridheight),
                                          "TileN=" + numtext(type.tilecount)});
  const uint8_t header[5] = {0x57, 0x52, 0x4C, 0x01, 0x00};  // "WRL", 1, 0
  writewholefile(g.workdir + "\\hdr.dat", header, sizeof header);
  writewholefile(g.workdir + "\\pallete.dat", type.palette.data(), type.palette.size());
}

}  // namespace kv
