/*
 * Turns argv into a cliopts, or into an exit status once help or version text has been answered.
 * parseargs declares the subcommands with their options bound to local strings or cliopts fields,
 * lets CLI11 parse, and then uses count() to copy optional values over only when they were given,
 * so the defaults in cliopts stand otherwise. The commands that build a map share one group of
 * options, whose numbers are held as text and read by decimalint32. Batch and search get a further
 * pass that tries their range, shard, names or conditions. What fails to parse or fails that pass
 * leaves as a usageerror.
 */
#include "options.h"

#include <charconv>
#include <map>
#include <sstream>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/mapbatch.h"
#include "app/seedrange.h"
#include "app/seedsearch.h"
#include "generation/settings.h"
#include "platform/errors.h"

namespace kv {

namespace {

const char* const maindescription =
    "Korvane map Randomizer without its window: lists and checks the map types and\n"
    "generates, saves and draws maps exactly as the window does, in a workspace:\n"
    "the current directory or -C DIR, holding maps/randomizer/ (the map types) and\n"
    "temp/ ('kvrand init' makes one). Installed, kvrand works in the window's\n"
    "workspace when the current directory is none and -C is not given.";

const char* const mainfooter =
    "Exit status: 0 success; 1 an input/output or generation error, or a refused\n"
    "save (\"kvrand: \" and the error's text on standard error); 2 a usage error.\n"
    "Run 'kvrand COMMAND --help' for each command.";

const char* const typesfooter =
    "Output: one line per map type, in the order the window lists them, nine\n"
    "fields separated by tabs:\n"
    "  index  name  description-file  land  water  land-rules  shore-rules  obstacles  TileN\n"
    "index (or the name) is what --type takes; land and water are the plain tile\n"
    "numbers as first+count (\"16+4\"); names are shown in UTF-8, a tab in a\n"
    "name or file name as a space. No map types: no lines, exit status 0.";

// The start-up values, as the window starts with them.
std::string startvalues() {
  // The numeric values come from the settings table, so a changed start value shows up in the help
  // by itself. Each item keeps an option and its value together, and wrapping happens between
  // items only.
  std::vector<std::string> items = {"--type 0"};
  for (const settingrow& r : numericsettings())
    items.push_back(std::string(r.option) + " " + std::to_string(r.startvalue));
  // The last item brings its own full stop, which is why the loop below adds a comma to the others
  // but not to this one.
  items.push_back("--name \"Random\".");
  std::string s = "The settings start at the window's:";
  size_t linelength = s.size();
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
    // The 1 is the space before the item. The opening text is 35 characters long and "--type 0,"
    // is 9, so the first line grows to 35 + 1 + 9 = 45. An item that would pass 78 starts a new
    // line, and linelength restarts at that item's own length.
    if (linelength + 1 + item.size() > 78) {
      s += "\n" + item;
      linelength = item.size();
    } else {
      s += " " + item;
      linelength += 1 + item.size();
    }
  }
  return s + "\n";
}

const char* const initfooter =
    "Makes DIR (default: the current folder) a workspace: a folder holding maps/,\n"
    "maps/randomizer/ (the map types and presets) and temp/ (where maps are\n"
    "assembled); every command but the ones on saved maps works in one. Missing\n"
    "folders are made; when maps/randomizer/ was missing, the bundled map types\n"
    "are copied in. No file that exists is replaced. Output: 'made PATH' for\n"
    "each folder and file made, then 'workspace DIR'.";

const char* const checkfooter =
    "Reads every file of each map type and explains every problem: the file, the\n"
    "line or key, what was found and what to do. TYPE is a list number (as in\n"
    "'kvrand types'), a name or a description file; every type when none is\n"
    "given. Each type is checked on its own, so a broken one hides no other.\n"
    "Output: a line per type, then one per problem:\n"
    "  FILE[:LINE]: error|warning: [KEY: ]what was found\n"
    "      -> what to do\n"
    "--json writes the same as one JSON object. --sheet FILE.png draws every\n"
    "neighbour mask m (column m mod 16, row m div 16) with the tile the rules\n"
    "give it; frames: green a coast tile, red a fallback to water, orange rules\n"
    "that disagree, grey made land, black mask 0.\n"
    "Exit status: 0 no errors (warnings allowed), 1 errors.";

const char* const maketypefooter =
    "Makes a map type from a painted tile set: TILES.png is the tile sheet itself,\n"
    "640 pixels wide, tiles of 64 x 64 ten to a row (tile n at column n mod 10 of\n"
    "row n div 10); DESCRIPTION is UTF-8 text, one 'key = value' a line:\n"
    "  name = NAME           the name in the map-type list (no spaces)\n"
    "  files = STEM          file names: maps/randomizer/STEM.nfo, ... maps/STEM/\n"
    "  water = FIRST-LAST    the plain water tiles\n"
    "  land = FIRST-LAST     the plain land tiles\n"
    "  coast = FIRST         the 14 coast tiles, by their land corners\n"
    "  obstacle = TILE WxH   an obstacle painted as W x H tiles from TILE\n"
    "  passable = N A-B ...  passable tiles (default: land and the three bays)\n"
    "  minimap = #RRGGBB x8  water, water, land, land, shore, shore, obstacle x2\n"
    "Writes the description file, palette, land and shore rules, obstacle file,\n"
    "tile sheet and passability table into maps/ and prints 'wrote PATH' for each.\n"
    "When any of these files exists, nothing is written and they are listed:\n"
    "--force replaces them. --template FILE.png writes the empty template (and\n"
    "FILE.txt, its description) to paint on.";

// parseargs puts the note on how numbers are read and the start values in front of this text, as
// it does for stats, batch and search, so it need not repeat them.
const char* const generatefooter =
    "Output, tab-separated lines on standard output:\n"
    "  seed   N      the seed used (again with --seed N to rebuild the map)\n"
    "  wrote  PATH   each file written: the saved map files, the picture of\n"
    "                --render, and the preview bitmap while it is still there\n"
    "                (a save deletes it, as the window's \"Сохранить\" does).\n"
    "--save compact|full|open writes maps/NAME.kvmap (full adds the tile sheet and\n"
    "passability table) or NAME.cfg, NAME.dat, NAME-minimap.bmp; classic writes\n"
    "maps/NAME.wrl. A classic map that is not 112 x 112 needs --yes, or an answer\n"
    "on a terminal; otherwise the save is refused and nothing is written.";

// Accepts what decimalint32 accepts; CLI11's own integer reading would also
// take octal and hexadecimal.
CLI::Validator int32validator() {
  // A CLI11 validator accepts by returning an empty string; any other text is the error message.
  return CLI::Validator(
      [](std::string& s) -> std::string {
        if (decimalint32(s)) return {};
        return "'" + s + "' is not a signed 32-bit decimal integer";
      },
      "", "int32");
}

// Dereferences without a test, so it may be given only text that a validator built on decimalint32
// has already accepted. A new caller needs such a check on its option.
int32_t number(const std::string& s) { return *decimalint32(s); }

CLI::Validator atleast(int32_t low) {
  // low is captured by value because the validator runs during parsing, long after this call has
  // returned. With low = 1, "0" fails the comparison and "3000000000" fails earlier, as it does
  // not fit in 32 bits.
  return CLI::Validator(
      [low](std::string& s) -> std::string {
        auto v = decimalint32(s);
        if (v && *v >= low) return {};
        return "'" + s + "' is not a whole number of at least " + std::to_string(low);
      },
      "", "atleast");
}

const char* const statsfooter =
    "Builds the map exactly as 'generate' does (same options) and prints what it is\n"
    "like, one 'name<TAB>value' line each (--json: one object):\n"
    "  seed, width, height, cells\n"
    "  land, water   shares of the cells in percent (land: land and obstacle cells)\n"
    "  islands       groups of land cells joined through any of their 8 neighbours\n"
    "  lakes         groups of water cells joined through their 4 side neighbours\n"
    "                that touch no edge of the map\n"
    "  largest       the largest island, in percent of all land\n"
    "  coast         shore cells (water beside land, with coast tiles)\n"
    "  fallbacks     shore cells no shore rule covered (drawn as plain water)\n"
    "  obstacles     obstacles placed\n"
    "  passable      cells whose tile is passable, in percent (-1: no table)";

const char* const batchfooter =
    "Makes the map of every seed of --seeds (A-B, or A+N for N seeds from A), with\n"
    "the other settings as 'generate' takes them; --name is a pattern in which\n"
    "{seed} stands for the seed (default \"Random-{seed}\"). With --save each map is\n"
    "written byte for byte as 'kvrand generate --seed S --name NAME --save MODE'\n"
    "writes it; a map whose files all exist and read as a map of this size and\n"
    "type is kept (and reported) unless --force, one with a file missing is made\n"
    "again, and other files under the pack's names are replaced only with --force.\n"
    "--shard I/N takes every N-th seed from the I-th on, so N runs (on one machine\n"
    "or many) make the pack together. --jobs N maps at once (default: every core).\n"
    "Output lines: 'seed<TAB>S<TAB>wrote|kept|made<TAB>FILES' per map, in seed\n"
    "order; --manifest FILE.csv or FILE.json adds the statistics of 'kvrand stats'.\n"
    "A progress bar goes to standard error on a terminal. Ctrl-C stops after the\n"
    "maps under way: no file is left half written.";

const char* const searchfooter =
    "Measures the map of every seed of --seeds (A-B or A+N) with the other settings\n"
    "as 'generate' takes them and keeps those meeting every --where condition:\n"
    "  --where \"land>=30 islands>=8 largest<=40 lakes>=2\"\n"
    "names as in 'kvrand stats --help', comparisons >=, <=, >, <, = and !=.\n"
    "Only the phases the conditions need are built: land, water, islands, lakes\n"
    "and largest need the shapes and land rules only (no tiles, no colours),\n"
    "coast the shore marking too; fallbacks, obstacles and passable the whole map.\n"
    "Prints the best --top K (default 10): by --by STAT, highest first (--by -STAT:\n"
    "lowest first), else by the first condition's statistic towards its bound\n"
    "(>= highest first, <= lowest first), ties by seed. --first K instead stops\n"
    "once the first K matching seeds are known and prints them in seed order.\n"
    "One line per seed: the seed and every statistic (--json: one object).";

// The options every command that builds a map takes.
struct mapoptions {
  // Keyed by option name, with the text as typed. CLI11 keeps a reference to each entry until
  // parsing, and std::map leaves references valid when further keys are inserted. The mapoptions
  // object itself must therefore stay in place from add to read.
  std::map<std::string, std::string> numbers;
  std::string type, name;

