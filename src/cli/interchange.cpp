/*
 * Carries out the commands on saved maps and writes maps out for Tiled. A command line fills
 * savedopts, chosensavedcommand tells which command was parsed, and runsavedcommand passes the
 * options to it. Inspect, render and export each read the map first and then the map types under
 * maps/, which supply its type name and tile sheet; extract works on the container alone. Both
 * exports, of a saved and of a freshly generated map, end in writetiled, which refuses to
 * overwrite side files it does not recognise and then writes picture, tileset and map in that
 * order.
 */
#include "interchange.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include "catalogue/maptypes.h"
#include "generation/genstate.h"
#include "output/render.h"
#include "output/savedmap.h"
#include "output/savemodes.h"
#include "output/tileset.h"
#include "output/tmx.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/replacingfile.h"
#include "platform/hostfiles.h"
#include "statsformat.h"

namespace kv {

namespace {

namespace fs = std::filesystem;

const char* const inspectfooter =
    "Output: tab-separated lines (UTF-8):\n"
    "  file PATH | format kvmap-compact, kvmap-full, open or wrl | size W H |\n"
    "  maptype INDEX NAME (- when no loaded map type matches) | tilecount N (-) |\n"
    "  tilesused N | sheet and passability: in-file or the file under maps/ |\n"
    "  description KEY VALUE, one per line of map.cfg | entry PATH SIZE file|folder,\n"
    "  one per entry of a container. --json gives the same as one JSON object.";

const char* const savedfooter =
    "FILE is a saved map: NAME.kvmap, NAME.cfg (the open mode, with the files it\n"
    "names beside it) or NAME.wrl. A map that does not carry its tile sheet is\n"
    "drawn with the sheet its description names under maps/ in the current\n"
    "directory (or -C DIR). Output: 'wrote PATH' for each file written.";

// The map types under maps/, for naming a saved map's type; a broken
// description file leaves the types read before it.
genstate catalogue() {
  genstate g;
  setdefaults(g);
  try {
    // Swallowing the error lets inspect, render and export go on without a readable description
    // file; the map's type may then stay unnamed. Exceptions other than kverror still get out.
    loadmaptypes(g.mapsdir, g.maptypes);
  } catch (const kverror&) {
  }
  return g;
}

struct typeinfo {
  std::optional<size_t> index;
  text name;
  std::optional<int32_t> tilecount;
};

// The index stays empty when no loaded type matches, and the callers then print "-" or null, or
// fall back to another name.
typeinfo maptypeof(const savedmap& m, const genstate& g) {
  typeinfo t;
  t.index = findmaptype(m, g.maptypes);
  if (t.index) {
    t.name = g.maptypes[*t.index].listname;
    t.tilecount = g.maptypes[*t.index].tilecount;
  }
  // The map's own count wins over its type's: with 500 in the type and 620 in the map the result
  // is 620. With neither, it stays empty.
  if (m.tilecount) t.tilecount = m.tilecount;
  return t;
}

drawtiles tilesfor(const savedmap& m, const genstate& g) { return tilesforsaved(m, g.mapsdir); }

// A map of width x height drawn with the tiles as a PNG picture.
void drawpng(int32_t width, int32_t height, const std::vector<uint16_t>& tilemap,
             const drawtiles& tiles, const fs::path& path, int32_t tilesize) {
  // The renderer draws tiles only; the colour grid is no part of the picture.
  const genmap m = makegenmap(width, height, 0, mapsdbtyp{}, std::vector<uint8_t>(tilemap.size(), 0),
                              tiles.drawable(tilemap));
  renderpng(m, tiles.sheet, path, tilesize);
}

std::string formatname(const savedmap& m) {
  const savemoderow* mode = savemodeofsaved(m);
  return mode ? mode->formatname : "-";
}

size_t tilesused(const savedmap& m) {
  // One flag for each value a uint16_t can hold, so no tile number can index past the end. Tiles
  // 3, 3, 7 count as 2.
  std::vector<bool> seen(65536, false);
  size_t n = 0;
  for (uint16_t t : m.tilemap)
    if (!seen[t]) {
      seen[t] = true;
      ++n;
    }
  return n;
}

// A tab or line break inside a name would break the line format.
std::string field(const text& s) {
  // Converted first, replaced after: in UTF-8 these three control bytes never occur inside a
  // longer character, so no letter is damaged. A CR LF pair becomes two spaces.
  std::string out = toutf8(s);
  std::replace_if(out.begin(), out.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return out;
}


std::string where(bool carried, const text& name) {
  return carried ? std::string("in-file") : toutf8(name);
}

// Gathers every value once and then prints it in one of two shapes, so a new value has to be added
// to both the line branch and the JSON branch.
void inspect(const savedopts& opts, std::ostream& out) {
  const savedmap m = readsavedmap(opts.file);
  const genstate g = catalogue();
  const typeinfo t = maptypeof(m, g);
  const bool world = m.kind == savedkind::world;
  // A world map is reported as "in-file" even when its sheet member is empty.
  const std::string sheet = where(world || m.sheet.has_value(), m.blocksfile);
  const std::string pass = where(m.pass.has_value(), m.passfile);
  if (!opts.json) {
    out << "file\t" << opts.file << "\nformat\t" << formatname(m) << "\nsize\t" << m.width << '\t'
        << m.height << "\nmaptype\t";
    if (t.index) {
      out << *t.index << '\t' << field(t.name);
    } else {
      out << "-\t-";
    }
    out << "\ntilecount\t";
    if (t.tilecount) {
      out << *t.tilecount;
    } else {
      out << '-';
    }
    // The sheet and passability strings are already UTF-8, while field takes the program's own
    // text type and converts it to UTF-8 itself; hence the step back through tocp1251lossy. The
    // JSON branch uses the strings directly.
    out << "\ntilesused\t" << tilesused(m) << "\nsheet\t" << field(tocp1251lossy(sheet))
        << "\npassability\t" << field(tocp1251lossy(pass)) << '\n';
    for (const auto& [k, v] : m.description) out << "description\t" << field(k) << '\t' << field(v) << '\n';
    for (const kvmapentry& e : m.entries)
      out << "entry\t" << field(e.path) << '\t' << e.size << '\t' << (e.folder ? "folder" : "file") << '\n';
    return;
  }
  // Names go through jsonstring here instead of field, so tabs and line breaks need not be turned
  // into spaces. Missing values are a bare null, not the "-" of the line format.
  out << "{\"file\":" << jsonstring(opts.file) << ",\"format\":" << jsonstring(formatname(m))
      << ",\"width\":" << m.width << ",\"height\":" << m.height << ",\"maptype\":";
  if (t.index) {
    out << "{\"index\":" << *t.index << ",\"name\":" << jsonstring(toutf8(t.name)) << '}';
  } else {
    out << "null";
  }
  out << ",\"tilecount\":" << (t.tilecount ? std::to_string(*t.tilecount) : "null")
      << ",\"tilesused\":" << tilesused(m) << ",\"sheet\":" << jsonstring(sheet)
      << ",\"passability\":" << jsonstring(pass) << ",\"description\":[";
  for (size_t i = 0; i < m.description.size(); ++i)
    out << (i ? "," : "") << "{\"key\":" << jsonstring(toutf8(m.description[i].first))
        << ",\"value\":" << jsonstring(toutf8(m.description[i].second)) << '}';
  out << "],\"entries\":[";
  for (size_t i = 0; i < m.entries.size(); ++i) {
    const kvmapentry& e = m.entries[i];
    out << (i ? "," : "") << "{\"path\":" << jsonstring(toutf8(e.path)) << ",\"size\":" << e.size
        << ",\"folder\":" << (e.folder ? "true" : "false") << '}';
  }
  out << "]}\n";
}

void extract(const savedopts& opts, std::ostream& out) {
  const kvmapfile c = readkvmap(opts.file);
  // The list comes back once the whole container is unpacked, so the "wrote" lines appear only
  // after success. Folders in the list are left out.
  for (const fs::path& p : extractkvmap(c, opts.folder))
    if (!fs::is_directory(p)) out << "wrote\t" << p.string() << '\n';
}

void render(const savedopts& opts, std::ostream& out) {
  const savedmap m = readsavedmap(opts.file);
  // Needs the size read from the map, and comes before the map types and the sheet are loaded, so
  // a picture that is refused costs no further work.
  checkrendersize(m.width, m.height, opts.tilesize);
  const genstate g = catalogue();
  drawpng(m.width, m.height, m.tilemap, tilesfor(m, g), opts.output, opts.tilesize);
  out << "wrote\t" << opts.output << '\n';
}

// The files an export to OUT.tmx writes beside it: the tileset OUT.tsx and
// its picture OUT-tiles.png.
struct tiledsides {
  fs::path tsx, picture;
};

tiledsides sidefilesof(const fs::path& tmx) {
  tiledsides s{tmx, tmx};
  s.tsx.replace_extension(".tsx");
  s.picture.replace_filename(tmx.stem().string() + "-tiles.png");
  return s;
}

// Looks at the directory entry itself without following a link, so a dangling symbolic link counts
// as present and is not silently written through.
bool present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// A tileset an export wrote is well under this.
constexpr uint64_t maxtsxbytes = 64 * 1024;

// The side files that stand beside OUT.tmx and that no earlier export to that
// name wrote: OUT.tsx unless it is a tileset as an export writes it with
// OUT-tiles.png as its image, and OUT-tiles.png unless such a tileset stands
// beside it.
std::vector<fs::path> foreignsidefiles(const tiledsides& s) {
  // Stays false when reading throws a kverror, so a tileset that cannot be examined counts as
  // someone else's.
  bool owntsx = false;
  if (present(s.tsx)) {
    try {
      const std::vector<uint8_t> b = readhostfile(s.tsx, maxtsxbytes);
      owntsx = tilesetofimage(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()),
                              s.picture.filename().string());
    } catch (const kverror&) {
    }
  }
  std::vector<fs::path> foreign;
  // The tileset vouches for both files. A recognised one clears the picture too, without the
  // picture being opened; a foreign one beside a picture gets both listed; a picture alone is
  // listed by itself.
  if (present(s.tsx) && !owntsx) foreign.push_back(s.tsx);
  if (present(s.picture) && !owntsx) foreign.push_back(s.picture);
  return foreign;
}

// The Tiled map, its tileset and the tileset's image. Every tile number of
// the map gets a tile in the set, grey where the sheet lacks it, so that the
// numbers stay as they are.
void writetiled(int32_t width, int32_t height, const std::vector<uint16_t>& tilemap,
                const drawtiles& tiles, const std::string& name, const fs::path& tmx, bool force,
                std::ostream& out) {
  // exporttmx has made these two checks already, but exportgenerated relies on them being here.
  // They must stay ahead of the first write.
  checktmxname(tmx);
  checksidefiles(tmx, force);
  // The map must hold at least one tile, because the result of max_element is dereferenced. The
  // added 1 turns the highest number into a count, as tiles start at 0.
  const int used = *std::max_element(tilemap.begin(), tilemap.end()) + 1;
  // The set covers the usable part of the sheet or the highest tile on the map, whichever is
  // larger. With 300 tiles in the sheet, a limit of 250 and highest tile 411, count is max(250,
  // 412, 1) = 412.
  const int count = static_cast<int>(std::max<int64_t>(
      {std::min(tiles.sheet.tilecount(), tiles.limit), int64_t{used}, int64_t{1}}));
  const auto [tsx, png] = sidefilesof(tmx);
  // The tileset image is the map of tiles 0 to count - 1 in rows of ten.
  const int rows = (count + sheetcolumns - 1) / sheetcolumns;
  // Rounded up to whole rows: 412 tiles in rows of ten take 42 rows, 420 cells. The 8 cells left
  // over are filled with 65535 below.
  std::vector<uint16_t> all(static_cast<size_t>(rows) * sheetcolumns);
  for (size_t n = 0; n < all.size(); ++n)
    all[n] = static_cast<uint16_t>(std::min<size_t>(n < static_cast<size_t>(count) ? n : 65535, 65535));
  // The picture goes first, then the tileset that names it, then the map that names the tileset. A
  // failure on the way thus leaves no new map pointing at files not yet written, and each "wrote"
  // line stands for a finished file.
  drawpng(sheetcolumns, rows, all, tiles, png, tileside);
  out << "wrote\t" << png.string() << '\n';
  // Only file names are stored, here and in the map, so the three files can be moved to another
  // folder together.
  const std::string tsxtext = tsxdocument(name, png.filename().string(), count);
  writehostfile(tsx, tsxtext.data(), tsxtext.size());
  out << "wrote\t" << tsx.string() << '\n';
  const std::string tmxtext = tmxdocument(width, height, tilemap, tsx.filename().string());
  writehostfile(tmx, tmxtext.data(), tmxtext.size());
  out << "wrote\t" << tmx.string() << '\n';
}

void exporttmx(const savedopts& opts, std::ostream& out) {
  // Checked before the map is read, so a bad name or a foreign side file is refused at once.
  checktmxname(opts.output);
  checksidefiles(opts.output, opts.force);
  const savedmap m = readsavedmap(opts.file);
  const genstate g = catalogue();
  const drawtiles tiles = tilesfor(m, g);
  const typeinfo t = maptypeof(m, g);
  const fs::path tmx = opts.output;
  // The tileset is named after the map type, or after the output file when no type matches.
  writetiled(m.width, m.height, m.tilemap, tiles, t.index ? toutf8(t.name) : tmx.stem().string(),
             tmx, opts.force, out);
}

// The function returns an empty string for a good value and the message otherwise, as CLI11
// expects.
CLI::Validator tilesizecheck() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        try {
          size_t used = 0;
          const long v = std::stol(s, &used, 10);
          // Requiring the whole word to be used refuses "64px", where stol stops after 2 of 4
          // characters. Text with no number, or one too large for a long, throws and ends in the
          // same message.
          if (used == s.size() && v >= 1 && v <= 4096) return {};
        } catch (const std::exception&) {
        }
        return "'" + s + "' is not a whole number from 1 to 4096";
      },
      "", "N");
}

}  // namespace

