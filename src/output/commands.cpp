#include "output/commands.h"

#include <string>
#include <utility>

#include "generation/buildmap.h"
#include "generation/progress.h"
#include "output/classic.h"
#include "output/container.h"
#include "output/pieces.h"
#include "output/piecestream.h"
#include "output/staging.h"
#include "platform/errors.h"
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

std::vector<text> savenative(const genstate& g, const genmap& m) {
  step(g.report, stage::save, 0, 6);
  deletefile(previewpath(g));
  clearworkdir(g);

  // In the order the workspace receives them when they go through it: the
  // map's pieces, then in full packing the tile sheet and passability table,
  // which travel inside the container.
  std::vector<streampiece> pieces = {mapdatpiece(m), minibmppiece(m),
                                     mapcfgpiece(m, g.packmode, g.mapname)};
  std::vector<std::pair<text, text>> copies;  // name, source
  if (g.packmode == packing::full)
    copies = {{"blocks.bmp", g.mapsdir + m.type.blocksfile}, {"pass.dat", g.mapsdir + m.type.passfile}};
  std::vector<text> names;
  for (const streampiece& p : pieces) names.push_back(p.name);
  for (const auto& c : copies) names.push_back(c.first);

  const bool direct = straight(g, names, false);
  auto inworkspace = [&](const text& name) { return g.workdir + "\\" + name; };
  if (!direct)
    for (const streampiece& p : pieces) writepiece(p, inworkspace(p.name));
  for (const auto& [name, source] : copies) {
    pieces.push_back(copiedpiece(name, source, g.mapsdir));
    if (!direct) writepiece(pieces.back(), inworkspace(name));
  }
  step(g.report, stage::save, 2, 6);

  const std::vector<text> targets = savetargets(g);
  staging out;
  switch (g.packmode) {
    case packing::compact:
    case packing::full:
      packfolder(g.workdir, out.stage(targets[0]), direct ? pieces : std::vector<streampiece>{});
      break;
    case packing::open:
      // NAME.cfg, NAME.dat, NAME-minimap.bmp: map.cfg, map.dat, minimap.bmp.
      for (size_t i : {0, 1, 2}) {
        step(g.report, stage::save, 2 + static_cast<int64_t>(i), 6);
        const streampiece& piece = pieces[(i + 2) % 3];
        if (direct)
          writepiece(piece, out.stage(targets[i]));
        else
          writepiece(copiedpiece(piece.name, inworkspace(piece.name)), out.stage(targets[i]));
      }
      break;
  }
  // The last point a cancel takes effect: after it the old files are replaced.
  step(g.report, stage::save, 5, 6);
  std::vector<text> saved = out.commit();
  clearworkdir(g);
  return saved;
}

std::vector<text> saveclassic(const genstate& g, const genmap& m, userchoices& ask) {
  checkclassicfit(m);
  if (m.width != 112 || m.height != 112) {
    if (!ask.confirmclassicsize(classicsizequestion())) return {};
  }
  step(g.report, stage::save, 0, 6);
  deletefile(previewpath(g));
  clearworkdir(g);

  staging out;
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
  // The last point a cancel takes effect: after it the old file is replaced.
  step(g.report, stage::save, 5, 6);
  std::vector<text> saved = out.commit();
  clearworkdir(g);
  return saved;
}

}  // namespace

text classicsizequestion() {
  return w1251(
      "Vavove: Данная карта не будет работать в QorClassic, т.к. размер отличен от 112х112.\n\r"
      "Всё равно?");
}

text previewpath(const genstate& g) { return g.mapsdir + "randomizer\\tmpminimap.bmp"; }

void checkgenerate(const genstate& g) {
  checkmapsize(g.mapwidth, g.mapheight);
  if (g.maptype >= g.maptypes.size())
    throw refusal("Тип карты не загружен: выберите тип карты из списка.");
  if (!g.maptypes[g.maptype].unusable.empty()) throw refusal(g.maptypes[g.maptype].unusable);
}

void buildgenmap(genstate& g, mapstats* stats) {
  checkgenerate(g);

  preparegrids(g);
  if (stats) {
    *stats = buildmeasured(g, statlevel::full);
    colourpass(g);
  } else {
    buildmap(g);
  }
  g.map = takemap(g);
}

void generatemap(genstate& g) {
  buildgenmap(g);
  step(g.report, stage::preview, 0, 1);
  // The preview appears whole or not at all: a full disk leaves no truncated
  // bitmap, and no older one that would pass for this map's.
  const text preview = previewpath(g);
  try {
    staging out;
    writepiece(minibmppiece(*g.map), out.stage(preview));
    out.commit();
  } catch (...) {
    deletefile(preview);
    throw;
  }
  clearworkdir(g);
}

void checkmapname(const genstate& g) {
  // The longest file name the chosen format makes from the map name.
  const text suffix = g.outformat == mapformat::classic ? ".wrl"
                      : g.packmode == packing::open     ? "-minimap.bmp"
                                                        : ".kvmap";
  checkplainname(g.mapname, g.mapsdir + g.mapname, suffix);
}

std::vector<text> savemap(const genstate& g, userchoices& ask) {
  if (!g.map) throw refusal("Карта ещё не создана: сначала создайте её кнопкой «Сделать!».");
  // The type may have been found broken since the map was made from it.
  if (g.map->maptype < g.maptypes.size() && !g.maptypes[g.map->maptype].unusable.empty())
    throw refusal(g.maptypes[g.map->maptype].unusable);
  checkmapname(g);
  switch (g.outformat) {
    case mapformat::classic:
      return saveclassic(g, *g.map, ask);
    case mapformat::native:
      if (g.packmode > packing::open)
        throw refusal("Неизвестный способ упаковки: " +
                      std::to_string(static_cast<int>(g.packmode)) + ".");
      return savenative(g, *g.map);
  }
  throw refusal("Неизвестный формат карты: " + std::to_string(static_cast<int>(g.outformat)) + ".");
}

std::vector<text> savetargets(const genstate& g) {
  const text stem = g.mapsdir + g.mapname;
  if (g.outformat == mapformat::classic) return {stem + ".wrl"};
  if (g.packmode == packing::open) return {stem + ".cfg", stem + ".dat", stem + "-minimap.bmp"};
  return {stem + ".kvmap"};
}

void clearworkdir(const genstate& g) {
  for (const direntry& e : listdir(g.workdir + "\\*.*"))
    if (!e.folder) deletefile(e.host);
}

void copyfile(const text& source, const text& destination, const text& within) {
  // Tile sheets may be large: a chunk at a time, never the whole file in memory.
  writepiece(copiedpiece(text(), source, within), destination);
}

}  // namespace kv
