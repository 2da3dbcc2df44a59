// The tiles a saved map is drawn with, as the tile sheet the renderer takes:
// the sheet a full container carries (read as the classic writer and the
// renderer read a sheet file), or one made of a world file's tile images.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "output/savedmap.h"
#include "output/tilesheet.h"

namespace kv {

// A sheet held in memory; source names it in errors (UTF-8).
tilesheet sheetfrombytes(const std::vector<uint8_t>& bmp, const std::string& source);

// The world file's TileN tile images, ten a row, with its palette.
tilesheet worldsheet(const savedmap& m);

// The tiles a saved map is drawn with: a sheet, and the tile count beyond
// which tiles draw grey (a world file holds only its TileN tiles).
struct drawtiles {
  tilesheet sheet;
  int64_t limit = std::numeric_limits<int64_t>::max();

  // tilemap with the numbers from limit on turned into one the sheet lacks.
  std::vector<uint16_t> drawable(const std::vector<uint16_t>& tilemap) const;
};

// The tiles a Tiled export of these holds: the sheet's, as many as its bytes
// have room for (never what a header merely claims), at least 1.
int tiledtilecount(const drawtiles& tiles);

// A fingerprint of those tiles as a Tiled export's tileset carries it: their
// number, then a 64-bit FNV-1a hash of their pixels' colours, in hexadecimal ("120:0123456789abcdef"). Tiles the same in
// number, order and look give the same.
std::string tilesfingerprint(const drawtiles& tiles);

// Tile sheets larger than this are no tile sheet.
constexpr uint64_t maxsheetbytes = uint64_t{256} << 20;

// The tiles a saved map is drawn with: a world file's own tiles, the sheet a
// full container carries, else the sheet its description names under mapsdir
// (never outside it).
drawtiles tilesforsaved(const savedmap& m, const text& mapsdir);

// The passability table passfile names under mapsdir, one byte a tile; empty
// when it cannot be read: what draws or measures by it goes without, rather
// than refuse the map.
std::vector<uint8_t> readpasstable(const text& mapsdir, const text& passfile);

}  // namespace kv
