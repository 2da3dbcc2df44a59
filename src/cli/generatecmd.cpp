/*
 * Takes one map from options to files: it declares the options, checks them, makes the map, then
 * saves, draws and exports it as asked. State passes through env.g: the option and mode calls set
 * it up, makemap leaves the map in g.map, and the later steps work from there. Results are
 * reported on env.out, with the progress bar cleared first so that the two do not mix on a
 * terminal.
 */
#include "generatecmd.h"

#include <cstdio>
#include <string>

#include "app/mapcommands.h"
#include "cliuserchoices.h"
#include "optionvalues.h"
#include "output/commands.h"
#include "output/render.h"
#include "output/savemodes.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/hostfiles.h"
#include "progressbar.h"
#include "tiledexport.h"

namespace kv {

std::string generatefooter() {
  return mapoptionsnote() +
         "Output, tab-separated lines on standard output:\n"
         "  seed   N      the seed used (again with --seed N to rebuild the map)\n"
         "  wrote  PATH   each file written: the saved map files, the picture of\n"
         "                --render, and the preview bitmap while it is still there\n"
         "                (a save deletes it, as the window's \"Сохранить\" does).\n"
         "--save compact|full|open writes maps/NAME.kvmap (full adds the tile sheet and\n"
         "passability table) or NAME.cfg, NAME.dat, NAME-minimap.bmp; classic writes\n"
         "maps/NAME.wrl. A classic map that is not 112 x 112 needs --yes, or an answer\n"
         "on a terminal; otherwise the save is refused and nothing is written.";
}

void declaregenerate(CLI::App& sub, generateoptions& o) {
  declaremapoptions(sub, o.map, true, "Map name, UTF-8 (file names of the saved map)");
  CLI::Option* randomseed =
      sub.add_flag("--random-seed", o.randomseed, "Seed from the clock, as \"Переделать\" does");
  // get_option throws when --seed is not declared yet, so declaremapoptions has to come first. The
  // parser then rejects a command line that gives both options.
  sub.get_option("--seed")->excludes(randomseed);
  declaresave(sub, o.save, o.yes, "Save the map in this format");
  addtextoption(sub, "--render", o.render, "Also draw the whole map with its tile sheet as PNG")
      ->type_name("FILE.png")
      ->check(fileonly())
      ->check(pngname());
  addtextoption(sub, "--tmx", o.tmx, "Also write the map for Tiled (OUT.tsx and OUT-tiles.png beside it)")
      ->type_name("OUT.tmx")
      ->check(fileonly());
  sub.add_flag("--force", o.force,
               "With --tmx: replace OUT.tsx and OUT-tiles.png also when no earlier export wrote them");
  addnumberoption(sub, "--tile-size", o.tilesize, 1, "Pixels per tile in the picture (default 64)")
      ->type_name("N");
}

int generatecommand(commandenv& env, const generateoptions& opts) {
  genstate& g = env.g;
  std::ostream& out = env.out;
  applymapoptions(g, opts.map);

  // This has to follow applymapoptions, as the size of the picture depends on the map's width and
  // height.
  if (opts.render) {
    checkrendersize(g.mapwidth, g.mapheight, opts.tilesize);
    checkhosttarget(*opts.render);
  }
  if (opts.tmx) {
    checktmxname(*opts.tmx);
    checksidefiles(*opts.tmx, opts.force);
  }

  // Every option is checked before the first file is written: a refused
  // name or size must not leave a preview bitmap behind.
  checkgenerate(g);
  if (opts.save) {
    // The mode is chosen first because checksavequestion judges the map against it.
    choosesavemode(g, *opts.save);
    checkmapname(g);
    checksavequestion(g, opts.yes);
  }

  // Drawn before the seed is printed, so that the line shows the one really used. The flush puts
  // it out ahead of the long work, and the map can be rebuilt even if a later step fails.
  if (opts.randomseed) freshseed(g);
  out << "seed\t" << g.seed << '\n' << std::flush;

  // Progress of the long steps on a terminal: the generation, the save, the picture.
  stagebar bar;
  const showsprogress shown(g.report, bar);
  makemap(g);

  if (opts.save) {
    cliuserchoices ask(opts.yes);
    const std::vector<text> saved = savecommand(g, ask);
    bar.clear();
    for (const text& file : saved) out << "wrote\t" << hostpath(file).string() << '\n';
    out << std::flush;
    // A declined question becomes an error only after the files savecommand returned are listed.
    // The throw also skips the picture and the Tiled export.
    if (ask.declined) throw refusal("Карта не сохранена.");
  }

  if (opts.render) {
    renderpng(*g.map, g.mapsdir, *opts.render, opts.tilesize, g.report);
    bar.clear();
    out << "wrote\t" << *opts.render << '\n' << std::flush;
  }

  // Covers a run with neither --save nor --render, where the bar has not been cleared since
  // makemap.
  bar.clear();
  if (opts.tmx) {
    exportgenerated(*g.map, g.mapsdir, *opts.tmx, opts.force, out);
    out << std::flush;
  }

  // Looked up last, since the save above may have removed the preview.
  if (fileexists(previewpath(g))) out << "wrote\t" << hostpath(previewpath(g)).string() << '\n';
  return 0;
}

}  // namespace kv