// The comparison is case-sensitive, so map.TMX is refused. A bare ".tmx" is refused as well, since
// std::filesystem sees a name without an extension there.
void checktmxname(const fs::path& tmx) {
  if (tmx.extension() != ".tmx" || tmx.stem().empty())
    throw refusal("Имя карты Tiled «" + tmx.string() + "» должно оканчиваться на .tmx.");
}

// With force no file is looked at. Otherwise all foreign files are collected into one message, so
// the user learns of both at once. An existing OUT.tmx is not part of the check.
void checksidefiles(const fs::path& tmx, bool force) {
  if (force) return;
  const std::vector<fs::path> foreign = foreignsidefiles(sidefilesof(tmx));
  if (foreign.empty()) return;
  std::string names;
  for (const fs::path& f : foreign) names += (names.empty() ? "" : ", ") + f.string();
  throw refusal("Рядом с «" + tmx.string() + "» уже есть файлы, которые записала не выгрузка в него: " +
                names + ". Чтобы заменить их, добавьте --force.");
}

void exportgenerated(const genmap& m, const text& mapsdir, const fs::path& tmx, bool force,
                     std::ostream& out) {
  // Has to come before the name from the map type is joined to mapsdir and opened.
  checkmapsrelative(m.type.blocksfile);
  const fs::path sheet = hostpath(mapsdir + m.type.blocksfile);
  const drawtiles tiles{sheetfrombytes(readhostfile(sheet, maxsheetbytes), sheet.string())};
  writetiled(m.width, m.height, m.tilemap, tiles, toutf8(m.type.listname), tmx, force, out);
}

