/*
 * Carries out four commands on a map already saved: list its contents, unpack its container, draw
 * it as a picture, or export it for Tiled. The declare functions bind command-line options to a
 * struct, which the matching command function later takes. Apart from extraction, a command reads
 * the map and then looks up the map types in the current directory, which may supply a name, tile
 * count, sheet or passability that the map lacks. Progress bars go to standard error and are
 * erased before result lines are printed.
 */
#include "savedmapcmds.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <vector>

#include "catalogue/maptypes.h"
#include "optionvalues.h"
#include "output/render.h"
#include "output/savedmap.h"
#include "output/savemodes.h"
#include "output/tileset.h"
#include "platform/errors.h"
#include "platform/shown.h"
#include "platform/stdoutput.h"
#include "progressbar.h"
#include "statsformat.h"
#include "tiledexport.h"

namespace kv {

namespace {

namespace fs = std::filesystem;

// The maps folder of the current directory and the map types under it, for
// naming a saved map's type and drawing it with its type's tile sheet.
struct typesathand {
  text mapsdir;
  gencatalogue catalogue;
};

// A broken description file leaves the types read before it.
typesathand maptypeshere() {
  // mapsdir comes from the default settings and is stored before loading starts, so it is there
  // for drawing even when loading fails at the first type.
  gensettings s;
  setdefaults(s);
  typesathand here{s.mapsdir, {}};
  try {
    loadmaptypes(here.mapsdir, here.catalogue.maptypes);
  } catch (const kverror&) {
  }
  return here;
}

struct typeinfo {
  std::optional<size_t> index;
  text name;
  std::optional<int32_t> tilecount;
};

typeinfo maptypeof(const savedmap& m, const typesathand& here) {
  const std::vector<mapsdbtyp>& types = here.catalogue.maptypes;
  typeinfo t;
  t.index = findmaptype(m, types);
  if (t.index) {
    t.name = types[*t.index].listname;
    t.tilecount = types[*t.index].tilecount;
  }
  // The map's own count wins over the type's; with neither, tilecount stays empty and is shown as
  // - or null.
  if (m.tilecount) t.tilecount = m.tilecount;
  return t;
}

drawtiles tilesfor(const savedmap& m, const typesathand& here) { return tilesforsaved(m, here.mapsdir); }

std::string formatname(const savedmap& m) {
  const savemoderow* mode = savemodeofsaved(m);
  return mode ? mode->formatname : "-";
}

size_t tilesused(const savedmap& m) {
  // One flag for each value a uint16_t can take, so any tile number is a valid index; tiles 5, 5,
  // 7 count as 2.
  std::vector<bool> seen(65536, false);
  size_t n = 0;
  for (uint16_t t : m.tilemap)
    if (!seen[t]) {
      seen[t] = true;
      ++n;
    }
  return n;
}

// A tab or line break inside a name would break the line format, an escape
// sequence would reach the terminal.
std::string field(const text& s) { return shownname(toutf8(s)); }

std::string where(bool carried, const text& name) { return carried ? std::string("in-file") : toutf8(name); }

CLI::Validator tilesizecheck() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        try {
          size_t used = 0;
          const long v = std::stol(s, &used, 10);
          // stol stops at the first character it cannot use: 64px gives 64 with used at 2 of 4 and
          // is refused. Text without digits and numbers too large for a long throw, and the catch
          // leads both to the message.
          if (used == s.size() && v >= 1 && v <= 4096) return {};
        } catch (const std::exception&) {
        }
        return "'" + s + "' is not a whole number from 1 to 4096";
      },
      "", "N");
}

}  // namespace

// The names here repeat those inspectcommand prints, so a change to its lines needs one here.
std::string inspectfooter() {
  return "Output: tab-separated lines (UTF-8):\n"
         "  file PATH | format kvmap-compact, kvmap-full, open or wrl | size W H |\n"
         "  maptype INDEX NAME (- when no loaded map type matches) | tilecount N (-) |\n"
         "  tilesused N | sheet and passability: in-file or the file under maps/ |\n"
         "  description KEY VALUE, one per line of map.cfg | entry PATH SIZE file|folder,\n"
         "  one per entry of a container. --json gives the same as one JSON object.";
}

std::string savedmapfooter() {
  return "FILE is a saved map: NAME.kvmap, NAME.cfg (the open mode, with the files it\n"
         "names beside it) or NAME.wrl. A map that does not carry its tile sheet is\n"
         "drawn with the sheet its description names under maps/ in the current\n"
         "directory (or -C DIR). Output: 'wrote PATH' for each file written.";
}

// The options write straight into o when the command line is parsed, so o must outlive that; the
// same holds for the three functions below.
void declareinspect(CLI::App& sub, inspectoptions& o) {
  sub.add_option("FILE", o.file, "The saved map (.kvmap, .cfg or .wrl)")->required();
  sub.add_flag("--json", o.json, "One JSON object instead of lines");
}

void declareextract(CLI::App& sub, extractoptions& o) {
  sub.add_option("FILE", o.file, "The container")->required();
  sub.add_option("DIR", o.folder, "The folder (made if missing; nothing is written outside it)")->required();
}

// pngname accepts -, which rendercommand then takes as standard output.
void declarerender(CLI::App& sub, renderoptions& o) {
  sub.add_option("FILE", o.file, "The saved map")->required();
  sub.add_option("-o,--output", o.output, "The picture; - for standard output (not a terminal)")
      ->required()
      ->type_name("FILE.png")
      ->check(pngname());
  sub.add_option("--tile-size", o.tilesize, "Pixels per tile (default 64)")->check(tilesizecheck());
}

