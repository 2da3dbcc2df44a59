/*
 * Brings a map drawn in Tiled into the same save path a generated map takes. The options are
 * settled first; then the file is read, its map type chosen, its tileset checked against that type
 * and its cells converted to a genmap. That map, with its type and size, goes into env.g, from
 * which savecommand works.
 */
#include "importcmd.h"

#include <filesystem>
#include <iostream>

#include "app/maptypechoice.h"
#include "app/mapcommands.h"
#include "app/tiledimport.h"
#include "cliuserchoices.h"
#include "mapoptions.h"
#include "optionvalues.h"
#include "output/commands.h"
#include "output/tiledread.h"
#include "platform/files.h"
#include "platform/shown.h"
#include "progressbar.h"
#include "tiledexport.h"

namespace kv {

std::string importfooter() {
  return "MAP is a Tiled map (.tmx, or .tmj or .json as Tiled writes JSON, each also as\n"
         ".gz): orthogonal, tiles of\n"
         "64 x 64, one tile layer (or the one --layer names) of one tileset, every cell a\n"
         "tile of the map type unflipped. A map written by 'kvrand export' or 'generate\n"
         "--tmx' names its map type and keeps each cell's minimap colour: a cell whose\n"
         "tile still has the class it had keeps it, an edited one gets a colour of its\n"
         "new class. Other maps need --type. The map must be drawn with the tileset an\n"
         "export of the type wrote (it carries the fingerprint of the type's tiles):\n"
         "another, or one written before the type was made anew, is refused.\n"
         "Output: 'wrote PATH' for each file of the saved map.";
}

void declareimport(CLI::App& sub, importoptions& o) {
  sub.add_option("MAP", o.file, "The Tiled map (.tmx, .tmj or .json, perhaps .gz)")->required();
  addtextoption(sub, "--type", o.maptype,
                "Map type: list number or name (see 'kvrand types'); default: the one the map names")
      ->type_name("TYPE");
  addtextoption(sub, "--layer", o.layer, "The tile layer to read when the map has several")->type_name("NAME");
  // The name is kept in CP1251, not in the UTF-8 typed. The lambda dereferences the result of
  // tocp1251 without a test, so the validator, which the parser runs before the callback, has to
  // turn down text that cannot be converted.
  sub.add_option_function<std::string>(
         "--name", [&o](const std::string& s) { o.name = *tocp1251(s); }, "Map name, UTF-8 (file names of the saved map)")
      ->check(cp1251validator());
  declaresave(sub, o.save, o.yes, "Save the map in this format");
  // importcommand dereferences opts.save without a test, so the option must stay required.
  sub.get_option("--save")->required();
  sub.add_flag("--force", o.force,
               "Use --type even when the map names another type; take a tileset not written for the type");
}

int importcommand(commandenv& env, const importoptions& opts) {
  genstate& g = env.g;
  std::optional<uint8_t> type;
  // Stays empty without --type, which leaves the choice to importedtype once the map is read.
  if (opts.maptype) type = asusage([&] { return choosemaptype(g, *opts.maptype); });
  if (opts.name) g.mapname = *opts.name;
  choosesavemode(g, *opts.save);
  // Mode and name are checked before the file is read, so a bad one fails at once.
  checkmapname(g);

  cliuserchoices ask(opts.yes);
  std::vector<text> saved;
  {
    // A large map takes seconds to read and save: a bar on a terminal.
    stagebar bar;
    const showsprogress shown(g.report, bar);
    step(g.report, stage::reading, 0, 2);
    const tiledmap read = readtiledmap(opts.file, opts.layer);
    step(g.report, stage::reading, 1, 2);
    const uint8_t chosen = importedtype(read, opts.file, g, type, opts.force);
    // A non-empty result is only a warning: it is printed and the import goes on.
    const std::string older = checkimportedtileset(read, opts.file, g.maptypes.at(chosen),
                                                   typefingerprint(g.maptypes.at(chosen), g.mapsdir), opts.force);
    if (!older.empty()) std::cerr << "kvrand: предупреждение: " << shownmessage(older) << '\n';
    genmap m = importedmap(read, opts.file, g, chosen, opts.force);
    g.maptype = m.maptype;
    bar.clear();
    warncaveat(g, g.maptype);
    // The size is known only now that the file is read, and it must be in g before
    // checksavequestion, whose question depends on it.
    g.mapwidth = m.width;
    g.mapheight = m.height;
    checksavequestion(g, opts.yes);
    // m is moved from here, so its type, width and height have to be copied out above.
    g.map = std::move(m);
    saved = savecommand(g, ask);
  }
  for (const text& file : saved) env.out << "wrote\t" << hostpath(file).string() << '\n';
  // Thrown only after the files savecommand returned are listed, so a declined question still ends
  // the command with an error.
  if (ask.declined) throw refusal("Карта не сохранена.");
  return 0;
}

}  // namespace kv