// CLI11 keeps references to the members of opts, so opts must outlive the parsing. The subcommands
// share members: output is the picture for render and the Tiled map for export. The member command
// is not set here; the caller takes it from chosensavedcommand.
savedcommands addsavedcommands(CLI::App& app, savedopts& opts) {
  savedcommands c;
  c.inspect = app.add_subcommand("inspect", "Show what a saved map holds");
  c.inspect->add_option("FILE", opts.file, "The saved map (.kvmap, .cfg or .wrl)")->required();
  c.inspect->add_flag("--json", opts.json, "One JSON object instead of lines");
  c.inspect->footer(inspectfooter);

  c.extract = app.add_subcommand("extract", "Write the files of a .kvmap container into a folder");
  c.extract->add_option("FILE", opts.file, "The container")->required();
  c.extract->add_option("DIR", opts.folder, "The folder (made if missing; nothing is written outside it)")
      ->required();

  c.render = app.add_subcommand("render", "Draw a saved map with its tile sheet as PNG");
  c.render->add_option("FILE", opts.file, "The saved map")->required();
  c.render->add_option("-o,--output", opts.output, "The picture")->required()->type_name("FILE.png");
  c.render->add_option("--tile-size", opts.tilesize, "Pixels per tile (default 64)")
      ->check(tilesizecheck());
  c.render->footer(savedfooter);

  c.exporttmx = app.add_subcommand(
      "export", "Write a saved map as a Tiled map (.tmx) with its tileset (.tsx and -tiles.png)");
  c.exporttmx->add_option("FILE", opts.file, "The saved map")->required();
  c.exporttmx->add_option("--tmx", opts.output, "The Tiled map; OUT.tsx and OUT-tiles.png go beside it")
      ->required()
      ->type_name("OUT.tmx");
  c.exporttmx->add_flag("--force", opts.force,
                        "Replace OUT.tsx and OUT-tiles.png also when no earlier export wrote them");
  c.exporttmx->footer(savedfooter);
  return c;
}

// The null tests allow a savedcommands in which only some of the subcommands were added.
std::optional<savedcommand> chosensavedcommand(const savedcommands& c) {
  if (c.inspect && c.inspect->parsed()) return savedcommand::inspect;
  if (c.extract && c.extract->parsed()) return savedcommand::extract;
  if (c.render && c.render->parsed()) return savedcommand::render;
  if (c.exporttmx && c.exporttmx->parsed()) return savedcommand::exporttmx;
  return std::nullopt;
}

void runsavedcommand(const savedopts& opts, std::ostream& out) {
  switch (opts.command) {
    case savedcommand::inspect: inspect(opts, out); break;
    case savedcommand::extract: extract(opts, out); break;
    case savedcommand::render: render(opts, out); break;
    case savedcommand::exporttmx: exporttmx(opts, out); break;
  }
  // Reached only when the command did not throw.
  out << std::flush;
}

}  // namespace kv
