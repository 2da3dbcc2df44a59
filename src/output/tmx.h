// A map for Tiled, the common tile-map editor: an orthogonal TMX map of
// 64 x 64 tiles with one tile layer (CSV) and an external tileset (TSX) whose
// image holds the tiles in rows of ten, as the tile sheet does. Tile number n
// is global tile id n + 1 (id 0 is an empty cell in Tiled). Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

// Text with &, <, >, " and ' written as XML character references.
std::string xmlescape(std::string_view s);

// The TMX document; tsxfile is the tileset's file name beside the map;
// properties are the map's own (string properties, name and value).
std::string tmxdocument(int32_t width, int32_t height, const std::vector<uint16_t>& tilemap,
                        const std::string& tsxfile,
                        const std::vector<std::pair<std::string, std::string>>& properties = {});

// What a tileset says of its tiles beyond their pictures, for Tiled's editing.
struct tsxterrain {
  // Per tile, its land corners as bits: 1 upper left, 2 upper right, 4 lower
  // left, 8 lower right; -1 where they are not known. Known tiles go into a
  // corner Wang set of two colours, land and water, that the Terrain Brush
  // paints with. Empty: no Wang set.
  std::vector<int> corners;
  std::string landcolour = "#808080", watercolour = "#000080";  // "#rrggbb"
  // Per tile, whether units may cross it (a bool property "passable"); empty
  // when the type's passability table is not at hand.
  std::vector<uint8_t> passable;
  // The fingerprint of the tiles (tileset.h's tilesfingerprint), the
  // tileset's string property kvrand-sheet, by which import knows the
  // tileset was written for its map type as it is; empty: none.
  std::string fingerprint;
};

// The TSX document of count tiles in an image of ten tiles a row.
std::string tsxdocument(const std::string& name, const std::string& imagefile, int count,
                        const tsxterrain& terrain = {});

// Whether tsx (a file's bytes) is a tileset document as tsxdocument writes it
// whose image is imagefile: how an export recognises the tileset an earlier
// export of the same name wrote.
bool tilesetofimage(std::string_view tsx, const std::string& imagefile);

}  // namespace kv
