#include "maketypecmd.h"

#include <filesystem>

#include "authoring/maketype.h"
#include "authoring/pngimage.h"
#include "authoring/tileset.h"
#include "optionvalues.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/hostfiles.h"
#include "platform/replacingfile.h"

namespace kv {
namespace {

constexpr uint64_t largestinput = 256 * 1024 * 1024;

std::vector<uint8_t> readinput(const std::string& path) {
  infile in{std::filesystem::path(path)};
  if (in.size() > largestinput) throw refusal("Файл " + path + " слишком велик.");
  return in.readrest();
}

void writetemplate(const std::string& path, std::ostream& out) {
  std::filesystem::path description(path);
  description.replace_extension(".txt");
  // Both or neither: each must be writable before the first is written.
  checkhosttarget(path);
  checkhosttarget(description);
  writepng(std::filesystem::path(path), rgbaimage{templatewidth, templateheight, templatergba()});
  out << "wrote\t" << path << '\n';
  const std::string text = templatedescription();
  writehostfile(description, text.data(), text.size());
  out << "wrote\t" << description.string() << '\n';
}

}  // namespace

std::string maketypefooter() {
  return "Makes a map type from a painted tile set: TILES.png is the tile sheet itself,\n"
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
}

void declaremaketype(CLI::App& sub, maketypeoptions& o) {
  sub.add_option("DESCRIPTION", o.description, "The type's description (UTF-8 text)")
      ->type_name("DESCRIPTION");
  sub.add_option("TILES", o.tilespng, "The painted tile set")->type_name("TILES.png");
  sub.add_flag("--force", o.force, "Replace the files of a type that exist already");
  addtextoption(sub, "--template", o.templatepng, "Write the empty template to paint on")
      ->type_name("FILE.png")
      ->check(fileonly())
      ->check(pngname());
  sub.callback([&o] {
    if (o.templatepng) {
      if (!o.description.empty()) throw usageerror("--template takes no DESCRIPTION or TILES");
    } else if (o.tilespng.empty()) {
      throw usageerror("make-type needs DESCRIPTION and TILES.png, or --template FILE.png");
    }
  });
}

int maketypecommand(commandenv& env, const maketypeoptions& opts) {
  const text& mapsdir = env.g.mapsdir;
  std::ostream& out = env.out;
  if (opts.templatepng) {
    writetemplate(*opts.templatepng, out);
    return 0;
  }
  const tilesetdesc d = readtilesetdesc(readinput(opts.description), opts.description);
  const rgbaimage tiles = decodepng(readinput(opts.tilespng), opts.tilespng);
  const typeplan plan = plantileset(d, tiles.rgba, tiles.width, tiles.height);
  for (const text& path : writeplannedfiles(mapsdir, plan, opts.force)) {
    std::string shown = toutf8(path);
    for (char& c : shown)
      if (c == '\\') c = '/';
    out << "wrote\t" << shown << '\n';
  }
  return 0;
}

}  // namespace kv
