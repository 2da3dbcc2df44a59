/*
 * Checks a map type as its description file gives it and gathers the problems as findings, where
 * the loader would throw. checkmaptype builds one report: the description is parsed first, then
 * name, numbers, rule files and graphics are examined in that order, because later steps read what
 * earlier ones stored in the report's type. The helpers share a checkctx that refers to that
 * report, so they add findings and fill in the type through it, const though it is. checkmaptypes
 * runs this over the folder listing, compares names across the reports and then keeps the types
 * the selectors picked.
 */
#include "authoring/typecheck.h"

#include <algorithm>

#include "authoring/checkparts.h"
#include "authoring/tileuse.h"
#include "catalogue/maptypes.h"
#include "catalogue/typefiles.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {
namespace {

// The plain tiles first .. first + count - 1 must be tiles of the sheet.
void checkrange(const checkctx& c, const std::string& nfo, const describedkey& first,
                const describedkey& count, const std::string& firstkey,
                const std::string& countkey, const char* what, int32_t tilecount) {
  // A missing count is reported by checknumbers, so nothing is said about it here. The two tests
  // that follow exclude each other: a range is compared with the sheet only once its count is at
  // least 1.
  if (!count.given) return;
  if (count.number < 1) {
    // A negative count draws from every 32-bit number: tiles anywhere.
    const auto report = count.number < 0 ? &checkctx::breaking : &checkctx::error;
    (c.*report)(nfo, count.line, countkey,
                std::string("the number of plain ") + what + " tiles is " + std::to_string(count.number),
                "give at least 1: every " + std::string(what) + " cell takes one of these tiles");
    // Without at least one tile there is no last tile, and the range message below would name an
    // end before its start.
    return;
  }
  // The sum is widened to 64 bits since two large 32-bit values would overflow. With first 10,
  // count 5 and TileN 12, 15 is greater than 12, so tiles 10 to 14 are reported against a limit of
  // 11. A TileN of 0 or less turns off the upper bound only: that value has its own finding, and
  // comparing with it would condemn whatever range is given.
  if (first.number < 0 || (tilecount > 0 && int64_t{first.number} + count.number > tilecount))
    c.breaking(nfo, first.given ? first.line : count.line, firstkey,
            std::string("the plain ") + what + " tiles " + std::to_string(first.number) + " to " +
                std::to_string(int64_t{first.number} + count.number - 1) + " are not all tiles of the sheet",
            "keep them within 0 to TileN - 1 (" + std::to_string(tilecount - 1) + ")");
}

// What kind of tile, and where the type gives it.
std::string tileorigin(const mapsdbtyp& t, tilekind kind, const tileoverlap& o) {
  // A count below 1 is treated as 1, so the text shows the single tile first to first and not a
  // range that ends before it begins. First 20 with count 4 gives "20 to 23"; with count 0 it
  // gives "20 to 20".
  auto range = [](const char* what, int32_t first, int32_t count) {
    return std::string("a plain ") + what + " tile (" + std::to_string(first) + " to " +
           std::to_string(int64_t{first} + std::max(count, 1) - 1) + ")";
  };
  // Only the coast and obstacle cases use the overlap's own fields; the plain kinds are described
  // from the type's ranges, which checknumbers must have stored by then.
  switch (kind) {
    case tilekind::water: return range("water", t.waterfirst, t.waterrange);
    case tilekind::land: return range("land", t.landfirst, t.landrange);
    case tilekind::coast: return "a coast tile (shore rule " + std::to_string(o.shorerule) + ")";
    case tilekind::obstacle: return "a tile of obstacle " + std::to_string(o.obstacle);
  }
  return {};
}

const char* kindname(tilekind kind) {
  switch (kind) {
    case tilekind::water: return "water";
    case tilekind::land: return "land";
    case tilekind::coast: return "coast";
    case tilekind::obstacle: return "obstacle";
  }
  return "";
}

// Tiles that two kinds of cell share, in what was read into c.report.type:
// an ordinary choice (the game draws a cell by its tile alone), told because
// reading a saved map back by its tiles cannot tell those cells apart.
void checktileuse(const checkctx& c, const std::string& nfo) {
  const mapsdbtyp& t = c.report.type;
  for (const tileoverlap& o : overlappingtiles(t))
    c.warning(nfo, 0, "",
              "tile " + std::to_string(o.tile) + " is both " + tileorigin(t, o.first, o) + " and " +
                  tileorigin(t, o.second, o),
              std::string("maps are made and saved as usual; only reading a saved map back by its tiles "
                          "(the Tiled export's cell classes, kvrand import) cannot tell such cells apart: "
                          "it counts them as ") +
                  kindname(o.first) + " cells, and import refuses an edited cell with this tile");
}

// A file key: the name stays inside the maps folder and names a file.
// Returns the program path when the file is there.
std::optional<text> namedfile(const checkctx& c, const std::string& nfo, const describedkey& k,
                              const std::string& key, const text& folder, int depth,
                              bool required) {
  // A missing key is an error or a warning depending on required, and the result is empty either
  // way. The caller then skips the check of that file but goes on with the others.
  if (!k.given) {
    if (required)
      c.error(nfo, 0, key, "the key " + key + " is missing",
              "add a line " + key + "=FILE naming the file (see the README's map-type guide)");
    else
      c.warning(nfo, 0, key, "the key " + key + " is missing", "add a line " + key + "=FILE");
    return std::nullopt;
  }
  try {
    // depth is how many folders below the maps folder the name starts from, and must match folder:
    // 1 for randomizer, 0 for the maps folder itself. "..\x.bmp" is accepted with depth 1 and
    // refused with depth 0. The test comes before fileexists, so a name leading outside is not
    // even looked up on disk.
    checkmapsrelative(k.value, depth);
  } catch (const ioerror&) {
    c.error(nfo, k.line, key, "the file name " + quotedtext(k.value) + " leads out of the maps folder",
            "name a file inside maps/ (subfolders with a backslash, no \"..\" above it, no drive)");
    return std::nullopt;
  }
  const text path = folder + k.value;
  if (!fileexists(path)) {
    c.error(nfo, k.line, key, "the file " + shownpath(path) + " named by " + key + " is not there",
            "create it, or correct the name on line " + std::to_string(k.line) + " of " + nfo);
    return std::nullopt;
  }
  return path;
}

// Runs one file's check; a file that cannot be read at all (no access, too
// large) is a finding, never the end of the whole check.
template <typename Check>
bool guarded(const checkctx& c, const text& path, const std::string& key, Check check) {
  // The result is false when the check threw, else what the check itself returned; checks without
  // a result are wrapped in lambdas that return true. Only kverror becomes a finding: other
  // exceptions pass through to the caller. Findings added before the throw stay in the report.
  try {
    return check();
  } catch (const kverror& e) {
    c.error(shownpath(path), 0, key, "the file cannot be read: " + e.usertext(),
            "check that it is a regular file you may read, of a sensible size");
    return false;
  }
}

}  // namespace

