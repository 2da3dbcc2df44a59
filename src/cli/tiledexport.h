// Maps written for Tiled: the map (.tmx), its tileset (.tsx) and the tileset's
// picture (-tiles.png), from a generated map or a saved one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "generation/genmap.h"
#include "output/render.h"
#include "output/tileset.h"
#include "output/tmx.h"
#include "platform/text.h"

namespace kv {

// Refuses a Tiled map name that does not end in ".tmx", before any work is
// done. The export writes OUT.tmx and beside it the tileset OUT.tsx and its
// picture OUT-tiles.png.
void checktmxname(const std::filesystem::path& tmx);

// Refuses a tmx, or a side file, that cannot be written (platform/hostfiles.h's
// checkhosttarget: no folder, or something other than a regular file at the
// name). Unless force, refuses, naming them, the side files beside tmx that an
// earlier export to that name did not write: an OUT.tsx that is not a tileset
// as the export writes it with OUT-tiles.png as its image, and an
// OUT-tiles.png without such a tileset beside it. A user's own picture or
// tileset is never replaced unasked.
void checksidefiles(const std::filesystem::path& tmx, bool force);

// A grid of tile numbers, width x height, drawn with the tiles as a PNG picture.
void drawpng(int32_t width, int32_t height, const std::vector<uint16_t>& tilemap, const drawtiles& tiles,
             const std::filesystem::path& path, int32_t tilesize, progress* report = nullptr);
// The same into sink (standard output, say).
void drawpng(int32_t width, int32_t height, const std::vector<uint16_t>& tilemap, const drawtiles& tiles,
             const pngsink& sink, int32_t tilesize, progress* report = nullptr);

// What an export says beyond the tiles when the map's type is known.
struct tiledextras {
  // What the tileset tells Tiled of the tiles: the corners of those whose
  // corners the type's rules fix (authoring/tileterrain.h) and, when the
  // type's passability table is at hand, whether each is passable.
  tsxterrain terrain;
  // What import needs to come back to the same map (app/tiledimport.h).
  std::vector<std::pair<std::string, std::string>> properties;
};

// The extras of a map of type t (none: nothing) with the cells' tiles and
// minimap colours; pass is the type's passability table (empty: not at hand).
tiledextras tiledextrasof(const mapsdbtyp* t, const std::vector<uint8_t>& pass, int32_t width, int32_t height,
                          const std::vector<uint16_t>& tilemap, const std::vector<uint8_t>& classmap);

// The passability table the type names under mapsdir; empty when it cannot
// be read (the tileset then goes without the property).
std::vector<uint8_t> passtableof(const mapsdbtyp& t, const text& mapsdir);

// The Tiled map of the grid (with the extras' properties), its tileset called
// name (with their terrain) and the tileset's picture; lists the files
// written on out. The set holds the
// sheet's tiles (those its bytes hold room for); cells naming a tile beyond
// them name one grey tile after the sheet's.
void writetiled(int32_t width, int32_t height, const std::vector<uint16_t>& tilemap, const drawtiles& tiles,
                const std::string& name, const std::filesystem::path& tmx, bool force, std::ostream& out,
                const tiledextras& extras = {});

// The fingerprint of the tiles of type t as its sheet under mapsdir holds
// them (output/tileset.h); empty when the sheet cannot be read.
std::string typefingerprint(const mapsdbtyp& t, const text& mapsdir);

// Writes a just generated map as a Tiled map, drawn with its map type's tile
// sheet under mapsdir, and lists the files written on out.
void exportgenerated(const genmap& m, const text& mapsdir, const std::filesystem::path& tmx, bool force,
                     std::ostream& out);

}  // namespace kv
