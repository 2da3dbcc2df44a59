/*
 * Writes a generated map to disk, in the native format or the classic one. savecommand calls
 * savemap, which turns down a bad name, format or packing and hands over to savenative or
 * saveclassic. Both fill an emptied work folder with the pieces, build the result from it through
 * a staging object, and return what its commit reports.
 */
#include <string>

#include "output/classic.h"
#include "output/commands.h"
#include "output/container.h"
#include "output/pieces.h"
#include "output/staging.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {
namespace {

std::vector<text> savenative(genstate& g) {
  const mapsdbtyp& type = gridtype(g);
  deletefile(previewpath(g));
  // Leftovers have to go first: packing takes the folder as it stands, so a stale file would end
  // up in the container.
  clearworkdir(g);
  writemapdat(g);
  writeminibmp(g, true);
  writemapcfg(g);

  const text stem = g.mapsdir + g.mapname;
  staging out;
  switch (g.packmode) {
    case 0:
      packfolder(g.workdir, out.stage(stem + ".kvmap"));
      break;
    case 1:
      // Full packing puts the tile sheet and passability table into the folder before packfolder
      // runs, or they would not be packed.
      copyfile(g.mapsdir + type.blocksfile, g.workdir + "\\blocks.bmp", g.mapsdir);
      copyfile(g.mapsdir + type.passfile, g.workdir + "\\pass.dat", g.mapsdir);
      packfolder(g.workdir, out.stage(stem + ".kvmap"));
      break;
    default:
      copyfile(g.workdir + "\\map.cfg", out.stage(stem + ".cfg"));
      copyfile(g.workdir + "\\map.dat", out.stage(stem + ".dat"));
      copyfile(g.workdir + "\\minimap.bmp", out.stage(stem + "-minimap.bmp"));
      break;
  }
  std::vector<text> saved = out.commit();
  clearworkdir(g);
  return saved;
}

std::vector<text> saveclassic(genstate& g, userchoices& ask) {
  const mapsdbtyp& type = gridtype(g);
  checkclassicfit(g);
  if (g.gridwidth != 112 || g.gridheight != 112) {
    // Asked before anything is deleted or written here, so declining returns an empty list and
    // leaves the work folder as it was.
    if (!ask.confirmclassicsize(classicsizequestion())) return {};
  }
  deletefile(previewpath(g));
  clearworkdir(g);
  writemapdat(g);
  writeminidat(g);
  writeclassiccfg(g);
  copyfile(g.mapsdir + type.passfile, g.workdir + "\\passtab.dat", g.mapsdir);
  cuttiles(g);

  staging out;
  buildwrl(g.workdir, out.stage(g.mapsdir + g.mapname + ".wrl"));
  std::vector<text> saved = out.commit();
  clearworkdir(g);
  return saved;
}

}  // namespace

void checkmapname(const genstate& g) {
  // The longest file name the chosen format makes from the map name.
  const text suffix = g.outformat == 1 ? ".wrl" : g.packmode == 2 ? "-minimap.bmp" : ".kvmap";
  if (!plainfilename(g.mapname, suffix))
    throw ioerror("Invalid filename", toutf8(g.mapsdir + g.mapname));
}

text classicsizequestion() {
  return w1251(
      "Vavove: Данная карта не будет работать в QorClassic, т.к. размер отличен от 112х112.\n\r"
      "Всё равно?");
}

std::vector<text> savemap(genstate& g, userchoices& ask) {
  gridtype(g);
  checkmapname(g);
  if (g.outformat > 1) throw refusal("Неизвестный формат карты: " + std::to_string(g.outformat) + ".");
  if (g.outformat == 1) return saveclassic(g, ask);
  // Checked after the classic branch, which has no use for packmode. Values above 2 thus never
  // reach the default case of savenative, which writes loose files.
  if (g.packmode > 2) throw refusal("Неизвестный способ упаковки: " + std::to_string(g.packmode) + ".");
  return savenative(g);
}

std::vector<text> savecommand(genstate& g, userchoices& ask) {
  std::vector<text> saved = savemap(g, ask);
  // Reached after a declined question too, but not when savemap throws.
  deletefile(previewpath(g));
  return saved;
}

}  // namespace kv
