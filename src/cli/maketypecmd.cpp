/*
 * Makes the files of a map type, or the blank template to paint on, from the make-type command
 * line. declaremaketype binds the options and adds a callback that refuses combinations that do
 * not belong together, so the later code can dereference the optionals it needs without testing
 * them again. maketypecommand then writes the template and ends, or builds a typeplan, through
 * plantsx for a Tiled tileset and from a description and sheet otherwise. Both plans go through
 * the same writing step, and the caveat about them comes only after it. Paths written go to
 * env.out, notes and warnings to standard error.
 */
#include "maketypecmd.h"

#include <filesystem>
#include <iostream>

#include "app/typeguard.h"
#include "authoring/maketype.h"
#include "authoring/pngimage.h"
#include "authoring/tileset.h"
#include "authoring/tsxtype.h"
#include "optionvalues.h"
#include "output/tiledread.h"
#include "output/tilesheet.h"
#include "output/tsxsource.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/hostfiles.h"
#include "platform/replacingfile.h"
#include "platform/shown.h"

namespace kv {
namespace {

// 268435456 bytes, one limit for the description, the painted sheet and a tileset's picture. The
// product still fits an int before it widens; eight times as much would need a 64-bit first
// factor, as on the next line.
constexpr uint64_t largestinput = 256 * 1024 * 1024;
// 67108864 pixels, a limit of its own because a PNG file's size says little about its decoded
// size: at four bytes a pixel this is already 256 MiB.
constexpr uint64_t largesttsxpicture = uint64_t{8192} * 8192;  // pixels

std::vector<uint8_t> readinput(const std::string& path) {
  return readhostfile(std::filesystem::path(path), largestinput);
}

void writetemplate(const std::string& path, std::ostream& out) {
  // Only the last extension changes: sheet.v2.png gets its description in sheet.v2.txt, in the
  // same folder.
  std::filesystem::path description(path);
  description.replace_extension(".txt");
  // Both or neither: each must be writable before the first is written.
  checkhosttarget(path);
  checkhosttarget(description);
  writepng(std::filesystem::path(path), rgbaimage{templatewidth, templateheight, templatergba()});
  // Printed after the write, so a write that throws leaves no line for its file.
  out << "wrote\t" << path << '\n';
  const std::string text = templatedescription();
  writehostfile(description, text.data(), text.size());
  out << "wrote\t" << description.string() << '\n';
}

// Needs fromtsx, land, water, name and files to be set, since it dereferences them unchecked; the
// callback in declaremaketype refuses --from-tsx without the other four.
typeplan plantsx(const maketypeoptions& o) {
  const tsxsource set = readtsxsource(std::filesystem::path(*o.fromtsx), o.tileset);
  const std::vector<uint8_t> png = readtiledside(set.document, set.d.image, largestinput);
  // Works on the file's bytes, so a picture refused here is never decoded.
  checktiledpng(set.document, set.d.image, png.data(), png.size());
  const rgbaimage picture = decodepng(png, set.d.image, largesttsxpicture);
  // --force arrives as large: besides replacing files it admits a type of over 4096 tiles, as the
  // option's help says.
  const tsxtype t = plantsxtype(set.d, picture, {.shown = set.document.string(), .land = *o.land, .water = *o.water,
                                                 .name = *o.name, .stem = *o.files,
                                                 .passableproperty = o.passableproperty, .allowgaps = o.allowgaps,
                                                 .large = o.force});
  // Notes go to standard error, so env.out carries nothing but the 'wrote' lines, which a script
  // can read.
  for (const std::string& note : t.notes) std::cerr << "kvrand: " << shownmessage(note) << '\n';
  return t.plan;
}

}  // namespace

// The text states by hand what code decides: sheet width, tile order, which options need each
// other. A change to any of these has to be made here too. By its numbering, tile 23 is at column
// 3 of row 2, so its top left pixel is at 192, 128. The literals join into one string, so each
// line carries its own \n.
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
         "FILE.txt, its description) to paint on.\n"
         "--from-tsx SET.tsx makes the type from a Tiled tileset instead (.tsx, .tsj, or\n"
         "a map .tmx, .tmj or .json holding it, any also as .gz; a map of several\n"
         "tilesets takes the one --tileset names): the corner (or mixed) terrain set\n"
         "with the colours --land and --water (a wangcolor's name, or its number from 1\n"
         "when no colour has that name) gives the tiles whose four corners are only\n"
         "those two colours (tiles touching other colours, or of probability 0, are\n"
         "left out): those of all-water and all-land corners are the plain tiles, each\n"
         "repeated after its Tiled probability (at most 256 sheet tiles each), and the\n"
         "14 coast tiles (of several for one pattern, the most probable; of equals, the\n"
         "lowest tile id). A pattern\n"
         "without a tile is a flip or turn of another where the tileset's\n"
         "transformations allow one, else the type is refused (--allow-gaps makes it\n"
         "anyway: such coasts are drawn as water and 'check' lists them). Tiles of no\n"
         "terrain set become obstacles, drawn over the first land tile where\n"
         "transparent: tiles side by side in the picture whose touching edges are both\n"
         "opaque at some pixel are one obstacle of up to 8 x 8 cells, the others one\n"
         "cell each; tiles of other terrain sets are left out. Isometric, staggered and\n"
         "hexagonal tilesets and tile offsets are refused. Tiles are scaled to\n"
         "64 x 64: area averaging when shrinking, nearest neighbour when enlarging.\n"
         "--passable-property NAME takes passability from that bool tile property where\n"
         "a tile has it, else land and the three bays are passable. Edge terrain sets\n"
         "are refused. Notes on what was chosen go to standard error.";
}

