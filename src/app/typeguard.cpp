/*
 * Decides which loaded map types may be used. guardmaptype runs the checker on one type and
 * records either a breaking error in unusable or a note on shared tiles in caveat. reloadchanged
 * sends types whose files changed through the same reading and guarding, updating them in place so
 * list positions stay valid.
 */
#include "app/typeguard.h"

#include "authoring/tileuse.h"
#include "authoring/typecheck.h"
#include "catalogue/maptypes.h"
#include "platform/errors.h"
#include "platform/filestamp.h"

namespace kv {
namespace {

const char* kindname(tilekind k) {
  switch (k) {
    case tilekind::water: return "воды";
    case tilekind::land: return "суши";
    case tilekind::coast: return "берега";
    case tilekind::obstacle: return "препятствия";
  }
  return "";
}

}  // namespace

std::string sharedtilescaveat(const mapsdbtyp& t) {
  const std::vector<tileoverlap> shared = overlappingtiles(t);
  if (shared.empty()) return {};
  std::string pairs;
  for (const tileoverlap& o : shared)
    pairs += (pairs.empty() ? "" : ", ") + std::to_string(o.tile) + " (" + kindname(o.first) + " и " +
             kindname(o.second) + ")";
  return typefault(t, std::string("рисует одними тайлами клетки разных видов: ") + pairs +
                          ". Карты делаются и сохраняются как обычно; только чтение карты по её тайлам "
                          "(классы клеток при экспорте в Tiled, kvrand import) не различает такие клетки "
                          "и считает их клетками первого вида в порядке вода, суша, берег, препятствие.");
}

void guardmaptype(const text& mapsdir, mapsdbtyp& t, int index) {
  // A type that failed to load keeps its own message instead of getting the checker's.
  if (!t.unusable.empty()) return;
  const typereport r = checkmaptype(mapsdir, t.sourcefile, index);
  if (const finding* f = firstbreaking(r)) {
    t.unusable = typefault(t, "даёт испорченные карты и не используется: " + findingline(*f) + ".");
    t.breaksmaps = true;
    return;
  }
  // Assigned even when empty, so a caveat from an earlier reading goes once no tile is shared.
  t.caveat = sharedtilescaveat(t);
}

std::vector<size_t> reloadchanged(genstate& g) {
  std::vector<size_t> changed;
  for (size_t k = 0; k < g.maptypes.size(); ++k) {
    mapsdbtyp& t = g.maptypes[k];
    // The empty test also protects front() below, which needs at least one stamp.
    if (t.stamps.empty() || !stampschanged(t.stamps)) continue;
    // Copied, as is sourcefile below, because readmaptype is given t itself to fill while it still
    // needs these values.
    const std::filesystem::path description = t.stamps.front().host;
    try {
      readmaptype(g.mapsdir, text(t.sourcefile), description, t);
      guardmaptype(g.mapsdir, t, static_cast<int>(k));
    } catch (const kverror&) {
      // Marked unusable, with the file that failed.
    }
    // Reached after a failed reading as well, so the caller also learns of types that have just
    // become unusable.
    changed.push_back(k);
  }
  return changed;
}

}  // namespace kv
