// The classic world file ".wrl": its layout and one writer for it, fed
// either straight from a map and its type's files or from pieces in a folder
// (the tile bitmaps cut from the tile sheet among them).
#pragma once

#include <array>
#include <cstdint>

#include "generation/genmap.h"
#include "output/piecestream.h"
#include "platform/text.h"

namespace kv {

// Throws refusal unless the map's width, height and the map type's tile
// count fit the world file's 16-bit fields.
void checkclassicfit(const genmap& m);
// The same for a map still to be made.
void checkclassicfit(int32_t width, int32_t height, int32_t tilecount);

// The fields of a world file in the order it holds them. The grids and
// tables come as pieces of exactly their size: width x height bytes of
// minimap colours, twice as many of tile numbers, tilecount 64 x 64 tile
// images (top row first) and tilecount bytes of passability.
struct wrlparts {
  std::array<uint8_t, 5> header{};
  uint16_t width = 0, height = 0;
  streampiece minimap, tiles;
  uint16_t tilecount = 0;
  streampiece images;
  std::array<uint8_t, 768> palette{};
  streampiece passability;
};

// Bytes of a world file: 779 + 3 a cell + 4097 a tile.
uint64_t wrlsize(uint16_t width, uint16_t height, uint16_t tilecount);

// Writes the world file of parts at path (created anew), or into file.
void writewrl(const wrlparts& parts, const text& path);
void writewrl(const wrlparts& parts, outfile& file);

// The world file of a map that fits it (checkclassicfit): the map's grids,
// the tiles of the sheet at sheetpath and the passability table at passpath,
// both opened and checked here and required to lie inside the folder within
// (when given) once their links are resolved ("Invalid filename"). A sheet
// shorter than its height field claims or with fewer tiles than the map
// type's tile count, and a passability table shorter than that count, are
// "Read beyond end of file" with the file's path. The parts refer to m.
wrlparts mapwrlparts(const genmap& m, const text& sheetpath, const text& passpath,
                     const text& within = text());

// workdir + "\map.cfg" (X, Y, TileN), "\hdr.dat" and "\pallete.dat".
void writeclassiccfg(const genmap& m, const text& workdir);

// Cuts the tile sheet at sheetpath into workdir + "\tile-N.bmp", N = 0, 1, ...
// A sheet shorter than its height field claims is "Read beyond end of file";
// one that does not lie inside the folder within (when given) once its links
// are resolved is "Invalid filename".
void cuttiles(const text& sheetpath, const text& workdir, const text& within = text());

// Reads the pieces from folder and writes the world file at outpath. Every
// piece is opened and checked for its length before the world file is
// begun, and the world file replaces an older one only once it is complete:
// a missing or short piece leaves no new world file.
void buildwrl(const text& folder, const text& outpath);
// The same into file, which the caller puts in place.
void buildwrl(const text& folder, outfile& file);

}  // namespace kv
