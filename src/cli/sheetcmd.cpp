/*
 * Turns a list of seeds into one PNG picture of captioned minimaps. The callback set up by
 * declaresheet rejects a command line without a source of seeds, or with a range or figure list
 * that does not parse, before the command runs. It keeps none of what it parsed, so sheetcommand
 * parses the same texts again, collects the seeds and passes everything to makesheet in one
 * settings object. The file is written only once the whole sheet exists.
 */
#include "sheetcmd.h"

#include <iostream>
#include <iterator>

#include "app/contactsheet.h"
#include "app/parallel.h"
#include "app/seedrange.h"
#include "authoring/pngimage.h"
#include "generation/progress.h"
#include "optionvalues.h"
#include "platform/hostfiles.h"
#include "platform/shown.h"

namespace kv {
namespace {

// The most bytes of seeds read from a file or standard input.
constexpr uint64_t largestseedlist = uint64_t{64} << 20;

std::string readseedsource(const std::string& path) {
  if (path == "-") {
    std::string text;
    char buffer[65536];
    // The last block is usually short, which makes read fail although bytes arrived, so gcount
    // decides as well. Of 70000 bytes the first pass takes 65536 and the second 4464; the third
    // gets none and ends the loop.
    while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) {
      text.append(buffer, static_cast<size_t>(std::cin.gcount()));
      // Checked after each block, so endless input is refused soon after it passes the limit
      // instead of filling memory.
      if (text.size() > largestseedlist) throw refusal("Слишком много данных на стандартном вводе.");
    }
    return text;
  }
  const std::vector<uint8_t> bytes = readhostfile(std::filesystem::path(path), largestseedlist);
  return std::string(bytes.begin(), bytes.end());
}

// Keeps the order given and any repeats. Empty names are skipped, so a doubled or trailing comma
// does no harm and an empty list gives no figures.
std::vector<statkey> shownfigures(const std::string& list) {
  std::vector<statkey> out;
  size_t i = 0;
  while (i <= list.size()) {
    // Without a further comma find returns npos, which min turns into the end of the text. For
    // "land,coast" end is 4 and then 10, and i becomes 11, past the size, which ends the loop.
    const size_t end = std::min(list.find(',', i), list.size());
    const std::string name = list.substr(i, end - i);
    i = end + 1;
    if (name.empty()) continue;
    const std::optional<statkey> key = statbyname(name);
    if (!key) throw refusal(notafigure("--show", name));
    out.push_back(*key);
  }
  return out;
}

}  // namespace

// The defaults are repeated here as plain text, so a change to those in sheetoptions must be made
// here too.
std::string sheetfooter() {
  return mapoptionsnote() +
         "Builds the map of each seed as 'generate' takes the options and draws the\n"
         "minimaps side by side on one PNG picture, row by row, each with its seed and\n"
         "the figures of --show (names as in 'kvrand stats --help'; default\n"
         "land,islands,largest) written under it. The seeds: --seeds A-B or A+N,\n"
         "--seeds-file FILE (the first number of each line; 'seed=' before it allowed,\n"
         "so search's lines serve; '#' starts a comment) or --from-json FILE (every\n"
         "\"seed\" of search --json, stats --json or a JSON manifest; - for standard\n"
         "input), in the order given:\n"
         "  kvrand search --seeds 0+5000 --where \"land>=30\" --json | \\\n"
         "      kvrand sheet --from-json - -o picks.png\n"
         "--thumb N pixels on a minimap's longer side (default 128), --columns N (default:\n"
         "about square), at most 10000 maps and 2^29 pixels.";
}

// The callback holds o by reference, so o must live until parsing is over.
void declaresheet(CLI::App& sub, sheetoptions& o) {
  declaremapoptions(sub, o.map, false, "Map name, UTF-8 (not used: nothing is saved)");
  auto* seeds = addtextoption(sub, "--seeds", o.seeds, "Seeds A-B, or A+N for N seeds from A")->type_name("RANGE");
  auto* file = addtextoption(sub, "--seeds-file", o.seedsfile, "Seeds, one per line")->type_name("FILE");
  auto* json = addtextoption(sub, "--from-json", o.fromjson, "Seeds from JSON (- for standard input)")->type_name("FILE");
  // These two lines cover all three pairs, so at most one source can be given; the callback sees
  // to it that there is at least one.
  seeds->excludes(file)->excludes(json);
  file->excludes(json);
  sub.add_option("-o,--output", o.output, "The picture")->required()->type_name("FILE.png")->check(fileonly())->check(pngname());
  sub.add_option("--show", o.show, "Figures under each minimap, comma-separated")->type_name("LIST");
  addnumberoption(sub, "--thumb", o.thumb, 8, "Pixels on a minimap's longer side (default 128)")->type_name("N");
  addnumberoption(sub, "--columns", o.columns, 1, "Minimaps per row")->type_name("N");
  addnumberoption(sub, "--jobs", o.jobs, 1, "Maps at once (default: every core)")->type_name("N");
  declarefigureoptions(sub, o.figures);
  sub.callback([&o] {
    if (!o.seeds && !o.seedsfile && !o.fromjson)
      throw usageerror("One of --seeds, --seeds-file and --from-json is needed.");
    if (o.seeds) asusage([&] { return parseseedrange(*o.seeds); });
    asusage([&] { return shownfigures(o.show); });
  });
}

int sheetcommand(commandenv& env, const sheetoptions& opts) {
  genstate& g = env.g;
  applymapoptions(g, opts.map);
  sheetsettings settings;
  if (opts.seeds) {
    const seedrange range = parseseedrange(*opts.seeds);
    // Tested before the loop, so that a huge range is refused without first being spelled out seed
    // by seed.
    if (range.size() > maxsheetmaps)
      throw refusal("Слишком много карт для одного листа: не больше " + std::to_string(maxsheetmaps) + ".");
    for (int64_t k = 0; k < range.size(); ++k) settings.seeds.push_back(range.seed(k));
  } else if (opts.seedsfile) {
    settings.seeds = seedsfromlines(readseedsource(*opts.seedsfile));
  } else {
    settings.seeds = seedsfromjson(readseedsource(*opts.fromjson));
  }
  settings.shown = shownfigures(opts.show);
  settings.figures = opts.figures;
  settings.thumb = opts.thumb;
  settings.columns = opts.columns;
  // --jobs can only lower the number of maps built at once: a value above machinejobs() is cut
  // down to it.
  settings.jobs = opts.jobs ? std::min(*opts.jobs, machinejobs()) : machinejobs();
  // Done before the maps are built, so that an unusable target is reported without the wait.
  checkhosttarget(opts.output);
  rgbaimage sheet;
  try {
    sheet = makesheet(g, settings, env.stop);
  } catch (const cancelled&) {
    std::cerr << "kvrand: stopped; no picture written.\n";
    // 130 is the shell's usual status for a program ended by Ctrl-C (128 + signal 2).
    return 130;
  }
  writepng(std::filesystem::path(opts.output), sheet);
  env.out << "wrote\t" << shownname(opts.output) << '\n' << std::flush;
  return 0;
}

}  // namespace kv
