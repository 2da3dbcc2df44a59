#include "tiledexport.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "app/tiledimport.h"
#include "authoring/tileterrain.h"
#include "catalogue/maptypes.h"
#include "optionvalues.h"
#include "output/render.h"
#include "output/tmx.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/hostfiles.h"
#include "platform/replacingfile.h"
#include "platform/shown.h"

namespace kv {

namespace {

namespace fs = std::filesystem;

// The files an export to OUT.tmx writes beside it: the tileset OUT.tsx and
// its picture OUT-tiles.png.
struct tiledsides {
  fs::path tsx, picture;
};

tiledsides sidefilesof(const fs::path& tmx) {
  tiledsides s{tmx, tmx};
  s.tsx.replace_extension(".tsx");
  s.picture.replace_filename(tmx.stem().string() + "-tiles.png");
  return s;
}

bool present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// A tileset an export wrote is well under this.
constexpr uint64_t maxtsxbytes = 64 * 1024;

// The side files that stand beside OUT.tmx and that no earlier export to that
// name wrote: OUT.tsx unless it is a tileset as an export writes it with
// OUT-tiles.png as its image, and OUT-tiles.png unless such a tileset stands
// beside it.
std::vector<fs::path> foreignsidefiles(const tiledsides& s) {
  bool owntsx = false;
  if (present(s.tsx)) {
    try {
      const std::vector<uint8_t> b = readhostfile(s.tsx, maxtsxbytes);
      owntsx = tilesetofimage(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()),
                              s.picture.filename().string());
    } catch (const kverror&) {
    }
  }
  std::vector<fs::path> foreign;
  if (present(s.tsx) && !owntsx) foreign.push_back(s.tsx);
  if (present(s.picture) && !owntsx) foreign.push_back(s.picture);
  return foreign;
}

}  // namespace

void checktmxname(const fs::path& tmx) {
  if (tmx.extension() != ".tmx" || tmx.stem().empty())
    throw usageerror("--tmx " + shownname(tmx.string()) + ": the name of a Tiled map ends in .tmx.");
  // All three names, before the first file is written.
  const tiledsides s = sidefilesof(tmx);
  for (const fs::path& f : {s.picture, s.tsx, tmx}) checktargetname(f, naming::user);
}

void checksidefiles(const fs::path& tmx, bool force) {
  // The three are written one after another: each must be writable before the
  // first is.
  const tiledsides sides = sidefilesof(tmx);
  for (const fs::path& target : {sides.picture, sides.tsx, tmx}) checkhosttarget(target);
  if (force) return;
  const std::vector<fs::path> foreign = foreignsidefiles(sides);
  if (foreign.empty()) return;
  std::string names;
  for (const fs::path& f : foreign) names += (names.empty() ? "" : ", ") + f.string();
  throw refusal("Рядом с «" + tmx.string() + "» уже есть файлы, которые записала не выгрузка в него: " +
                names + ". Чтобы заменить их, добавьте --force.");
}

namespace {

// The grid as the renderer takes it: tiles only, the colour grid no part of
// the picture.
genmap drawnmap(int32_t width, int32_t height, const std::vector<uint16_t>& tilemap, const drawtiles& tiles) {
  return makegenmap(width, height, 0, mapsdbtyp{}, std::vector<uint8_t>(tilemap.size(), 0),
                    tiles.drawable(tilemap));
}

}  // namespace

void drawpng(int32_t width, int32_t height, const std::vector<uint16_t>& tilemap, const drawtiles& tiles,
             const fs::path& path, int32_t tilesize, progress* report) {
  renderpng(drawnmap(width, height, tilemap, tiles), tiles.sheet, path, tilesize, report);
}

void drawpng(int32_t width, int32_t height, const std::vector<uint16_t>& tilemap, const drawtiles& tiles,
             const pngsink& sink, int32_t tilesize, progress* report) {
  renderpng(drawnmap(width, height, tilemap, tiles), tiles.sheet, sink, tilesize, report);
}

namespace {

std::string hexcolour(const mapsdbtyp& t, uint8_t index) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "#";
  for (int k = 0; k < 3; ++k) {
    const uint8_t v = t.palette[size_t{index} * 3 + static_cast<size_t>(k)];
    out += digits[v >> 4];
    out += digits[v & 15];
  }
  return out;
}

}  // namespace

