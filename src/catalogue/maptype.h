// One map type: a tile set with its placement rules, as its description file
// and the palette, rule and obstacle files it names describe it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/filestamp.h"
#include "platform/text.h"

namespace kv {

// Capacity of every rule table: entries 0 to 1024.
constexpr int ruletablesize = 1025;

struct obstyp {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint16_t> tiles;  // width x height, row by row from the top
};

struct mapsdbtyp {
  text name;
  text blocksfile;
  text passfile;
  std::array<uint8_t, 768> palette{};  // 256 x (red, green, blue)
  std::array<uint8_t, 8> minicolors{};
  std::array<uint8_t, ruletablesize> shoreclass{};
  std::array<uint8_t, ruletablesize> shorenear{};
  std::array<uint8_t, ruletablesize> shoremask{};
  std::array<uint16_t, ruletablesize> shoretile{};
  std::array<uint8_t, ruletablesize> landmask{};
  std::array<uint16_t, ruletablesize> landresult{};
  int32_t landfirst = 0;
  int32_t landrange = 0;
  int32_t waterfirst = 0;
  int32_t waterrange = 0;
  int32_t tilecount = 0;
  int32_t shorerulecount = 0;
  int32_t landrulecount = 0;
  std::vector<obstyp> obstacles;
  int32_t obstaclecount = 0;

  // Not read by the generator: the name the map-type list shows (the last
  // "Имя", else the description file's name without ".nfo") and the
  // description file this type came from.
  text listname;
  text sourcefile;
  // Why no map may be made from this type, in Russian (UTF-8), naming the
  // type, the file at fault and "kvrand check NAME"; empty when it may. A
  // type whose files could not be read whole keeps only its names.
  std::string unusable;
  // unusable because maps made from the type would be broken, not because
  // its files could not be read: the list marks it, start-up says nothing.
  bool breaksmaps = false;
  // What maps of this type cannot do, in Russian (UTF-8), told once where
  // maps are made from it: tiles shared by several kinds of cell. Empty
  // for most types.
  std::string caveat;
  // The description file and every file it names, as they were read: a
  // change on disk since then means the type must be read again.
  std::vector<filestamp> stamps;
};

}  // namespace kv
