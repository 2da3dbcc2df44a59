/*
 * Keeps a constant table of the ways to save a map and answers questions from it. A row ties a
 * mode's names to its format and packing, file suffixes, writer and the marks a saved file shows
 * when read back. Rows are found by name, by settings or by a savedmap, and checksavefit runs the
 * optional checks of the row it finds. Compile-time asserts keep the rows distinct, so a lookup
 * can stop at its first match.
 */
#include "output/savemodes.h"

#include <algorithm>
#include <array>
#include <string>

#include "output/classic.h"
#include "output/commands.h"
#include "output/savewriters.h"
#include "platform/errors.h"

namespace kv {
namespace {

constexpr const char* containerfile[] = {".kvmap"};
// ".cfg" must stay first: savedmapendings takes suffixes[0], and the description is the file
// readsavedmap opens for a loose map.
constexpr const char* loosefiles[] = {".cfg", ".dat", "-minimap.bmp"};
constexpr const char* worldfile[] = {".wrl"};

// The classic format is for 112 x 112 maps: any other size asks first.
text classicquestion(int32_t width, int32_t height) {
  // Empty text means there is nothing to ask.
  return width == 112 && height == 112 ? text() : classicsizequestion();
}

// A null checkfit or question means the mode has no such step, and an empty pack means packing
// does not apply to it. Code using these fields has to test them first.
constexpr std::array<savemoderow, 4> rows{{
    {.name = "compact", .formatname = "kvmap-compact", .format = mapformat::native,
     .pack = packing::compact, .suffixes = containerfile, .write = savecontainer, .checkfit = nullptr,
     .question = nullptr, .kind = savedkind::container, .sheetinside = false},
    {.name = "full", .formatname = "kvmap-full", .format = mapformat::native, .pack = packing::full,
     .suffixes = containerfile, .write = savecontainer, .checkfit = nullptr, .question = nullptr,
     .kind = savedkind::container, .sheetinside = true},
    {.name = "open", .formatname = "open", .format = mapformat::native, .pack = packing::open,
     .suffixes = loosefiles, .write = saveloose, .checkfit = nullptr, .question = nullptr,
     .kind = savedkind::loose, .sheetinside = false},
    {.name = "classic", .formatname = "wrl", .format = mapformat::classic, .pack = std::nullopt,
     .suffixes = worldfile, .write = saveclassic, .checkfit = checkclassicfit,
     .question = classicquestion, .kind = savedkind::world, .sheetinside = false},
}};

constexpr bool samename(const char* a, const char* b) { return std::string_view(a) == std::string_view(b); }

// A saved map read back is given the mode of the one row it fits, and kvrand's
// --save and inspect tell modes apart by their names.
constexpr bool rowstellapart() {
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = i + 1; j < rows.size(); ++j) {
      const savemoderow &a = rows[i], &b = rows[j];
      if (samename(a.name, b.name) || samename(a.formatname, b.formatname)) return false;
      if (a.kind == b.kind && a.sheetinside == b.sheetinside) return false;
      // An empty pack equals only another empty one. A format with one row lacking a packing and
      // another having one would pass here, yet both could match in savemodeof, where the earlier
      // row wins.
      if (a.format == b.format && a.pack == b.pack) return false;
    }
  return true;
}
static_assert(rowstellapart(), "two save modes share a name, a format and packing, or what a saved map shows");

// A container holds the tile sheet exactly in full packing.
constexpr bool sheetinsideonlyfull() {
  for (const savemoderow& r : rows)
    if (r.sheetinside != (r.pack == packing::full)) return false;
  return true;
}
static_assert(sheetinsideonlyfull(), "the tile sheet travels inside the container in full packing alone");

}  // namespace

std::span<const savemoderow> savemodes() { return rows; }

// The pointer leads into rows and stays good for the whole run; it is null for an unknown name.
const savemoderow* savemodenamed(std::string_view name) {
  for (const savemoderow& r : rows)
    if (name == r.name) return &r;
  return nullptr;
}

const savemoderow& savemodeof(const gensettings& g) {
  bool formatknown = false;
  for (const savemoderow& r : rows) {
    if (r.format != g.outformat) continue;
    // Lets the code after the loop tell an unknown packing from an unknown format.
    formatknown = true;
    // A row without a packing accepts whatever packmode holds, so classic is found regardless of
    // it.
    if (!r.pack || *r.pack == g.packmode) return r;
  }
  if (formatknown)
    throw refusal("Неизвестный способ упаковки: " + std::to_string(static_cast<int>(g.packmode)) + ".");
  throw refusal("Неизвестный формат карты: " + std::to_string(static_cast<int>(g.outformat)) + ".");
}

const savemoderow* savemodeofsaved(const savedmap& m) {
  // For containers the sheet's presence tells full from compact; for other kinds the kind alone
  // decides.
  for (const savemoderow& r : rows)
    if (r.kind == m.kind && (m.kind != savedkind::container || r.sheetinside == m.sheet.has_value()))
      return &r;
  return nullptr;
}

std::vector<std::string> savedmapendings() {
  std::vector<std::string> endings;
  // Compact and full share an ending, so the list comes out as ".kvmap", ".cfg", ".wrl".
  for (const savemoderow& r : rows)
    if (std::find(endings.begin(), endings.end(), r.suffixes[0]) == endings.end())
      endings.emplace_back(r.suffixes[0]);
  return endings;
}

text checksavefit(const gensettings& g, int32_t tilecount) {
  const savemoderow& row = savemodeof(g);
  // Runs before the question is made. Its result is not used, so it can stop a save only by
  // throwing.
  if (row.checkfit) row.checkfit(g.mapwidth, g.mapheight, tilecount);
  return row.question ? row.question(g.mapwidth, g.mapheight) : text();
}

void choosesavemode(gensettings& g, const savemoderow& row) {
  g.outformat = row.format;
  // Classic leaves packmode as it was, and savemodeof still finds its row.
  if (row.pack) g.packmode = *row.pack;
}

}  // namespace kv
