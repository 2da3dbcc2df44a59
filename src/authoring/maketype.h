// A map type made from a tile sheet laid out on the corner coast model: the
// plain water and land tiles, the 14 coast tiles in corner-pattern order, the
// obstacles, passability and palette. From that plan come every file of the
// type: the description file, the palette, the land and shore rules of the
// corner model, the obstacle file, the passability table and the sheet.
// kvrand make-type and kvmaptypes (the bundled types) both write through here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/maptype.h"
#include "platform/text.h"

namespace kv {

struct typeplan {
  text stem;                   // the files: randomizer\STEM.nfo, .pal, ...; STEM\blocks.bmp, STEM\pass.dat
  text name;                   // the name the map-type list shows
  std::vector<text> comments;  // lines at the head of the description file, after "// "
  int32_t waterfirst = 0, watercount = 0;  // the plain water tiles
  int32_t landfirst = 0, landcount = 0;    // the plain land tiles
  int32_t coastfirst = 0;      // 14 coast tiles, one per corner pattern of coastpatterns()
  uint16_t nocoast = 0;        // bit 1 << pattern: a corner pattern without a coast tile (its slot unused):
                               // no shore rule draws it, those cells are left to the shore fallback
  std::vector<obstyp> obstacles;
  std::array<uint8_t, 8> minicolors{};  // water, water, land, land, shore, shore, obstacle, obstacle
  std::array<uint8_t, 768> palette{};   // 256 x (red, green, blue)
  std::vector<uint8_t> pixels;          // the sheet, 640 palette indices a row, rows from the top
  std::vector<uint8_t> passable;        // one byte per tile of the sheet

  int32_t tilecount() const;  // whole rows of ten tiles in pixels
};

// The most tiles a type is made of unless the user asks for more (--force):
// a sheet of 16 MiB. A tileset of 65,000 tiles of 2 x 2 points in a file of
// a kilobyte would otherwise make a type of 254 MiB, in minutes and gigabytes.
constexpr int64_t largesttypetiles = 4096;

// Refuses, saying its size, a type of more than largesttypetiles tiles unless
// force.
void checktypetiles(int64_t tiles, bool force);

// Refuses a plan whose tiles do not fit its sheet (refusal, with the reason).
void checkplan(const typeplan& p);

// The map type the plan describes: palette, minimap colours, the land rules
// "MASK:2" for every mask the corner model fills and the shore rules
// "3-2:MASK;TILE" for every other mask whose pattern has a tile, the obstacles and the tile ranges.
mapsdbtyp planrecord(const typeplan& p);

// Every file of the type: a path below the maps folder ("/" between folders)
// and its bytes.
struct typefile {
  std::string path;
  std::vector<uint8_t> bytes;
};
std::vector<typefile> plannedfiles(const typeplan& p);

// Writes the files below mapsdir (a program path ending in a backslash),
// each through a temporary file and a rename. Unless replace, refuses,
// writing nothing and naming them, when any of the files exists already.
// Returns the paths written.
std::vector<text> writeplannedfiles(const text& mapsdir, const typeplan& p, bool replace = false);

}  // namespace kv
