/*
 * Writes world files by two routes that meet in wrlparts and writewrl. mapwrlparts takes the parts
 * from a generated map, its tile sheet and its passability table; buildwrl takes them from a
 * folder of pieces, some of which writeclassiccfg and cuttiles produce. The large parts carry a
 * size and a function that produces the bytes when the part is written, so their source files must
 * still be readable then. Sizes are checked while the parts are gathered, so that a short input is
 * reported before output begins.
 */
#include "output/classic.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "output/pieces.h"
#include "output/staging.h"
#include "output/tilesheet.h"
#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {
namespace {

constexpr std::array<uint8_t, 5> wrlheader = {0x57, 0x52, 0x4C, 0x01, 0x00};  // "WRL", 1, 0
constexpr size_t tileimagebytes = size_t{tileside} * tileside;

}  // namespace

void checkclassicfit(const genmap& m) { checkclassicfit(m.width, m.height, m.type.tilecount); }

// The world file stores these three numbers in 16 bits, so 65535 passes and 65536 is refused.
// Casts such as those in mapwrlparts would otherwise wrap a width of 65537 to 1.
void checkclassicfit(int32_t width, int32_t height, int32_t tilecount) {
  if (width > UINT16_MAX || height > UINT16_MAX || tilecount < 0 || tilecount > UINT16_MAX)
    throw refusal("Карта " + std::to_string(width) + "×" + std::to_string(height) + " с " +
                  std::to_string(tilecount) +
                  " тайлами не помещается в формат QorClassic: ширина, высота и число тайлов "
                  "должны быть не больше 65535.");
}

// The fixed 779 bytes are the header (5), three 16-bit numbers (6) and the palette (768). Each
// cell adds one minimap byte and a two-byte tile number, each tile 4096 pixels and one passability
// byte. A 112 x 112 map with 100 tiles takes 779 + 37632 + 409700 = 448111 bytes. Any change to
// the layout in writewrl has to be made here too.
uint64_t wrlsize(uint16_t width, uint16_t height, uint16_t tilecount) {
  return 779 + 3 * uint64_t{width} * height + uint64_t{4097} * tilecount;
}

void writewrl(const wrlparts& p, const text& path) {
  outfile file(path);
  writewrl(p, file);
  file.close();
}

// The order of these calls is the file layout. The caller closes the file, so the flush has to
// come last here to hand over what chunkout still holds.
void writewrl(const wrlparts& p, outfile& file) {
  chunkout out(file);
  out.put(p.header.data(), p.header.size());
  out.putu16(p.width);
  out.putu16(p.height);
  putpiece(p.minimap, out);
  putpiece(p.tiles, out);
  out.putu16(p.tilecount);
  putpiece(p.images, out);
  out.put(p.palette.data(), p.palette.size());
  putpiece(p.passability, out);
  out.flush();
}

// Gathers the parts without writing them. The functions in images and passability share ownership
// of the opened files, which therefore stay open after this returns, for as long as the parts or
// copies of them live.
wrlparts mapwrlparts(const genmap& m, const text& sheetpath, const text& passpath,
                     const text& within) {
  wrlparts p;
  p.header = wrlheader;
  p.width = static_cast<uint16_t>(m.width);
  p.height = static_cast<uint16_t>(m.height);
  p.tilecount = static_cast<uint16_t>(m.type.tilecount);
  p.palette = m.type.palette;
  p.minimap = minidatpiece(m);
  p.tiles = mapdatpiece(m, "bigmap.dat");

  // Opened in the order their failures are told: the passability table, the
  // sheet, then whether they hold enough.
  const auto passfile = std::make_shared<infile>(passpath);
  // An empty within leaves the path unrestricted.
  if (!within.empty()) passfile->confine(within);
  const auto sheet = std::make_shared<sheetbands>(sheetpath, within);
  // A sheet shorter than its height field claims would give tiles of
  // whatever lay behind its end: report it as the short read it is.
  if (!sheet->complete()) throw ioerror("Read beyond end of file", sheet->hostname());
  if (passfile->size() < p.tilecount) throw ioerror("Read beyond end of file", passfile->hostname());
  // A sheet or table with more entries than the map uses is accepted; only the first tilecount of
  // them are written.
  if (sheet->tilecount() < p.tilecount) throw ioerror("Read beyond end of file", sheet->hostname());

  const uint16_t tiles = p.tilecount;
  // The declared size must equal what the function puts out: tiles times tileside rows of tileside
  // bytes. Rows go out from the top, as the world file wants them, so nothing is flipped here.
  p.images = {"images", uint64_t{tiles} * tileimagebytes, [sheet, tiles](chunkout& out) {
                for (int64_t n = 0; n < tiles; ++n)
                  for (int i = 0; i < tileside; ++i) out.put(sheet->tilerow(n, i), tileside);
              }};
  p.passability = {"passtab.dat", tiles, [passfile, tiles](chunkout& out) {
                     // Rewinding makes the output independent of where the shared file was last
                     // read.
                     passfile->seek(0);
                     passfile->read(out.room(tiles), tiles);
                   }};
  return p;
}

// Writes three of the pieces that buildwrl reads back; the keys and file names here must match the
// ones it looks for.
void writeclassiccfg(const genmap& m, const text& workdir) {
  writetextfile(workdir + "\\map.cfg", {"X=" + numtext(m.width), "Y=" + numtext(m.height),
                                         "TileN=" + numtext(m.type.tilecount)});
  writewholefile(workdir + "\\hdr.dat", wrlheader.data(), wrlheader.size());
  writewholefile(workdir + "\\pallete.dat", m.type.palette.data(), m.type.palette.size());
}

