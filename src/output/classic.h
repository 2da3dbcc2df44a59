// The classic world file ".wrl": its pieces in the workspace, the tile bitmaps
// cut from the tile sheet, and the builder that joins them.
#pragma once

#include "generation/genmap.h"
#include "platform/text.h"

namespace kv {

// Throws refusal unless the map's width, height and the map type's tile
// count fit the world file's 16-bit fields.
void checkclassicfit(const genmap& m);
// The same for a map still to be made.
void checkclassicfit(int32_t width, int32_t height, int32_t tilecount);

// workdir + "\map.cfg" (X, Y, TileN), "\hdr.dat" and "\pallete.dat".
void writeclassiccfg(const genmap& m, const text& workdir);

// Cuts the tile sheet at sheetpath into workdir + "\tile-N.bmp", N = 0, 1, ...
// A sheet shorter than its height field claims is "Read beyond end of file";
// one that does not lie inside the folder within (when given) once its links
// are resolved is "Invalid filename".
void cuttiles(const text& sheetpath, const text& workdir, const text& within = text());

// Reads the pieces from folder and writes the world file at outpath; the file
// is created only once every piece has been read.
void buildwrl(const text& folder, const text& outpath);

}  // namespace kv