  // Only declares the options; the values arrive when the command line is parsed, and read
  // collects them afterwards.
  void add(CLI::App* app, bool withseed, const char* namehelp) {
    app->add_option("--type", type, "Map type: list number or name (see 'kvrand types')")
        ->type_name("TYPE");
    for (const settingrow& r : numericsettings()) {
      // Batch and search pass withseed as false, since their seeds come from --seeds.
      if (!withseed && r.member == &genstate::seed) continue;
      app->add_option(r.option, numbers[r.option], r.help)->type_name("INT32")->check(int32validator());
    }
    app->add_option("--name", name, namehelp)
        ->check(CLI::Validator(
            [](std::string& s) -> std::string {
              // The converted text is thrown away here. The test makes sure that read can
              // dereference the result of the same conversion later.
              if (tocp1251(s)) return {};
              return "'" + s + "' holds a character that Windows-1251 cannot hold";
            },
            "", "cp1251"));
  }

  // Must run after parsing and on the same subcommand that add was given. Options that were not
  // given leave no entry in opts, so the caller can tell an explicit value equal to the start
  // value from no value at all.
  void read(const CLI::App* app, cliopts& opts) {
    if (app->count("--type") > 0) opts.maptype = type;
    // Where add left out --seed, get_option_no_throw returns null and the row is skipped. Calling
    // count first would throw, because CLI11 does not accept the name of an undeclared option.
    for (const settingrow& r : numericsettings())
      if (app->get_option_no_throw(r.option) && app->count(r.option) > 0)
        opts.settings.emplace_back(r.member, number(numbers[r.option]));
    if (app->count("--name") > 0) opts.name = *tocp1251(name);
  }
};

// The checks of a range, a shard or conditions, run while the command line is
// read: what they refuse is a usage error.
template <class Check>
auto asusage(Check check) {
  // Only refusal is translated; other exceptions pass through unchanged. The return type is
  // deduced, so checks that return nothing work as well as those that return a value.
  try {
    return check();
  } catch (const refusal& e) {
    throw usageerror(e.what());
  }
}

// Everything of a batch or search command line that can be wrong is found
// before the map types are read or a map is built.
void checkpackusage(const cliopts& opts, bool batch) {
  // The range comes first because the shard check and the batch name check both use it.
  seedrange range = asusage([&] { return parseseedrange(opts.seeds); });
  if (opts.shard) asusage([&] { parseshard(*opts.shard, range); });
  if (!batch) {
    // The parsed conditions are discarded: the call is made for the refusal it may throw. This
    // also runs when --where was not given, with an empty string.
    asusage([&] { return parseconditions(opts.where); });
    bool ascending = false;
    if (opts.by) asusage([&] { return parseby(*opts.by, ascending); });
    return;
  }
  // Without --name the default pattern is checked instead. The number of seeds and whether maps
  // are saved go along, since the check depends on more than the pattern.
  asusage([&] {
    checkbatchnames(opts.name ? *opts.name : text(defaultbatchname), range.size(), opts.save.has_value());
  });
}

// The names --save takes, one per save mode.
std::vector<std::string> savemodenames() {
  // Feeds the IsMember checks of generate and batch, so a name that gets past parsing is one from
  // the table and savemodenamed can look it up.
  std::vector<std::string> names;
  for (const savemoderow& r : savemodes()) names.emplace_back(r.name);
  return names;
}

}  // namespace

