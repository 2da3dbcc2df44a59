// A map edited in Tiled back in the game's terms: the map type it was made
// with, each cell's tile, and each cell's minimap colour.
//
// An export to Tiled keeps what the way back needs in two map properties that
// Tiled carries along untouched: "kvrand-type", the map type's list name, and
// "kvrand-cells", "WxH:" and base64 of the zlib stream of the cell class of
// every cell as its tile gave it at the export (water, land, shore,
// obstacle), then every cell's minimap colour. A cell whose tile still gives
// the class it had keeps its colour; a cell edited into another class (land
// drawn into water, say) gets a colour of its new class (tileterrain.h's
// cellcolour), as does every cell of a map without these properties or
// resized since.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "generation/genmap.h"
#include "generation/genstate.h"
#include "output/tiledread.h"

namespace kv {

// The two properties for a map of type t whose cells are tilemap with
// minimap colours classmap.
std::vector<std::pair<std::string, std::string>> tiledmapproperties(const mapsdbtyp& t, int32_t width,
                                                                   int32_t height,
                                                                   const std::vector<uint16_t>& tilemap,
                                                                   const std::vector<uint8_t>& classmap);

// The map m, read from source, made of the type at list position type when
// given, else of the type its "kvrand-type" names. A type given that is not
// the one the map names is refused unless force (the kept colours are then
// not used). Refuses, naming source and the first cell at fault, a tile
// beyond the type's tiles, and a tile the type draws for several kinds of
// cell where the map does not keep a class that tile can have (an edited
// cell: its class cannot be told); refuses a type that cannot be used.
// The map type importedmap takes: refuses as it does.
uint8_t importedtype(const tiledmap& m, const std::string& source, const gencatalogue& catalogue,
                     std::optional<uint8_t> type, bool force);

// An export's tileset carries the fingerprint of the tiles it was written
// for (tmx.h's tsxterrain::fingerprint). Unless force, refuses, naming the
// tileset and saying what to do, a map whose tileset has another fingerprint
// than typefingerprint, the fingerprint of type t's tiles as they are (stale:
// the type was made anew; foreign: another type's), or none (not written by
// an export, as a tileset the type was made from). An empty typefingerprint
// (the type's sheet cannot be read) checks nothing.
// A map an export wrote before tilesets carried the fingerprint (its cells
// recorded, a tileset without fingerprint of the type's tile count) is taken,
// and the warning returned says so; otherwise the text returned is empty.
std::string checkimportedtileset(const tiledmap& m, const std::string& source, const mapsdbtyp& t,
                          const std::string& typefingerprint, bool force);

genmap importedmap(const tiledmap& m, const std::string& source, const gencatalogue& catalogue,
                   std::optional<uint8_t> type, bool force);

}  // namespace kv
