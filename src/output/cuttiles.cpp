#include <cstdint>

#include "output/bytes.h"
#include "output/classic.h"
#include "output/pieces.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {

void cuttiles(const genstate& g) {
  const mapsdbtyp& type = gridtype(g);
  infile sheet(g.mapsdir + type.blocksfile);
  sheet.confine(g.mapsdir);
  std::vector<uint8_t> fileheader(14), infoheader(40), palette(1024);
  sheet.read(fileheader.data(), fileheader.size());
  sheet.read(infoheader.data(), infoheader.size());
  sheet.read(palette.data(), palette.size());

  // Only whole tile rows are cut, from the bottom of the picture up.
  const int32_t height = static_cast<int32_t>(getu32(infoheader, 8));
  const int64_t tilerows = height / tileside;
  const int64_t count = tilerows > 0 ? tilerows * sheetcolumns : 0;

  setu32(infoheader, 4, tileside);
  setu32(infoheader, 8, tileside);
  setu32(infoheader, 20, tileside * tileside);
  setu32(fileheader, 2, tilebmpsize);

  const uint64_t rowbytes = uint64_t{tileside} * sheetcolumns;  // 640, whatever the header says
  const uint64_t blockbytes = rowbytes * tileside;                // one row of ten tiles
  // A sheet shorter than its height field claims would give tiles of
  // whatever lay behind its end: report it as the short read it is, before
  // any tile is written.
  if (count > 0 && sheet.size() - sheet.pos() < static_cast<uint64_t>(tilerows) * blockbytes)
    throw ioerror("Read beyond end of file", sheet.hostname());

  // One row of ten tiles at a time, in the order the rows are stored (the
  // bottom one first), so that a sheet of any height needs one row in memory.
  std::vector<uint8_t> pixels(static_cast<size_t>(blockbytes));
  std::vector<uint8_t> tile;
  tile.reserve(tilebmpsize);
  for (int64_t stored = 0; stored < tilerows; ++stored) {
    sheet.read(pixels.data(), pixels.size());
    const int64_t row = tilerows - 1 - stored;
    for (int64_t column = 0; column < sheetcolumns; ++column) {
      tile.assign(fileheader.begin(), fileheader.end());
      tile.insert(tile.end(), infoheader.begin(), infoheader.end());
      tile.insert(tile.end(), palette.begin(), palette.end());
      for (uint64_t i = 0; i < tileside; ++i) {
        auto from = pixels.begin() + static_cast<ptrdiff_t>(i * rowbytes + column * tileside);
        tile.insert(tile.end(), from, from + tileside);
      }
      const int64_t n = row * sheetcolumns + column;
      writewholefile(g.workdir + "\\tile-" + numtext(static_cast<int32_t>(n)) + ".bmp",
                     tile.data(), tile.size());
    }
  }
}

}  // namespace kv