tiledextras tiledextrasof(const mapsdbtyp* t, const std::vector<uint8_t>& pass, int32_t width, int32_t height,
                          const std::vector<uint16_t>& tilemap, const std::vector<uint8_t>& classmap) {
  tiledextras out;
  if (!t) return out;
  const int count = static_cast<int>(std::clamp<int32_t>(t->tilecount, 0, 65536));
  out.terrain.corners = tilecorners(*t, count);
  // The minimap's colours of land and water.
  out.terrain.landcolour = hexcolour(*t, t->minicolors[2]);
  out.terrain.watercolour = hexcolour(*t, t->minicolors[0]);
  if (pass.size() >= static_cast<size_t>(count))
    out.terrain.passable.assign(pass.begin(), pass.begin() + count);
  out.properties = tiledmapproperties(*t, width, height, tilemap, classmap);
  return out;
}

std::vector<uint8_t> passtableof(const mapsdbtyp& t, const text& mapsdir) {
  // One byte a tile: a table far larger than any sheet is no passability table.
  constexpr uint64_t maxpassbytes = 1 << 20;
  try {
    checkmapsrelative(t.passfile);
    return readhostfile(hostpath(mapsdir + t.passfile), maxpassbytes);
  } catch (const kverror&) {
    return {};
  }
}

void writetiled(int32_t width, int32_t height, const std::vector<uint16_t>& tilemap, const drawtiles& tiles,
                const std::string& name, const fs::path& tmx, bool force, std::ostream& out,
                const tiledextras& extras) {
  checktmxname(tmx);
  checksidefiles(tmx, force);
  // The tileset holds the sheet's tiles, as many as its bytes have room for
  // (never what a header merely claims); cells naming a tile beyond them show
  // one grey tile after the sheet's, so a stray tile number never widens it.
  const int count = tiledtilecount(tiles);
  std::vector<uint16_t> cells = tilemap;
  bool beyond = false;
  for (uint16_t& t : cells)
    if (t >= count) {
      t = static_cast<uint16_t>(count);
      beyond = true;
    }
  const int settiles = count + (beyond ? 1 : 0);
  const auto [tsx, png] = sidefilesof(tmx);
  // The tileset image is the map of its tiles in rows of ten, grey after the
  // sheet's.
  const int rows = (settiles + sheetcolumns - 1) / sheetcolumns;
  std::vector<uint16_t> all(static_cast<size_t>(rows) * sheetcolumns);
  for (size_t n = 0; n < all.size(); ++n)
    all[n] = static_cast<uint16_t>(n < static_cast<size_t>(count) ? n : 65535);
  drawpng(sheetcolumns, rows, all, tiles, png, tileside);
  out << "wrote\t" << shownname(png.string()) << '\n';
  tsxterrain terrain = extras.terrain;
  terrain.fingerprint = tilesfingerprint(tiles);
  const std::string tsxtext = tsxdocument(name, png.filename().string(), settiles, terrain);
  writehostfile(tsx, tsxtext.data(), tsxtext.size());
  out << "wrote\t" << shownname(tsx.string()) << '\n';
  const std::string tmxtext = tmxdocument(width, height, cells, tsx.filename().string(), extras.properties);
  writehostfile(tmx, tmxtext.data(), tmxtext.size());
  out << "wrote\t" << shownname(tmx.string()) << '\n';
}

std::string typefingerprint(const mapsdbtyp& t, const text& mapsdir) {
  try {
    checkmapsrelative(t.blocksfile);
    const fs::path sheet = hostpath(mapsdir + t.blocksfile);
    return tilesfingerprint(drawtiles{sheetfrombytes(readhostfile(sheet, maxsheetbytes), sheet.string())});
  } catch (const kverror&) {
    return {};
  }
}

void exportgenerated(const genmap& m, const text& mapsdir, const fs::path& tmx, bool force,
                     std::ostream& out) {
  checkmapsrelative(m.type.blocksfile);
  const fs::path sheet = hostpath(mapsdir + m.type.blocksfile);
  const drawtiles tiles{sheetfrombytes(readhostfile(sheet, maxsheetbytes), sheet.string())};
  writetiled(m.width, m.height, m.tilemap, tiles, toutf8(m.type.listname), tmx, force, out,
             tiledextrasof(&m.type, passtableof(m.type, mapsdir), m.width, m.height, m.tilemap, m.classmap));
}

}  // namespace kv
