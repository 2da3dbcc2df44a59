// The classic world file ".wrl": its pieces in the workspace, the tile bitmaps
// cut from the tile sheet, and the builder that joins them.
#pragma once

#include "generation/genstate.h"
#include "platform/text.h"

namespace kv {

// Tile sheets are ten 64 x 64 tiles wide.
constexpr int tileside = 64;
constexpr int sheetcolumns = 10;
constexpr uint32_t tilebmpsize = 1078 + 64 * 64;  // 5174

// Throws refusal unless the map's width, height and the map type's tile
// count fit the world file's 16-bit fields.
void checkclassicfit(const genstate& g);
// The same for a map still to be made.
void checkclassicfit(int32_t width, int32_t height, int32_t tilecount);

// workdir + "\map.cfg" (X, Y, TileN), "\hdr.dat" and "\pallete.dat".
void writeclassiccfg(const genstate& g);

// Cuts mapsdir + blocksfile into workdir + "\tile-N.bmp", N = 0, 1, ...
void cuttiles(const genstate& g);

// Reads the pieces from folder and writes the world file at outpath; the file
// is created only once every piece has been read.
void buildwrl(const text& folder, const text& outpath);

}  // namespace kv
