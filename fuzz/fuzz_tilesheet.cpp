// The tile sheet of the classic format over any bytes as the sheet: cut into
// tile bitmaps and joined into a world file, and read a row of tiles at a time
// straight into one. Both must give the same world file, or both fail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzzsupport.h"
#include "generation/genmap.h"
#include "generation/genstate.h"
#include "output/classic.h"
#include "output/commands.h"
#include "output/pieces.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace {

// A small map whose type has tiles tiles, its sheet and table in maps.
kv::genmap smallmap(int32_t tiles) {
  kv::mapsdbtyp t;
  t.blocksfile = "sheet.bmp";
  t.passfile = "sheet.pas";
  t.tilecount = tiles;
  std::vector<uint8_t> colours(6, 3);
  std::vector<uint16_t> cells = {0, 1, 2, 3, 4, 5};
  return kv::makegenmap(3, 2, 0, t, std::move(colours), std::move(cells));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvfuzz::freshfolder();
  kv::genstate g;
  kv::setdefaults(g);
  kv::clearworkdir(g);  // the tiles of the input before
  kvfuzz::drop("maps/joined.wrl");
  kvfuzz::drop("maps/straight.wrl");
  kvfuzz::put("maps/sheet.bmp", std::string(reinterpret_cast<const char*>(data), size));
  kvfuzz::put("maps/sheet.pas", std::string(30, '\1'));
  // Up to three rows of tiles: a count the sheet may or may not hold.
  const kv::genmap m = smallmap(size > 0 ? data[size - 1] % 31 : 0);

  bool joined = true, straight = true;
  try {
    kv::cuttiles("maps\\sheet.bmp", g.workdir, g.mapsdir);
    kv::writemapdat(m, g.workdir + "\\bigmap.dat");
    kv::writeminidat(m, g.workdir + "\\minimap.dat");
    kv::writeclassiccfg(m, g.workdir);
    kv::copyfile("maps\\sheet.pas", g.workdir + "\\passtab.dat");
    kv::buildwrl(g.workdir, "maps\\joined.wrl");
  } catch (const kv::kverror&) {
    joined = false;
  }
  try {
    kv::writewrl(kv::mapwrlparts(m, "maps\\sheet.bmp", "maps\\sheet.pas", g.mapsdir),
                 "maps\\straight.wrl");
  } catch (const kv::kverror&) {
    straight = false;
  }
  if (joined != straight) std::abort();
  if (joined && kv::readwholefile("maps\\joined.wrl") != kv::readwholefile("maps\\straight.wrl"))
    std::abort();
  return 0;
}