// The one name stands for three files written side by side, so fileonly refuses - here.
void declareexport(CLI::App& sub, exportoptions& o) {
  sub.add_option("FILE", o.file, "The saved map")->required();
  sub.add_option("--tmx", o.output, "The Tiled map; OUT.tsx and OUT-tiles.png go beside it")
      ->required()
      ->type_name("OUT.tmx")
      ->check(fileonly());
  sub.add_flag("--force", o.force,
               "Replace OUT.tsx and OUT-tiles.png also when no earlier export wrote them");
}

int inspectcommand(commandenv& env, const inspectoptions& opts) {
  std::ostream& out = env.out;
  const savedmap m = readsavedmap(opts.file);
  const typesathand here = maptypeshere();
  const typeinfo t = maptypeof(m, here);
  const bool world = m.kind == savedkind::world;
  // A map of the world kind counts as carrying its sheet even when m.sheet is empty.
  const std::string sheet = where(world || m.sheet.has_value(), m.blocksfile);
  const std::string pass = where(m.pass.has_value(), m.passfile);
  // Names in the lines pass through shownname or field; the JSON form passes them through
  // jsonstring instead, and gives null for a type or tile count that the lines show as -.
  if (!opts.json) {
    out << "file\t" << shownname(opts.file) << "\nformat\t" << formatname(m) << "\nsize\t" << m.width << '\t' << m.height
        << "\nmaptype\t";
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
    out << "\ntilesused\t" << tilesused(m) << "\nsheet\t" << shownname(sheet) << "\npassability\t"
        << shownname(pass) << '\n';
    for (const auto& [k, v] : m.description) out << "description\t" << field(k) << '\t' << field(v) << '\n';
    for (const kvmapentry& e : m.entries)
      out << "entry\t" << field(e.path) << '\t' << e.size << '\t' << (e.folder ? "folder" : "file") << '\n';
    return 0;
  }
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
  return 0;
}

int extractcommand(commandenv& env, const extractoptions& opts) {
  const kvmapfile c = readkvmap(opts.file);
  // Extraction finishes before the first line is printed, so a failure in it lists nothing.
  // Folders are left out of the list.
  for (const fs::path& p : extractkvmap(c, opts.folder))
    if (!fs::is_directory(p)) env.out << "wrote\t" << shownname(p.string()) << '\n';
  return 0;
}

int rendercommand(commandenv& env, const renderoptions& opts) {
  const bool tostdout = opts.output == stdoutname;
  // A PNG's bytes on a terminal are noise that can upset it: refused, as
  // the user surely meant a pipe or a file.
  if (tostdout && stdoutisterminal())
    throw refusal("Рисунок PNG не выводится на терминал: направьте стандартный вывод в файл или программу "
                  "(render … -o - > map.png) или укажите файл после -o.");
  const savedmap m = readsavedmap(opts.file);
  checkrendersize(m.width, m.height, opts.tilesize);
  const typesathand here = maptypeshere();
  if (tostdout) {
    // The picture is standard output's only content.
    flushstdout(env.out);
    // The bar draws on standard error, so it does not mix with the PNG bytes. No wrote line
    // follows, since it would end up in the picture.
    stagebar bar;
    drawpng(m.width, m.height, m.tilemap, tilesfor(m, here),
            [](const uint8_t* data, size_t n) { writestdout(data, n); }, opts.tilesize, bar.reportto());
    return 0;
  }
  {
    // The inner block ends the bar's life, which erases it, before the wrote line is printed.
    stagebar bar;
    drawpng(m.width, m.height, m.tilemap, tilesfor(m, here), opts.output, opts.tilesize, bar.reportto());
  }
  env.out << "wrote\t" << shownname(opts.output) << '\n';
  return 0;
}

int exportcommand(commandenv& env, const exportoptions& opts) {
  // Both checks come before the map is read, so a refusal does not wait for the reading and
  // packing.
  checktmxname(opts.output);
  checksidefiles(opts.output, opts.force);
  // A large map takes seconds to pack: a bar on a terminal, and the files
  // written listed once it is gone, also when a later one fails.
  std::ostringstream wrote;
  try {
    // bar lives inside the try block, so it is destroyed and erased before either the handler or
    // the code after it prints.
    stagebar bar;
    progress* report = bar.reportto();
    step(report, stage::reading, 0, 1);
    const savedmap m = readsavedmap(opts.file);
    const typesathand here = maptypeshere();
    const drawtiles tiles = tilesfor(m, here);
    const typeinfo t = maptypeof(m, here);
    const fs::path tmx = opts.output;
    const mapsdbtyp* type = t.index ? &here.catalogue.maptypes[*t.index] : nullptr;
    // The map's own passability comes first, then the matched type's table; with neither, an empty
    // vector goes on to tiledextrasof.
    const std::vector<uint8_t> pass =
        m.pass ? *m.pass : type ? passtableof(*type, here.mapsdir) : std::vector<uint8_t>{};
    step(report, stage::save, 0, 2);
    const tiledextras extras = tiledextrasof(type, pass, m.width, m.height, m.tilemap, m.classmap);
    step(report, stage::save, 1, 2);
    // Without a matched type, the name passed on is the file name less its ending: out/isle.tmx
    // gives isle.
    writetiled(m.width, m.height, m.tilemap, tiles, t.index ? toutf8(t.name) : tmx.stem().string(), tmx,
               opts.force, wrote, extras);
  } catch (...) {
    env.out << wrote.str();
    throw;
  }
  env.out << wrote.str();
  return 0;
}

}  // namespace kv
