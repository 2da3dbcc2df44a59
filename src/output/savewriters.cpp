#include "output/savewriters.h"

#include <string>
#include <utility>

#include "generation/progress.h"
#include "output/classic.h"
#include "output/commands.h"
#include "output/container.h"
#include "output/pieces.h"
#include "output/piecestream.h"
#include "output/savemodes.h"
#include "output/staging.h"
#include "platform/files.h"

namespace kv {
namespace {

// Whether a save can write its pieces straight into the result instead of
// into the workspace and out again, with the same bytes and the same
// failures. It can unless the workspace is missing or cannot be written to,
// or clearing it left something (a folder, a file that could not be deleted)
// under the name of a piece, letter case ignored: writing the piece there
// would fail or replace it. tilebitmaps: the classic tile bitmaps
// "tile-N.bmp" are among the pieces. Anything else left in the workspace is
// packed beside the pieces by the container's one listing rule, as it would
// be from the workspace.
bool straight(const genstate& g, const std::vector<text>& pieces, bool tilebitmaps) {
  if (!folderwritable(g.workdir)) return false;
  for (const direntry& e : listdir(g.workdir + "\\*.*")) {
    const text name = w1251upper(e.name);
    if (tilebitmaps && name.rfind("TILE-", 0) == 0) return false;
    for (const text& piece : pieces)
      if (name == w1251upper(piece)) return false;
  }
  return true;
}

// The pieces of a native map, ready to be packed or laid out: written into
// the workspace first unless they can go straight into the result.
struct nativepieces {
  std::vector<streampiece> pieces;
  bool direct = false;
};

text inworkspace(const genstate& g, const text& name) { return g.workdir + "\\" + name; }

nativepieces preparenative(const genstate& g, const genmap& m) {
  step(g.report, stage::save, 0, 6);
  deletefile(previewpath(g));
  clearworkdir(g);

  // In the order the workspace receives them when they go through it: the
  // map's pieces, then in full packing the tile sheet and passability table,
  // which travel inside the container.
  nativepieces n;
  n.pieces = {mapdatpiece(m), minibmppiece(m), mapcfgpiece(m, g.packmode, g.mapname)};
  std::vector<std::pair<text, text>> copies;  // name, source
  if (savemodeof(g).sheetinside)
    copies = {{"blocks.bmp", g.mapsdir + m.type.blocksfile}, {"pass.dat", g.mapsdir + m.type.passfile}};
  std::vector<text> names;
  for (const streampiece& p : n.pieces) names.push_back(p.name);
  for (const auto& c : copies) names.push_back(c.first);

  n.direct = straight(g, names, false);
  if (!n.direct)
    for (const streampiece& p : n.pieces) writepiece(p, inworkspace(g, p.name));
  for (const auto& [name, source] : copies) {
    n.pieces.push_back(copiedpiece(name, source, g.mapsdir));
    if (!n.direct) writepiece(n.pieces.back(), inworkspace(g, name));
  }
  step(g.report, stage::save, 2, 6);
  return n;
}

// Replaces the older map by the staged files and empties the workspace.
std::vector<text> finish(const genstate& g, staging& out) {
  // The last point a cancel takes effect: after it the old files are replaced.
  step(g.report, stage::save, 5, 6);
  std::vector<text> saved = out.commit();
  clearworkdir(g);
  return saved;
}

}  // namespace

std::vector<text> savecontainer(const genstate& g, const genmap& m) {
  const nativepieces n = preparenative(g, m);
  staging out(g.mapsindex.get());
  packfolder(g.workdir, out.stage(savetargets(g)[0]), n.direct ? n.pieces : std::vector<streampiece>{});
  return finish(g, out);
}

std::vector<text> saveloose(const genstate& g, const genmap& m) {
  const nativepieces n = preparenative(g, m);
  const std::vector<text> targets = savetargets(g);
  staging out(g.mapsindex.get());
  // NAME.cfg, NAME.dat, NAME-minimap.bmp: map.cfg, map.dat, minimap.bmp.
  for (size_t i : {0, 1, 2}) {
    step(g.report, stage::save, 2 + static_cast<int64_t>(i), 6);
    const streampiece& piece = n.pieces[(i + 2) % 3];
    if (n.direct)
      writepiece(piece, out.stage(targets[i]));
    else
      writepiece(copiedpiece(piece.name, inworkspace(g, piece.name)), out.stage(targets[i]));
  }
  return finish(g, out);
}

std::vector<text> saveclassic(const genstate& g, const genmap& m) {
  step(g.report, stage::save, 0, 6);
  deletefile(previewpath(g));
  clearworkdir(g);

  staging out(g.mapsindex.get());
  outfile& target = out.stage(savetargets(g)[0]);
  const text sheet = g.mapsdir + m.type.blocksfile, pass = g.mapsdir + m.type.passfile;
  if (straight(g, {"bigmap.dat", "minimap.dat", "map.cfg", "hdr.dat", "pallete.dat", "passtab.dat"},
               true)) {
    writewrl(mapwrlparts(m, sheet, pass, g.mapsdir), target);
  } else {
    writemapdat(m, g.workdir + "\\bigmap.dat");
    writeminidat(m, g.workdir + "\\minimap.dat");
    writeclassiccfg(m, g.workdir);
    copyfile(pass, g.workdir + "\\passtab.dat", g.mapsdir);
    cuttiles(sheet, g.workdir, g.mapsdir);
    buildwrl(g.workdir, target);
  }
  return finish(g, out);
}

}  // namespace kv
