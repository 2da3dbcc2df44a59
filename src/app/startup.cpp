/*
 * Runs the start-up steps in a fixed order on one genstate. The workspace check comes before the
 * first deletion, so a refusal leaves the disk alone. A map type's input error is stored in the
 * notes and start-up goes on, while a preset's error leaves through the exception.
 */
#include "app/startup.h"

#include "app/parallel.h"
#include "app/workspace.h"
#include "app/typeguard.h"
#include "catalogue/maptypes.h"
#include "output/commands.h"
#include "output/presets.h"
#include "output/staging.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {

startupnotes startup(genstate& g, std::vector<text>* presetnames) {
  setdefaults(g);
  // Nothing is emptied or written outside a workspace.
  checkworkspace(g);
  // One map at a time: its long passes may use every core.
  g.threads = machinejobs();
  clearworkdir(g);
  deletefile(previewpath(g));
  const std::vector<text> stray = removeleftovers(g);
  g.presets.assign(1, presettyp{});
  startupnotes notes;
  for (const text& journal : stray)
    notes.warnings.push_back(hostpath(journal).string() +
                             ": журнал замены файлов, который эта программа здесь не писала или чьи файлы с "
                             "тех пор изменились; по нему ничего не сделано, названные в нём файлы не тронуты. "
                             "Если он не нужен, удалите его.");
  try {
    loadmaptypes(g.mapsdir, g.maptypes, &notes.warnings);
  } catch (const kverror&) {
    notes.typeerror = std::current_exception();
  }
  // Types that failed to load pass through too: guardmaptype returns at once for them. k must be
  // the list position, as the checker is given it.
  for (size_t k = 0; k < g.maptypes.size(); ++k) guardmaptype(g.mapsdir, g.maptypes[k], static_cast<int>(k));
  if (presetnames) loadpresets(g, *presetnames);
  return notes;
}

}  // namespace kv