std::optional<int32_t> decimalint32(const std::string& s) {
  const char* first = s.data();
  const char* last = s.data() + s.size();
  // Skips one plus, because from_chars does not take it: "+7" is read from the 7 on.
  if (first != last && *first == '+') ++first;
  // from_chars takes a leading minus but no plus, and no second sign after the plus.
  if (first != last && *first == '+') return std::nullopt;
  // Catches both the empty string and a lone "+", which has nothing left after the skip.
  if (first == last) return std::nullopt;
  int32_t value = 0;
  auto [end, ec] = std::from_chars(first, last, value, 10);
  // Both tests are needed. "2147483648" is one past the largest value and sets ec, while "0x10"
  // reads the 0 without error and stops at the x, so end is not last. Leading zeros do not mean
  // octal: "010" gives 10.
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}

// The options hold references to the locals declared below, so these must live until parse has run
// and the values have been copied into opts.
parseresult parseargs(int argc, const char* const* argv) {
  CLI::App app(maindescription, "kvrand");
  app.footer(mainfooter);
  app.set_version_flag("--version", std::string("kvrand ") + KV_VERSION);
  // Exactly one subcommand must be given. The chain of parsed() tests after parsing relies on
  // this, and so does the sharing of variables such as opts.json and opts.force between
  // subcommands.
  app.require_subcommand(1);

  cliopts opts;
  std::string dir;
  // Only stored here; nothing in this function changes the current directory.
  app.add_option("-C", dir, "Change into DIR before doing anything else")
      ->type_name("DIR");

  CLI::App* types = app.add_subcommand("types", "List the map types, one line each");
  types->footer(typesfooter);

  CLI::App* init = app.add_subcommand("init", "Make a folder a workspace, with the bundled map types");
  init->footer(initfooter);
  std::string initdir;
  init->add_option("DIR", initdir, "The folder (made if missing)")->type_name("DIR");

  CLI::App* check = app.add_subcommand("check", "Check map types and explain every problem");
  check->footer(checkfooter);
  check->add_option("TYPE", opts.checktypes, "List number, name or description file")
      ->type_name("TYPE");
  check->add_flag("--json", opts.json, "Write the report as JSON");
  std::string sheet;
  check->add_option("--sheet", sheet, "Draw the coverage sheet of one type as PNG")
      ->type_name("FILE.png");

  CLI::App* maketype =
      app.add_subcommand("make-type", "Make a map type from a painted tile set (PNG)");
  maketype->footer(maketypefooter);
  maketype->add_option("DESCRIPTION", opts.description, "The type's description (UTF-8 text)")
      ->type_name("DESCRIPTION");
  // Neither positional is marked required, because --template runs without them. Which of them
  // must be present is decided after parsing.
  maketype->add_option("TILES", opts.tilespng, "The painted tile set")->type_name("TILES.png");
  maketype->add_flag("--force", opts.force, "Replace the files of a type that exist already");
  std::string templatepng;
  CLI::Option* templateoption =
      maketype->add_option("--template", templatepng, "Write the empty template to paint on")
          ->type_name("FILE.png");

  // Built once and placed in front of the footers of the four commands that build maps.
  const std::string numbersnote =
      "Numbers are signed 32-bit decimal integers, used as given (no clamping).\n" + startvalues();

  CLI::App* generate =
      app.add_subcommand("generate", "Generate a map; optionally save it and draw it");
  generate->footer(numbersnote + generatefooter);
  mapoptions generateoptions;
  generateoptions.add(generate, true, "Map name, UTF-8 (file names of the saved map)");

  savedopts saved;
  const savedcommands savedcmds = addsavedcommands(app, saved);
  CLI::Option* randomseed = generate->add_flag(
      "--random-seed", opts.randomseed, "Seed from the clock, as \"Переделать\" does");
  // get_option throws for an unknown name, so this has to come after generateoptions.add has
  // declared --seed. Giving both options is then a parse error instead of one silently winning.
  generate->get_option("--seed")->excludes(randomseed);

  std::string save;
  generate->add_option("--save", save, "Save the map in this format")
      ->check(CLI::IsMember(savemodenames()))
      ->type_name("MODE");
  generate->add_flag("--yes", opts.yes, "Answer Yes to the classic size question");

  std::string render;
  generate->add_option("--render", render, "Also draw the whole map with its tile sheet as PNG")
      ->type_name("FILE.png");
  std::string tmx;
  generate->add_option("--tmx", tmx, "Also write the map for Tiled (OUT.tsx and OUT-tiles.png beside it)")
      ->type_name("OUT.tmx");
  generate->add_flag("--force", opts.force,
                     "With --tmx: replace OUT.tsx and OUT-tiles.png also when no earlier export wrote them");
  std::string tilesize;
  // Bound to a string instead of opts.tilesize so that the text goes through decimalint32. Without
  // the option the 64 in cliopts stays.
  generate->add_option("--tile-size", tilesize, "Pixels per tile in the picture (default 64)")
      ->check(CLI::Validator(
          [](std::string& s) -> std::string {
            auto v = decimalint32(s);
            if (v && *v >= 1) return {};
            return "'" + s + "' is not a whole number of at least 1";
          },
          "", "tilesize"))
      ->type_name("N");

  CLI::App* stats = app.add_subcommand("stats", "Generate a map and tell what it is like");
  stats->footer(numbersnote + statsfooter);
  mapoptions statsoptions;
  statsoptions.add(stats, true, "Map name, UTF-8 (not used: nothing is saved)");
  stats->add_flag("--json", opts.json, "One JSON object instead of lines");

  std::string jobs, shard;
  // Batch and search both bind to the same jobs and shard strings, which works because only one of
  // them can be on the command line.
  auto addrange = [&](CLI::App* sub) {
    sub->add_option("--seeds", opts.seeds, "Seeds A-B, or A+N for N seeds from A")
        ->type_name("RANGE")
        ->required();
    sub->add_option("--shard", shard, "Take part I of N of the seeds")->type_name("I/N");
    sub->add_option("--jobs", jobs, "Maps at once (default: every core)")
        ->type_name("N")
        ->check(atleast(1));
  };

  CLI::App* batch = app.add_subcommand("batch", "Make a map pack: one map per seed");
  batch->footer(numbersnote + batchfooter);
  mapoptions batchoptions;
  batchoptions.add(batch, false, "Map name pattern, UTF-8, {seed} for the seed");
  addrange(batch);
  std::string batchsave;
  batch->add_option("--save", batchsave, "Save every map in this format")
      ->check(CLI::IsMember(savemodenames()))
      ->type_name("MODE");
  batch->add_flag("--yes", opts.yes, "Answer Yes to the classic size question");
  batch->add_flag("--force", opts.force, "Replace maps that exist already");
  std::string manifest;
  batch->add_option("--manifest", manifest, "Write seeds, files and statistics (CSV or JSON)")
      ->type_name("FILE");

  CLI::App* search = app.add_subcommand("search", "Find seeds whose maps meet conditions");
  search->footer(numbersnote + searchfooter);
  mapoptions searchoptions;
  searchoptions.add(search, false, "Map name, UTF-8 (not used: nothing is saved)");
  addrange(search);
  search->add_option("--where", opts.where, "Conditions, e.g. \"land>=30 islands>=8\"")
      ->type_name("CONDITIONS");
  std::string top, first, by;
  // Zero is allowed for --top but not for --first, where opts.first == 0 already stands for the
  // option not being given.
  search->add_option("--top", top, "How many of the best to print (default 10)")
      ->type_name("K")
      ->check(atleast(0));
  search->add_option("--first", first, "Stop at the first K matching seeds")
      ->type_name("K")
      ->check(atleast(1));
  search->add_option("--by", by, "Rank by this statistic (-STAT: lowest first)")->type_name("STAT");
  search->add_flag("--json", opts.json, "One JSON object instead of lines");

  // Success is itself a ParseError in CLI11, so it must be caught first; otherwise --help and
  // --version would end as usage errors. app.exit prints the text and gives the status that goes
  // into exitnow.
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return {opts, app.exit(e)};
  } catch (const CLI::ParseError& e) {
    // Help on a subcommand arrives here too, as CallForHelp (a Success).
    throw usageerror(e.what());
  }

  if (app.count("-C") > 0) opts.dir = dir;
  // This branch leaves opts.command at its default, types. A caller must therefore look at
  // opts.saved before it goes by opts.command.
  if (auto command = chosensavedcommand(savedcmds)) {
    saved.command = *command;
    opts.saved = saved;
    return {opts, std::nullopt};
  }
  if (init->parsed()) {
    opts.command = clicommand::init;
    if (init->count("DIR") > 0) opts.initdir = initdir;
    return {opts, std::nullopt};
  }
  if (types->parsed()) {
    opts.command = clicommand::types;
    return {opts, std::nullopt};
  }
  if (maketype->parsed()) {
    opts.command = clicommand::maketype;
    // Positionals are filled in order, so TILES cannot be present without DESCRIPTION. Testing the
    // description is enough to find either one next to --template, and testing tilespng is enough
    // to find either one missing.
    if (templateoption->count() > 0) {
      if (!opts.description.empty()) throw usageerror("--template takes no DESCRIPTION or TILES");
      opts.templatepng = templatepng;
    } else if (opts.tilespng.empty()) {
      throw usageerror("make-type needs DESCRIPTION and TILES.png, or --template FILE.png");
    }
    return {opts, std::nullopt};
  }
  if (check->parsed()) {
    opts.command = clicommand::check;
    if (check->count("--sheet") > 0) opts.sheet = sheet;
    return {opts, std::nullopt};
  }
  if (generate->parsed()) {
    opts.command = clicommand::generate;
    generateoptions.read(generate, opts);
    // Left empty when --save is absent, which means that nothing is to be saved; there is no
    // default mode.
    if (generate->count("--save") > 0) opts.save = savemodenamed(save);
    if (generate->count("--render") > 0) opts.render = render;
    if (generate->count("--tmx") > 0) opts.tmx = tmx;
    if (generate->count("--tile-size") > 0) opts.tilesize = number(tilesize);
    return {opts, std::nullopt};
  }
  // The other subcommands have returned by now, so what is neither stats nor batch is taken for
  // search. A new subcommand needs its own branch above, or its options would be looked up on
  // search.
  CLI::App* sub = stats->parsed() ? stats : batch->parsed() ? batch : search;
  opts.command = stats->parsed() ? clicommand::stats : batch->parsed() ? clicommand::batch : clicommand::search;
  (sub == stats ? statsoptions : sub == batch ? batchoptions : searchoptions).read(sub, opts);
  // Stats declares neither option, and count would throw for it.
  if (sub != stats) {
    if (sub->count("--shard") > 0) opts.shard = shard;
    if (sub->count("--jobs") > 0) opts.jobs = number(jobs);
  }
  if (sub == batch) {
    if (batch->count("--save") > 0) opts.save = savemodenamed(batchsave);
    if (batch->count("--manifest") > 0) opts.manifest = manifest;
  }
  if (sub == search) {
    // Copied only when given, so a search without --top keeps the 10 from cliopts.
    if (search->count("--top") > 0) opts.top = number(top);
    if (search->count("--first") > 0) opts.first = number(first);
    if (search->count("--by") > 0) opts.by = by;
  }
  // Has to stay last: it reads the name, save mode, shard and ranking from opts, and before the
  // copying above it would check their defaults instead of what was typed.
  if (sub != stats) checkpackusage(opts, sub == batch);
  return {opts, std::nullopt};
}

}  // namespace kv
