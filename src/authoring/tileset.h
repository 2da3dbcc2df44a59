// A map type from a painted tile set: the picture is the tile sheet itself
// (640 pixels wide, tiles of 64 x 64, ten to a row, tile n at column n mod 10
// of row n div 10), and a small plain-text description says which tiles are
// water, land, coast and obstacles. The template shows the usual layout.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "authoring/maketype.h"
#include "platform/text.h"

namespace kv {

// The description of a painted tile set, UTF-8, one "key = value" a line;
// a line beginning with "#", or "# " anywhere, starts a comment:
//   name = NAME            the name in the map-type list (no spaces)
//   files = STEM           the file names (letters, digits, "-", "_")
//   water = FIRST-LAST     the plain water tiles
//   land = FIRST-LAST      the plain land tiles
//   coast = FIRST          the 14 coast tiles FIRST to FIRST + 13, by corners
//   obstacle = TILE WxH    an obstacle: the W x H tiles from TILE, as painted
//   passable = N A-B ...   the passable tiles (default: land and the bays)
//   minimap = #RRGGBB x 8  water, water, land, land, shore, shore, obstacle, obstacle
struct tilesetdesc {
  text name;  // Windows-1251
  text stem;
  int32_t waterfirst = 0, watercount = 0;
  int32_t landfirst = 0, landcount = 0;
  int32_t coastfirst = 0;
  struct obstacleat {
    int32_t tile, width, height;
  };
  std::vector<obstacleat> obstacles;
  std::optional<std::vector<int32_t>> passable;
  std::optional<std::array<std::array<uint8_t, 3>, 8>> minimap;
};

// What is wrong with a type's name and its files' STEM (UTF-8), as the name
// and files keys take them; empty when nothing is.
std::string typenameproblem(const std::string& value);
std::string typestemproblem(const std::string& value);

// Reads a description; a mistake throws refusal naming the file (shown) and line.
tilesetdesc readtilesetdesc(const std::vector<uint8_t>& bytes, const std::string& shown);

// Refuses a picture of a size no painted sheet has: 640 wide, whole rows of
// 64 (make-type asks it of a picture's header, before decoding it).
void checksheetsize(int width, int height);

// The plan of the type: the picture (width x height RGBA, rows from the top)
// reduced to 240 colours at palette entries 16 to 255, the minimap colours at
// entries 8 to 15, the rules of the corner model. Throws refusal.
typeplan plantileset(const tilesetdesc& d, const std::vector<uint8_t>& rgba, int width, int height);

// The empty template: 640 x 384 pixels, RGBA, labelled with tile numbers.
// Row 0 (tiles 0-9) water, row 1 (10-19) land, tiles 20-33 the coast tiles
// with their land corners drawn green, 34-39 spare, rows 4 and 5 (40-59)
// obstacles.
constexpr int templatewidth = 640, templateheight = 384;
std::vector<uint8_t> templatergba();

// The description that goes with the template as it stands.
std::string templatedescription();

}  // namespace kv
