// The map-type checker: reads every file of a map type on its own terms and
// explains each problem with the file, the line or key, what was found and
// what to do. The loader stops at the first input error and ignores most
// mistakes in silence; the checker is where the explanations live. It reads
// the tile sheet too, so it sits above the output formats.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/maptype.h"
#include "platform/text.h"

namespace kv {

enum class severity { error, warning };

// One problem. Texts are UTF-8; file is the path as the tool builds it from
// the working folder, with "/" between folders ("maps/randomizer/a.nfo").
struct finding {
  severity level = severity::error;
  std::string file;
  int line = 0;         // 1 for the first line; 0 when the problem has no line
  std::string key;      // the description key involved, or empty
  std::string message;  // what was found
  std::string advice;   // what is expected, what to do
  // An error that makes the type's maps broken: a tile number a map could
  // hold that the sheet does not (beyond TileN, negative or wrapped), no
  // TileN, a sheet or passability table that does not fit the description.
  // No map is made from such a type.
  bool breaksmap = false;
};

// What the shore rules make of one land-neighbour mask of a water cell.
enum class maskfate {
  none,           // mask 0: not a coast cell
  land,           // the land rules turn the cell into land
  other,          // the land rules give it a value that is neither land nor shore
  tile,           // one shore rule (or several agreeing ones) gives its tile
  fallback,       // no shore rule gives a tile: a random water tile
  contradiction,  // several shore rules give different tiles; the last counts
};

struct maskcover {
  maskfate fate = maskfate::none;
  uint16_t tile = 0;             // the tile the cell ends with (the last rule's)
  std::vector<int> shorelines;   // lines of the shore rules "3-2:mask;tile" for it
  std::vector<int> landlines;    // lines of the land rules for it
};

// The fate of every mask 0 to 255 of a shore cell (class 3) by its land
// neighbours (class 2), from the land rules and the shore rules 3-2 alone.
// Line numbers are rule positions + 1 (each rule is one line).
std::array<maskcover, 256> shorecoverage(const mapsdbtyp& t);

// One map type's check: the description file and everything it names.
struct typereport {
  int index = 0;           // position in the listing: the number of 'generate --type'
  std::string file;        // the description file, as in finding::file
  std::string name;        // the name the map-type list shows, UTF-8
  mapsdbtyp type;          // what could be read, for the coverage sheet
  bool rulesread = false;  // both rule files were read
  std::vector<finding> findings;

  int count(severity s) const;
};

// Checks the description file nfo ("randomizer\NAME.nfo" below mapsdir, as
// listed) as map type index. Never throws for a problem in the type's files.
typereport checkmaptype(const text& mapsdir, const text& nfoname, int index);

// Checks the map types that selectors name, each by its list number, its
// description file name or its name (UTF-8), every type when there are none,
// in list order. A selector that names no type throws refusal.
std::vector<typereport> checkmaptypes(const text& mapsdir,
                                      const std::vector<std::string>& selectors);

// The first finding of r that breaks maps, or null.
const finding* firstbreaking(const typereport& r);

// A finding on one line, as kvrand check prints it: "FILE:LINE: KEY: MESSAGE".
std::string findingline(const finding& f);

// The report as JSON, for tools.
std::string reportjson(const std::vector<typereport>& reports);

}  // namespace kv
