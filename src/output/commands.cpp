#include "output/commands.h"

#include <string>

#include "generation/buildmap.h"
#include "output/classic.h"
#include "output/container.h"
#include "output/pieces.h"
#include "output/staging.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {
namespace {

std::vector<text> savenative(const genstate& g, const genmap& m) {
  deletefile(previewpath(g));
  clearworkdir(g);
  writemapdat(m, g.workdir + "\\map.dat");
  writeminibmp(m, g.workdir + "\\minimap.bmp");
  writemapcfg(m, g.packmode, g.mapname, g.workdir + "\\map.cfg");

  const std::vector<text> targets = savetargets(g);
  staging out;
  switch (g.packmode) {
    case packing::compact:
      packfolder(g.workdir, out.stage(targets[0]));
      break;
    case packing::full:
      copyfile(g.mapsdir + m.type.blocksfile, g.workdir + "\\blocks.bmp");
      copyfile(g.mapsdir + m.type.passfile, g.workdir + "\\pass.dat");
      packfolder(g.workdir, out.stage(targets[0]));
      break;
    case packing::open:
      copyfile(g.workdir + "\\map.cfg", out.stage(targets[0]));
      copyfile(g.workdir + "\\map.dat", out.stage(targets[1]));
      copyfile(g.workdir + "\\minimap.bmp", out.stage(targets[2]));
      break;
  }
  std::vector<text> saved = out.commit();
  clearworkdir(g);
  return saved;
}

std::vector<text> saveclassic(const genstate& g, const genmap& m, userchoices& ask) {
  checkclassicfit(m);
  if (m.width != 112 || m.height != 112) {
    if (!ask.confirmclassicsize(classicsizequestion())) return {};
  }
  deletefile(previewpath(g));
  clearworkdir(g);
  writemapdat(m, g.workdir + "\\bigmap.dat");
  writeminidat(m, g.workdir + "\\minimap.dat");
  writeclassiccfg(m, g.workdir);
  copyfile(g.mapsdir + m.type.passfile, g.workdir + "\\passtab.dat");
  cuttiles(g.mapsdir + m.type.blocksfile, g.workdir);

  staging out;
  buildwrl(g.workdir, out.stage(savetargets(g)[0]));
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

void buildgenmap(genstate& g, mapstats* stats) {
  checkmapsize(g.mapwidth, g.mapheight);
  if (g.maptype >= g.maptypes.size())
    throw refusal("Тип карты не загружен: выберите тип карты из списка.");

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
  writeminibmp(*g.map, previewpath(g));
  clearworkdir(g);
}

std::vector<text> savemap(const genstate& g, userchoices& ask) {
  if (!g.map) throw refusal("Карта ещё не создана: сначала создайте её кнопкой «Сделать!».");
  checkplainname(g.mapname, g.mapsdir + g.mapname);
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

void copyfile(const text& source, const text& destination) {
  std::vector<uint8_t> bytes;
  {
    infile in(source);
    bytes = in.readrest();
  }
  outfile out(destination);
  out.write(bytes);
  out.close();
}

}  // namespace kv
