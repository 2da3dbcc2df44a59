#include "options.h"

#include <charconv>
#include <map>
#include <sstream>
#include <vector>

#include <CLI/CLI.hpp>

#include "generation/settings.h"

namespace kv {

namespace {

const char* const maindescription =
    "Korvane map Randomizer without its window: lists and checks the map types and\n"
    "generates, saves and draws maps exactly as the window does, in the current\n"
    "directory (maps/randomizer/*.nfo for the map types, temp as the workspace).";

const char* const mainfooter =
    "Exit status: 0 success; 1 an input/output or generation error, or a refused\n"
    "save (\"kvrand: \" and the error's text on standard error); 2 a usage error.\n"
    "Run 'kvrand COMMAND --help' for each command (types, check, make-type,\n"
    "generate).";

const char* const typesfooter =
    "Output: one line per map type, in the order the window lists them, nine\n"
    "fields separated by tabs:\n"
    "  index  name  description-file  land  water  land-rules  shore-rules  obstacles  TileN\n"
    "index is the number for 'generate --type'; land and water are the plain tile\n"
    "numbers as first+count (\"16+4\"); names are shown in UTF-8, a tab in a\n"
    "name or file name as a space. No map types: no lines, exit status 0.";

// The start-up values, as the window starts with them.
std::string startvalues() {
  std::vector<std::string> items = {"--type 0"};
  for (const settingrow& r : numericsettings())
    items.push_back(std::string(r.option) + " " + std::to_string(r.startvalue));
  items.push_back("--name \"Random\".");
  std::string s = "The settings start at the window's:";
  size_t linelength = s.size();
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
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
    "tile sheet and passability table into maps/, replacing a type of the same\n"
    "files, and prints 'wrote PATH' for each. --template FILE.png writes the empty\n"
    "template (and FILE.txt, its description) to paint on.";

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
  return CLI::Validator(
      [](std::string& s) -> std::string {
        if (decimalint32(s)) return {};
        return "'" + s + "' is not a signed 32-bit decimal integer";
      },
      "", "int32");
}

int32_t number(const std::string& s) { return *decimalint32(s); }

}  // namespace

std::optional<int32_t> decimalint32(const std::string& s) {
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (first != last && *first == '+') ++first;
  // from_chars takes a leading minus but no plus, and no second sign after the plus.
  if (first != last && *first == '+') return std::nullopt;
  if (first == last) return std::nullopt;
  int32_t value = 0;
  auto [end, ec] = std::from_chars(first, last, value, 10);
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}

parseresult parseargs(int argc, const char* const* argv) {
  CLI::App app(maindescription, "kvrand");
  app.footer(mainfooter);
  app.set_version_flag("--version", std::string("kvrand ") + KV_VERSION);
  app.require_subcommand(1);

  cliopts opts;
  std::string dir;
  app.add_option("-C", dir, "Change into DIR before doing anything else")
      ->type_name("DIR");

  CLI::App* types = app.add_subcommand("types", "List the map types, one line each");
  types->footer(typesfooter);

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
  maketype->add_option("TILES", opts.tilespng, "The painted tile set")->type_name("TILES.png");
  std::string templatepng;
  CLI::Option* templateoption =
      maketype->add_option("--template", templatepng, "Write the empty template to paint on")
          ->type_name("FILE.png");

  CLI::App* generate =
      app.add_subcommand("generate", "Generate a map; optionally save it and draw it");
  generate->footer("Numbers are signed 32-bit decimal integers, used as given (no clamping).\n" +
                   startvalues() + generatefooter);

  std::map<std::string, std::string> numbers;
  auto addnumber = [&](const char* name, const char* help) {
    generate->add_option(name, numbers[name], help)->type_name("INT32")->check(int32validator());
  };
  addnumber("--type", "Map type index (see 'kvrand types')");
  for (const settingrow& r : numericsettings()) addnumber(r.option, r.help);
  CLI::Option* randomseed = generate->add_flag(
      "--random-seed", opts.randomseed, "Seed from the clock, as \"Переделать\" does");
  generate->get_option("--seed")->excludes(randomseed);

  std::string name;
  generate->add_option("--name", name, "Map name, UTF-8 (file names of the saved map)")
      ->check(CLI::Validator(
          [](std::string& s) -> std::string {
            if (tocp1251(s)) return {};
            return "'" + s + "' holds a character that Windows-1251 cannot hold";
          },
          "", "cp1251"));

  std::string save;
  generate->add_option("--save", save, "Save the map in this format")
      ->check(CLI::IsMember({"compact", "full", "open", "classic"}))
      ->type_name("MODE");
  generate->add_flag("--yes", opts.yes, "Answer Yes to the classic size question");

  std::string render;
  generate->add_option("--render", render, "Also draw the whole map with its tile sheet as PNG")
      ->type_name("FILE.png");
  std::string tilesize;
  generate->add_option("--tile-size", tilesize, "Pixels per tile in the picture (default 64)")
      ->check(CLI::Validator(
          [](std::string& s) -> std::string {
            auto v = decimalint32(s);
            if (v && *v >= 1) return {};
            return "'" + s + "' is not a whole number of at least 1";
          },
          "", "tilesize"))
      ->type_name("N");

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return {opts, app.exit(e)};
  } catch (const CLI::ParseError& e) {
    // Help on a subcommand arrives here too, as CallForHelp (a Success).
    throw usageerror(e.what());
  }

  if (app.count("-C") > 0) opts.dir = dir;
  if (types->parsed()) {
    opts.command = clicommand::types;
    return {opts, std::nullopt};
  }
  if (maketype->parsed()) {
    opts.command = clicommand::maketype;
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
  opts.command = clicommand::generate;
  auto given = [&](const char* opt) -> std::optional<int32_t> {
    if (generate->count(opt) == 0) return std::nullopt;
    return number(numbers[opt]);
  };
  opts.maptype = given("--type");
  for (const settingrow& r : numericsettings())
    if (auto v = given(r.option)) opts.settings.emplace_back(r.member, *v);
  if (generate->count("--name") > 0) opts.name = *tocp1251(name);
  if (generate->count("--save") > 0) {
    static const std::map<std::string, savemode> modes = {{"compact", savemode::compact},
                                                          {"full", savemode::full},
                                                          {"open", savemode::open},
                                                          {"classic", savemode::classic}};
    opts.save = modes.at(save);
  }
  if (generate->count("--render") > 0) opts.render = render;
  if (generate->count("--tile-size") > 0) opts.tilesize = number(tilesize);
  return {opts, std::nullopt};
}

}  // namespace kv
