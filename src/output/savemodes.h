// The save modes, one row each: the three packings of the native format and
// the classic world file. A row says what the mode is called (kvrand's --save
// and the format inspect reports), the format and packing it saves in, the
// files it writes after the map name, its writer, and which saved maps its
// reader gives back, which maps it cannot hold and what it asks before it
// writes. savemap, savetargets, the map name check, the checks made before a
// map is built for a save, kvrand's --save values and the format a saved map
// is reported in are all made from the rows, so a new mode is one row, its
// writer and its reader.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generation/genstate.h"
#include "output/savedmap.h"
#include "platform/text.h"

namespace kv {

class userchoices;

struct savemoderow {
  const char* name;        // kvrand's --save value
  const char* formatname;  // the format inspect reports a saved map of this mode in
  mapformat format;
  std::optional<packing> pack;  // a format without packings: none

  // The files written, as the map name followed by each of these, in the
  // order savemap lists them; the longest decides whether a name fits.
  std::span<const char* const> suffixes;

  // Writes the map into the maps folder (after the checks and the question
  // savemap makes); returns the program paths written.
  std::vector<text> (*write)(const genstate& g, const genmap& m);

  // Refuses a map of this size with this many tiles that the mode cannot
  // hold; none when every map fits.
  void (*checkfit)(int32_t width, int32_t height, int32_t tilecount);

  // The Windows-1251 question a map of this size asks before it is written
  // (an answer of no writes nothing), or an empty text for none; none when
  // the mode never asks.
  text (*question)(int32_t width, int32_t height);

  // The saved maps readsavedmap gives back for this mode: their kind, and for
  // a container whether it carries the tile sheet.
  savedkind kind;
  bool sheetinside;
};

// The rows, in the order kvrand lists them.
std::span<const savemoderow> savemodes();

// The row of a --save value; none for another name.
const savemoderow* savemodenamed(std::string_view name);

// The row of g's format and packing; refuses a format or packing no row has.
const savemoderow& savemodeof(const gensettings& g);

// The row a saved map read back was written in; none when no row fits.
const savemoderow* savemodeofsaved(const savedmap& m);

// The endings a saved map is opened by (the first file of each mode), each
// once, in the order of the rows: ".kvmap", ".cfg", ".wrl".
std::vector<std::string> savedmapendings();

// Before a map of g's size is made or read for a save in g's mode: refuses
// a map the mode cannot hold, and gives the question the save will ask
// (empty when it asks none).
text checksavefit(const gensettings& g, int32_t tilecount);

// Makes row the save mode of g: its format and, if it has one, its packing.
void choosesavemode(gensettings& g, const savemoderow& row);

}  // namespace kv
