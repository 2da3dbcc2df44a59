// A whole map type from fuzzed files: the description file and the palette,
// land-rule, shore-rule and obstacle files under the names the bundled
// temperate type uses, loaded as at start-up; a type that loads is then used
// to generate a small map, so that hostile rule tables meet the generator.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/maptypes.h"
#include "fuzzsupport.h"
#include "generation/genstate.h"
#include "output/commands.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvfuzz::freshfolder();
  const std::vector<std::string> p = kvfuzz::pieces(data, size, 5);
  kvfuzz::put("maps/randomizer/temperate.nfo", p[0]);
  kvfuzz::put("maps/randomizer/temperate.pal", p[1]);
  kvfuzz::put("maps/randomizer/temperate.land", p[2]);
  kvfuzz::put("maps/randomizer/temperate.shore", p[3]);
  kvfuzz::put("maps/randomizer/temperate.obs", p[4]);
  // Kept from input to input: the catalogue's 255 records are then refilled
  // in place rather than allocated anew, which would cost most of the time.
  static kv::genstate g;
  kv::setdefaults(g);
  try {
    kv::loadmaptypes(g.mapsdir, g.maptypes);
    g.mapwidth = 24;
    g.mapheight = 20;
    g.islandcount = 3;
    g.lakecount = 1;
    g.islandsize = 4;
    g.lakesize = 2;
    g.objectcount = 20;
    g.randseed = static_cast<uint32_t>(size);
    kv::generatemap(g);
  } catch (const kv::kverror&) {
  }
  return 0;
}