// The options and the callback keep references to o, so o must outlive the parsing of sub.
void declaremaketype(CLI::App& sub, maketypeoptions& o) {
  // This and TILES are positional and filled in the order added. Neither is marked required, as
  // the template and --from-tsx do without them; one not given stays an empty string, which the
  // callback tests for.
  sub.add_option("DESCRIPTION", o.description, "The type's description (UTF-8 text)")
      ->type_name("DESCRIPTION");
  sub.add_option("TILES", o.tilespng, "The painted tile set")->type_name("TILES.png");
  sub.add_flag("--force", o.force, "Replace the files of a type that exist already; make one of over 4096 tiles");
  addtextoption(sub, "--template", o.templatepng, "Write the empty template to paint on")
      ->type_name("FILE.png")
      ->check(fileonly())
      ->check(pngname());
  addtextoption(sub, "--from-tsx", o.fromtsx, "Make the type from this Tiled tileset, or a map's")
      ->type_name("SET.tsx");
  addtextoption(sub, "--tileset", o.tileset, "The tileset of the --from-tsx map to take: its name or file")
      ->type_name("NAME");
  addtextoption(sub, "--land", o.land, "The tileset's land colour: wangcolor name or number")->type_name("COLOUR");
  addtextoption(sub, "--water", o.water, "The tileset's water colour: wangcolor name or number")->type_name("COLOUR");
  addtextoption(sub, "--name", o.name, "The type's name in the map-type list (UTF-8, no spaces)")->type_name("NAME");
  addtextoption(sub, "--files", o.files, "The type's file names: letters, digits, '-', '_'")->type_name("STEM");
  addtextoption(sub, "--passable-property", o.passableproperty, "The bool tile property that says passable")
      ->type_name("NAME");
  sub.add_flag("--allow-gaps", o.allowgaps, "Make the type even when coast patterns have no tile");
  // Runs once the options are parsed, so the checks do not depend on the order in which they were
  // typed.
  sub.callback([&o] {
    // The options that only plantsx reads; given on another route they would be silently ignored,
    // so they are refused below.
    const bool tsxonly = o.land || o.water || o.name || o.files || o.passableproperty || o.allowgaps || o.tileset;
    if (o.templatepng) {
      // Positionals fill in order, so a TILES value comes after a DESCRIPTION and testing the
      // first serves for both.
      if (!o.description.empty() || o.fromtsx) throw usageerror("--template takes no DESCRIPTION, TILES or --from-tsx");
    } else if (o.fromtsx) {
      if (!o.description.empty()) throw usageerror("--from-tsx takes no DESCRIPTION or TILES");
      if (!o.land || !o.water || !o.name || !o.files)
        throw usageerror("--from-tsx needs --land, --water, --name and --files");
      // Leaves before the tsxonly test, which is for the template and description routes alone.
      return;
    } else if (o.tilespng.empty()) {
      // Testing TILES is enough here: a DESCRIPTION given alone leaves it empty too.
      throw usageerror("make-type needs DESCRIPTION and TILES.png, --from-tsx SET.tsx or --template FILE.png");
    }
    if (tsxonly)
      throw usageerror(
          "--land, --water, --name, --files, --passable-property, --allow-gaps and --tileset go with --from-tsx");
  });
}

// Failures leave as exceptions; both ways to the end return 0, even when a caveat was printed.
int maketypecommand(commandenv& env, const maketypeoptions& opts) {
  const text& mapsdir = env.g.mapsdir;
  std::ostream& out = env.out;
  if (opts.templatepng) {
    writetemplate(*opts.templatepng, out);
    return 0;
  }
  typeplan plan;
  if (opts.fromtsx) {
    plan = plantsx(opts);
  } else {
    const tilesetdesc d = readtilesetdesc(readinput(opts.description), opts.description);
    // The lambda hands decodepng the checks on width and height; either refuses the sheet by
    // throwing, before a plan is made from it.
    const rgbaimage tiles = decodepng(readinput(opts.tilespng), opts.tilespng, 0, [&opts](int width, int height) {
      checksheetsize(width, height);
      // Dividing first gives rows, then tiles: with tiles of 64 and ten to a row, a height of
      // 26240 is 410 rows or 4100 tiles, over the 4096 allowed without --force. int64_t keeps the
      // product from overflowing for a very tall picture.
      checktypetiles(int64_t{height} / tileside * sheetcolumns, opts.force);
    });
    plan = plantileset(d, tiles.rgba, tiles.width, tiles.height);
  }
  // The loop starts only when the call has returned, so a refusal over existing files prints no
  // 'wrote' line.
  for (const text& path : writeplannedfiles(mapsdir, plan, opts.force)) {
    std::string shown = toutf8(path);
    // Replacing byte by byte is sound because in UTF-8 the backslash byte is never part of a
    // longer character. Only the printed copy changes, not the path written.
    for (char& c : shown)
      if (c == '\\') c = '/';
    out << "wrote\t" << shown << '\n';
  }
  // Tiles shared by kinds of cell are the author's choice: told, not refused.
  mapsdbtyp made = planrecord(plan);
  // The record is made from the plan, not read back from the files, so its source file name is
  // filled in here before the caveat is asked for.
  made.sourcefile = plan.stem + ".nfo";
  if (const std::string caveat = sharedtilescaveat(made); !caveat.empty())
    std::cerr << "kvrand: предупреждение: " << shownmessage(caveat) << '\n';
  return 0;
}

}  // namespace kv
