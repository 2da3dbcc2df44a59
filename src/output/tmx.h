// A map for Tiled, the common tile-map editor: an orthogonal TMX map of
// 64 x 64 tiles with one tile layer (CSV) and an external tileset (TSX) whose
// image holds the tiles in rows of ten, as the tile sheet does. Tile number n
// is global tile id n + 1 (id 0 is an empty cell in Tiled). Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Text with &, <, >, " and ' written as XML character references.
std::string xmlescape(std::string_view s);

// The TMX document; tsxfile is the tileset's file name beside the map.
std::string tmxdocument(int32_t width, int32_t height, const std::vector<uint16_t>& tilemap,
                        const std::string& tsxfile);

// The TSX document of count tiles in an image of ten tiles a row.
std::string tsxdocument(const std::string& name, const std::string& imagefile, int count);

// Whether tsx (a file's bytes) is a tileset document as tsxdocument writes it
// whose image is imagefile: how an export recognises the tileset an earlier
// export of the same name wrote.
bool tilesetofimage(std::string_view tsx, const std::string& imagefile);

}  // namespace kv