int typereport::count(severity s) const {
  return static_cast<int>(
      std::count_if(findings.begin(), findings.end(), [&](const finding& f) { return f.level == s; }));
}

namespace {

std::string k(const text& key) { return toutf8(key); }

// The name key: the type's list name, or a warning when it has none.
void checkname(const checkctx& c, const description& d) {
  const typekeys& keys = descriptionkeys();
  typereport& r = c.report;
  if (d.name.given) {
    // checkmaptype has already put the file's stem in r.name; it is replaced here only when the
    // key is given, so a type without the key is still reported under its file name.
    r.type.name = d.name.value;
    r.name = toutf8(d.name.value);
    if (d.name.value.empty())
      c.warning(r.file, d.name.line, k(keys.name), "the name is empty",
                "give the type a name: the list shows the file name instead");
  } else {
    c.warning(r.file, 0, k(keys.name), "the key " + k(keys.name) + " is missing",
              "add a line " + k(keys.name) + "=NAME; the list shows the file name instead");
  }
}

// The numeric keys: each given, TileN within what tile numbers and the
// classic file hold, the land and water ranges inside the sheet.
void checknumbers(const checkctx& c, const description& d) {
  const typekeys& keys = descriptionkeys();
  const std::string& nfo = c.report.file;
  mapsdbtyp& t = c.report.type;
  // Stored before any test and even when out of range, because checktileuse and the sheet check
  // work from the type and not from the description.
  t.landfirst = d.landfirst.number;
  t.landrange = d.landrange.number;
  t.waterfirst = d.waterfirst.number;
  t.waterrange = d.waterrange.number;
  t.tilecount = d.tilecount.number;
  // Keys with numbers: missing ones leave 0, which no type wants.
  const std::pair<const describedkey*, const text*> numbers[] = {
      {&d.landfirst, &keys.landfirst},   {&d.landrange, &keys.landrange},
      {&d.waterfirst, &keys.waterfirst}, {&d.waterrange, &keys.waterrange},
      {&d.tilecount, &keys.tilecount}};
  // The key's address tells which entry this is, so the table must go on pointing at the members
  // of keys themselves; with copies the test for tilecount would not match.
  for (const auto& [v, key] : numbers) {
    // Without TileN no tile number is one of the sheet's.
    const auto report = key == &keys.tilecount ? &checkctx::breaking : &checkctx::error;
    if (!v->given)
      (c.*report)(nfo, 0, k(*key), "the key " + k(*key) + " is missing",
                  "add a line " + k(*key) + "=NUMBER (see the README's map-type guide)");
  }
  // The order of the tests settles which single finding a value gets: 0 is breaking, 65537 is
  // breaking, 1002 is only a warning and 1001 passes. 65536 is still allowed because the tiles are
  // then numbered 0 to 65535. A missing TileN has been reported by the loop above and is not
  // reported again here.
  if (d.tilecount.given && d.tilecount.number < 1)
    c.breaking(nfo, d.tilecount.line, "TileN", "TileN is " + std::to_string(d.tilecount.number),
               "give the number of tiles in the sheet, ten to a tile row");
  else if (d.tilecount.number > 65536)
    c.breaking(nfo, d.tilecount.line, "TileN", "TileN is " + std::to_string(d.tilecount.number),
            "tile numbers are 16-bit: keep to 65536 tiles at most");
  else if (d.tilecount.number > 1001)
    c.warning(nfo, d.tilecount.line, "TileN", "TileN is " + std::to_string(d.tilecount.number),
              "the classic world file holds 1001 tiles at most: keep to that for classic saves");
  // Both ranges are measured against t.tilecount, which was set at the top of this method.
  checkrange(c, nfo, d.landfirst, d.landrange, k(keys.landfirst), k(keys.landrange), "land",
             t.tilecount);
  checkrange(c, nfo, d.waterfirst, d.waterrange, k(keys.waterfirst), k(keys.waterrange), "water",
             t.tilecount);
}

// The files the description names beside it: palette, rules, obstacles, and
// the tiles they use; tells whether the palette was found.
bool checktypefiles(const checkctx& c, const description& d) {
  const typekeys& keys = descriptionkeys();
  typereport& r = c.report;
  const std::string& nfo = r.file;
  // The four files checked here are named relative to the randomizer folder, hence depth 1 in the
  // calls below: one ".." still ends in the maps folder, a second would leave it.
  const text randomizer = c.mapsdir + "randomizer\\";
  const auto palette = namedfile(c, nfo, d.palette, k(keys.palette), randomizer, 1, true);
  if (palette) guarded(c, *palette, k(keys.palette), [&] { checkpalette(c, *palette, k(keys.palette)); return true; });
  const auto land = namedfile(c, nfo, d.landrules, k(keys.landrules), randomizer, 1, false);
  const auto shore = namedfile(c, nfo, d.shorerules, k(keys.shorerules), randomizer, 1, true);
  // Three cases: no key counts as read, a key whose file is refused or not there stays false, and
  // a file that is found takes the result of its check.
  bool landread = !d.landrules.given;  // no land rules: an empty table
  bool shoreread = false;
  if (land) landread = guarded(c, *land, k(keys.landrules), [&] { return checklandrules(c, *land, k(keys.landrules)); });
  if (shore) shoreread = guarded(c, *shore, k(keys.shorerules), [&] { return checkshorerules(c, *shore, k(keys.shorerules)); });
  r.rulesread = landread && shoreread;
  // The meaning depends on both tables together, so a half-read pair would give misleading
  // findings. shoreread can be true only when shore holds a path, which is what allows *shore
  // here; land may be empty, and then an empty path is passed.
  if (r.rulesread) checkrulemeaning(c, land.value_or(""), *shore);
  const auto obstacles = namedfile(c, nfo, d.obstacles, k(keys.obstacles), randomizer, 1, false);
  if (obstacles) guarded(c, *obstacles, k(keys.obstacles), [&] { checkobstacles(c, *obstacles, k(keys.obstacles)); return true; });
  // Comes last, once the coast tiles and the obstacles are in the type; run earlier it would miss
  // overlaps with them.
  checktileuse(c, nfo);
  return palette.has_value();
}

// The tile sheet and the passability table, named from the maps folder.
void checkgraphics(const checkctx& c, const description& d, bool palettegiven) {
  const typekeys& keys = descriptionkeys();
  mapsdbtyp& t = c.report.type;
  const std::string& nfo = c.report.file;
  // Names here start from the maps folder, so the depth is 0 and a leading ".." is refused. The
  // sheet comes after the palette because its check is told whether a palette file was found.
  const auto blocks = namedfile(c, nfo, d.blocks, k(keys.blocks), c.mapsdir, 0, true);
  // The name is kept as written even when the file is refused or not there, since the finding
  // about it has already been made.
  if (d.blocks.given) t.blocksfile = d.blocks.value;
  if (blocks) guarded(c, *blocks, k(keys.blocks), [&] { checksheet(c, *blocks, k(keys.blocks), palettegiven); return true; });
  const auto pass = namedfile(c, nfo, d.pass, k(keys.pass), c.mapsdir, 0, true);
  if (d.pass.given) t.passfile = d.pass.value;
  if (pass) guarded(c, *pass, k(keys.pass), [&] { checkpassability(c, *pass, k(keys.pass)); return true; });
}

}  // namespace

