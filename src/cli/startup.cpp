#include "startup.h"

#include "catalogue/maptypes.h"
#include "output/commands.h"
#include "output/staging.h"
#include "platform/files.h"

namespace kv {

void startup(genstate& g) {
  setdefaults(g);
  clearworkdir(g);
  deletefile(previewpath(g));
  removeleftovers(g);
  g.presets.assign(1, presettyp{});
  loadmaptypes(g);
}

int loadedtypes(const genstate& g) {
  // With no description file the catalogue keeps its empty records; the count
  // is what was loaded.
  return g.maptypecount;
}

}  // namespace kv
