#include "app/typeguard.h"

#include "authoring/typecheck.h"
#include "catalogue/maptypes.h"
#include "platform/errors.h"
#include "platform/filestamp.h"

namespace kv {

void guardmaptype(const text& mapsdir, mapsdbtyp& t, int index) {
  if (!t.unusable.empty()) return;
  const typereport r = checkmaptype(mapsdir, t.sourcefile, index);
  if (const finding* f = firstbreaking(r))
    t.unusable = typefault(t, "даёт испорченные карты и не используется: " + findingline(*f) + ".");
}

std::vector<size_t> reloadchanged(genstate& g) {
  std::vector<size_t> changed;
  for (size_t k = 0; k < g.maptypes.size(); ++k) {
    mapsdbtyp& t = g.maptypes[k];
    if (t.stamps.empty() || !stampschanged(t.stamps)) continue;
    const std::filesystem::path description = t.stamps.front().host;
    try {
      readmaptype(g.mapsdir, text(t.sourcefile), description, t);
      guardmaptype(g.mapsdir, t, static_cast<int>(k));
    } catch (const kverror&) {
      // Marked unusable, with the file that failed.
    }
    changed.push_back(k);
  }
  return changed;
}

}  // namespace kv