typereport checkmaptype(const text& mapsdir, const text& nfoname, int index) {
  typereport r;
  // The position is taken over unchanged from the caller; it is the number a selector is compared
  // with later.
  r.index = index;
  r.file = shownpath(mapsdir + "randomizer\\" + nfoname);
  r.name = toutf8(nfoname.substr(0, nfoname.size() >= 4 ? nfoname.size() - 4 : 0));
  // The context refers to r, so r must outlive it, and what the helpers find lands directly in the
  // report that is returned.
  const checkctx c{mapsdir, r};
  description d;
  try {
    d = checkdescription(c, nfoname);
  } catch (const kverror& e) {
    // Without a description there is nothing to check further. The report goes back with listname
    // still empty, which keeps it out of the search for equal names in checkmaptypes.
    c.error(r.file, 0, "", "the file cannot be read: " + e.usertext(), "check the file and its rights");
    return r;
  }
  r.type.sourcefile = nfoname;
  checkname(c, d);
  checknumbers(c, d);
  const bool palettegiven = checktypefiles(c, d);
  checkgraphics(c, d, palettegiven);
  // Follows the rule of the loader: the name key if given, else the file name without its last
  // four characters. checkmaptypes compares these values to find types of the same name.
  r.type.listname = d.name.given ? d.name.value : nfoname.substr(0, nfoname.size() - 4);
  return r;
}

