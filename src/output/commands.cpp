#include "output/commands.h"

#include <algorithm>
#include <string>

#include "generation/buildmap.h"
#include "generation/progress.h"
#include "output/classic.h"
#include "output/container.h"
#include "output/pieces.h"
#include "output/staging.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {
namespace {

std::vector<text> savenative(const genstate& g, const genmap& m) {
  step(g.report, stage::save, 0, 6);
  deletefile(previewpath(g));
  clearworkdir(g);
  writemapdat(m, g.workdir + "\\map.dat");
  step(g.report, stage::save, 2, 6);
  writeminibmp(m, g.workdir + "\\minimap.bmp");
  step(g.report, stage::save, 3, 6);
  writemapcfg(m, g.packmode, g.mapname, g.workdir + "\\map.cfg");

  const std::vector<text> targets = savetargets(g);
  staging out;
  switch (g.packmode) {
    case packing::compact:
      packfolder(g.workdir, out.stage(targets[0]));
      break;
    case packing::full:
      copyfile(g.mapsdir + m.type.blocksfile, g.workdir + "\\blocks.bmp", g.mapsdir);
      copyfile(g.mapsdir + m.type.passfile, g.workdir + "\\pass.dat", g.mapsdir);
      packfolder(g.workdir, out.stage(targets[0]));
      break;
    case packing::open:
      copyfile(g.workdir + "\\map.cfg", out.stage(targets[0]));
      copyfile(g.workdir + "\\map.dat", out.stage(targets[1]));
      step(g.report, stage::save, 4, 6);
      copyfile(g.workdir + "\\minimap.bmp", out.stage(targets[2]));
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
  writemapdat(m, g.workdir + "\\bigmap.dat");
  step(g.report, stage::save, 2, 6);
  writeminidat(m, g.workdir + "\\minimap.dat");
  writeclassiccfg(m, g.workdir);
  copyfile(g.mapsdir + m.type.passfile, g.workdir + "\\passtab.dat", g.mapsdir);
  cuttiles(g.mapsdir + m.type.blocksfile, g.workdir, g.mapsdir);
  step(g.report, stage::save, 3, 6);

  staging out;
  buildwrl(g.workdir, out.stage(savetargets(g)[0]));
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
    writeminibmp(*g.map, out.stage(preview));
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
  infile in(source);
  if (!within.empty()) in.confine(within);
  outfile out(destination);
  // Tile sheets may be large: a chunk at a time, never the whole file in memory.
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<uint64_t>(in.size(), 1u << 20)));
  while (!in.eof()) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), in.size() - in.pos()));
    in.read(chunk.data(), n);
    out.write(chunk.data(), n);
  }
  out.close();
}

}  // namespace kv
