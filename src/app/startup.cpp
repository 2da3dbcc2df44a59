#include "app/startup.h"

#include "app/parallel.h"
#include "app/workspace.h"
#include "catalogue/maptypes.h"
#include "output/commands.h"
#include "output/presets.h"
#include "output/staging.h"
#include "platform/files.h"

namespace kv {

void startup(genstate& g, std::vector<text>* presetnames) {
  setdefaults(g);
  // Nothing is emptied or written outside a workspace.
  checkworkspace(g);
  // One map at a time: its long passes may use every core.
  g.threads = machinejobs();
  clearworkdir(g);
  deletefile(previewpath(g));
  removeleftovers(g);
  g.presets.assign(1, presettyp{});
  loadmaptypes(g.mapsdir, g.maptypes);
  if (presetnames) loadpresets(g, *presetnames);
}

}  // namespace kv