const finding* firstbreaking(const typereport& r) {
  // The pointer leads into r.findings, so it holds only while r lives and its findings are not
  // changed. The order is that in which the checks ran, not one of weight.
  for (const finding& f : r.findings)
    if (f.breaksmap) return &f;
  return nullptr;
}

std::string findingline(const finding& f) {
  std::string out = f.file;
  if (f.line > 0) out += ':' + std::to_string(f.line);
  out += ": ";
  if (!f.key.empty()) out += f.key + ": ";
  return out + f.message;
}

std::vector<typereport> checkmaptypes(const text& mapsdir,
                                      const std::vector<std::string>& selectors) {
  std::vector<text> names;
  // The order of the listing gives the types their numbers, so names must keep it and not be
  // sorted or filtered later.
  for (const direntry& d : listdir(mapsdir + "randomizer\\*.nfo"))
    if (!d.folder) names.push_back(d.name);
  std::vector<typereport> all;
  for (size_t i = 0; i < names.size(); ++i) {
    // Both branches add exactly one report, so all[i] and names[i] stay the same type; the
    // matching of selectors below relies on that.
    if (i < static_cast<size_t>(maxmaptypes)) {
      all.push_back(checkmaptype(mapsdir, names[i], static_cast<int>(i)));
      continue;
    }
    // The catalogue has room for 255 types: the rest are never loaded.
    typereport r;
    r.index = static_cast<int>(i);
    r.file = shownpath(mapsdir + "randomizer\\" + names[i]);
    r.name = toutf8(names[i].substr(0, names[i].size() >= 4 ? names[i].size() - 4 : 0));
    r.findings.push_back({severity::error, r.file, 0, "",
                          "the description file is number " + std::to_string(i + 1) +
                              " in the listing; only the first 255 are loaded",
                          "remove description files you do not use, or move them elsewhere", false});
    // Its type stays empty, so its listname is empty too and it takes no part in the comparison of
    // names that follows.
    all.push_back(std::move(r));
  }
  // Two types of one name: the list shows both, but a name picks neither.
  for (size_t a = 0; a < all.size(); ++a)
    for (size_t b = 0; b < all.size(); ++b)
      if (a != b && !all[a].type.listname.empty() && all[a].type.listname == all[b].type.listname)
        all[a].findings.push_back({severity::warning, all[a].file, 0, "",
                                   "the name " + all[a].name + " is also the name of " + all[b].file,
                                   "give each map type a name of its own: --type NAME then names neither "
                                   "of them, and the list tells them apart only by file",
                                   false});
  // The comparison of names is done before this point and over the whole folder, so a selected
  // type is still told of a twin that was not selected.
  if (selectors.empty()) return all;

  // Marks are used instead of a list of matches: a type named by two selectors appears once, and
  // the result keeps the listing order whatever the order of the selectors.
  std::vector<bool> chosen(all.size(), false);
  for (const std::string& s : selectors) {
    bool found = false;
    // Only the part after the last slash or backslash is kept, so "maps/randomizer/a.nfo" is
    // matched as "a.nfo". The comparison with the type's name below uses the whole selector.
    const std::string base = s.substr(s.find_last_of("/\\") == std::string::npos ? 0 : s.find_last_of("/\\") + 1);
    for (size_t i = 0; i < all.size(); ++i) {
      // The digits are tested first and the length is held to three, so std::stoi sees 999 at most
      // and cannot throw. "007" means number 7.
      const bool bynumber = !s.empty() && s.find_first_not_of("0123456789") == std::string::npos &&
                            s.size() < 4 && std::stoi(s) == static_cast<int>(i);
      // File names match without regard to ASCII case and with or without ".nfo"; the type's name
      // must match exactly. The loop does not stop at a match: "5" picks both type number 5 and a
      // type named "5".
      const text file = asciilower(tocp1251lossy(base));
      const bool byfile = file == asciilower(names[i]) || file + ".nfo" == asciilower(names[i]);
      const bool byname = s == all[i].name;
      if (bynumber || byfile || byname) {
        chosen[i] = true;
        found = true;
      }
    }
    if (!found)
      throw refusal("TYPE " + s + " names no map type: give a list number, a name or a description file (see 'kvrand types').");
  }
  std::vector<typereport> picked;
  // The reports are moved out of all, which is not used after this.
  for (size_t i = 0; i < all.size(); ++i)
    if (chosen[i]) picked.push_back(std::move(all[i]));
  return picked;
}

}  // namespace kv