// Writes every tile of the sheet, not just those a map uses, as tile-0.bmp, tile-1.bmp and so on.
void cuttiles(const text& sheetpath, const text& workdir, const text& within) {
  const tilesheet sheet = readtilesheet(sheetpath, within);
  // A sheet shorter than its height field claims would give tiles of
  // whatever lay behind its end: report it as the short read it is.
  if (!sheet.complete()) throw ioerror("Read beyond end of file", hostpath(sheetpath).string());

  // Each tile keeps the sheet's headers but for its own size.
  std::array<uint8_t, 14> fileheader = sheet.fileheader;
  std::array<uint8_t, 40> infoheader = sheet.infoheader;
  // Offsets 4, 8 and 20 of the information header are width, height and pixel bytes; offset 2 of
  // the file header is the size of the whole file.
  setu32(infoheader.data() + 4, tileside);
  setu32(infoheader.data() + 8, tileside);
  setu32(infoheader.data() + 20, tileside * tileside);
  setu32(fileheader.data() + 2, tilebmpsize);

  std::vector<uint8_t> tile;
  tile.reserve(tilebmpsize);
  for (int64_t n = 0; n < sheet.tilecount(); ++n) {
    // assign drops the previous tile but keeps the reserved memory, so one buffer serves the whole
    // loop.
    tile.assign(fileheader.begin(), fileheader.end());
    tile.insert(tile.end(), infoheader.begin(), infoheader.end());
    tile.insert(tile.end(), sheet.palette.begin(), sheet.palette.end());
    // Bottom row first, as every bitmap.
    for (int i = tileside - 1; i >= 0; --i) {
      const uint8_t* row = sheet.tilerow(n, i);
      tile.insert(tile.end(), row, row + tileside);
    }
    writewholefile(workdir + "\\tile-" + numtext(static_cast<int32_t>(n)) + ".bmp", tile.data(),
                   tile.size());
  }
}

namespace {

// The first n bytes of a piece; a shorter one is "Read beyond end of file".
template <size_t n>
std::array<uint8_t, n> readstart(const text& path) {
  std::array<uint8_t, n> bytes{};
  infile in(path);
  in.read(bytes.data(), n);
  return bytes;
}

// Has to give the same names as cuttiles writes.
text tilepath(const text& folder, uint32_t n) {
  return folder + "\\tile-" + numtext(static_cast<int32_t>(n)) + ".bmp";
}

}  // namespace

// Writes to a staged file and commits it last; if a piece fails, the exception skips the commit.
void buildwrl(const text& folder, const text& outpath) {
  staging out;
  buildwrl(folder, out.stage(outpath));
  out.commit();
}

void buildwrl(const text& folder, outfile& file) {
  wrlparts p;
  p.header = readstart<5>(folder + "\\hdr.dat");
  p.palette = readstart<768>(folder + "\\pallete.dat");

  // The game reads at most five lines of its description.
  const std::vector<text> lines = readtextlines(folder + "\\map.cfg");
  for (size_t i = 0; i < lines.size() && i < 5; ++i) {
    // Without '=' the whole line is the key and the value is empty. When a key is repeated within
    // the five lines, the last one counts.
    const size_t eq = lines[i].find('=');
    const text key = lines[i].substr(0, eq);
    const text value = eq == text::npos ? text() : lines[i].substr(eq + 1);
    const auto number = static_cast<uint16_t>(textnumber(value));
    if (key == "X") p.width = number;
    else if (key == "Y") p.height = number;
    else if (key == "TileN") p.tilecount = number;
  }
  const uint64_t cells = uint64_t{p.width} * p.height;
  const uint16_t tiles = p.tilecount;

  // These sizes come from map.cfg, so it has to be parsed first.
  p.passability = copiedpiece("passtab.dat", folder + "\\passtab.dat", text(), tiles);
  p.minimap = copiedpiece("minimap.dat", folder + "\\minimap.dat", text(), cells);
  p.tiles = copiedpiece("bigmap.dat", folder + "\\bigmap.dat", text(), 2 * cells);
  // Checks every tile before writewrl starts, since the images are not read until the header and
  // map cells have been put out.
  for (uint32_t n = 0; n < tiles; ++n) {
    infile in(tilepath(folder, n));
    if (in.size() < tilebmpsize) throw ioerror("Read beyond end of file", in.hostname());
  }
  // The world file keeps tile images top row first, the bitmaps bottom row first.
  p.images = {"images", uint64_t{tiles} * tileimagebytes, [folder, tiles](chunkout& out) {
                for (uint32_t n = 0; n < tiles; ++n) {
                  infile in(tilepath(folder, n));
                  // The pixels are the last tileimagebytes of a tile bitmap, so this skips the
                  // headers and palette.
                  in.seek(tilebmpsize - tileimagebytes);
                  uint8_t* image = out.room(tileimagebytes);
                  // Reads the rows straight into their flipped places: the first row in the file
                  // goes to row tileside - 1, the last to row 0.
                  for (int k = tileside - 1; k >= 0; --k) in.read(image + size_t(k) * tileside, tileside);
                }
              }};

  writewrl(p, file);
}

}  // namespace kv
