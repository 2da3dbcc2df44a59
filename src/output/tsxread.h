// A Tiled tileset document (.tsx) read whole, as far as a map type can be made
// of it: the tiles' size and place in the picture, each tile's probability and
// properties, the Wang sets (terrain) and which flips and rotations Tiled may
// apply. Malformed or unbounded values are refused naming the file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

namespace kv {

struct tsxproperty {
  std::string name, type, value;  // type "string" when Tiled leaves it out
};

struct tsxtile {
  uint32_t id = 0;
  double probability = 1;
  std::vector<tsxproperty> properties;
};

struct tsxwangset {
  std::string name;
  std::string type;                  // "corner", "edge" or "mixed"
  std::vector<std::string> colours;  // wangcolor names; colour i + 1 in a wangid
  struct wangtile {
    uint32_t tileid = 0;
    // top, top right, right, bottom right, bottom, bottom left, left, top left;
    // 0 no colour, else a colour's number.
    std::array<uint32_t, 8> wangid{};
  };
  std::vector<wangtile> tiles;
};

struct tsxdefinition {
  std::string name;
  int32_t tilewidth = 0, tileheight = 0, margin = 0, spacing = 0, columns = 0;
  uint32_t tilecount = 0;
  std::string image;           // the picture, relative to the tileset's folder
  std::vector<tsxtile> tiles;  // the tiles the document says more of, by id
  std::vector<tsxwangset> wangsets;
  bool hflip = false, vflip = false, rotate = false;  // <transformations>

  // The tile's entry, nullptr when the document says nothing of it.
  const tsxtile* tile(uint32_t id) const;
};

// The largest tile side read, in pixels.
constexpr int32_t maxtsxtileside = 4096;

// A tileset of one picture; source names it in messages. Refuses a tileset of
// separate pictures per tile, the Wang sets of Tiled before 1.5, and a
// tileset for another grid than squares: an isometric, staggered or
// hexagonal grid, or tiles drawn shifted from their cells (tileoffset).
tsxdefinition parsetsxdefinition(std::string_view bytes, const std::string& source);
// The same of a <tileset> element (one embedded in a map, say).
tsxdefinition tsxdefinitionof(const tinyxml2::XMLElement* set, const std::string& source);
// The same of Tiled's JSON tileset (.tsj), with the same refusals.
tsxdefinition parsetsjdefinition(std::string_view bytes, const std::string& source);

}  // namespace kv
