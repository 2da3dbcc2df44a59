// The tile-sheet cutter of the classic format over any bytes as the sheet.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzzsupport.h"
#include "generation/genstate.h"
#include "output/classic.h"
#include "output/commands.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvfuzz::freshfolder();
  kv::genstate g;
  kv::setdefaults(g);
  kv::clearworkdir(g);  // the tiles of the input before
  kvfuzz::put("maps/sheet.bmp", std::string(reinterpret_cast<const char*>(data), size));
  kv::mapsdbtyp t;
  t.blocksfile = "sheet.bmp";
  g.maptypes = {t};
  g.maptypenames = {"t"};
  g.maptypecount = 1;
  g.classmap.assign(2, 0);
  g.drawmap.assign(2, 0);
  g.tilemap.assign(2, 0);
  g.gridwidth = 1;
  g.gridheight = 1;
  g.gridmaptype = 0;
  g.generated = true;
  try {
    kv::cuttiles(g);
  } catch (const kv::kverror&) {
  }
  return 0;
}
