/*
 * Moves a map type between its files and the tables of mapsdbtyp, a writer for each reader. The
 * readers open a file, confine it when a folder is given, limit its size and only then take bytes
 * from it. Both rule readers share one loop, which hands each number to a callback by column and
 * rule index. writemaptype gathers the writers' output and puts the whole set under one stem, so
 * separators, field order and widths must stay the same on both sides.
 */
#include "catalogue/typefiles.h"

#include <cstddef>

#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {
namespace {

// Keeps the low bits, going through unsigned so that negative numbers wrap too: 300 becomes 44 and
// -1 becomes 255.
uint8_t low8(int32_t n) { return static_cast<uint8_t>(static_cast<uint32_t>(n)); }
uint16_t low16(int32_t n) { return static_cast<uint16_t>(static_cast<uint32_t>(n)); }

// The loop both rule files are read with. A CR ends a rule: the byte after it
// is taken as its LF whatever it is, and the accumulated number goes into the
// column of the line end. Every byte of separators stores into its own column.
// store(column, index, number): column 0 is the line end's, k + 1 that of
// separators[k]. Rules beyond the tables' room are read and dropped.
template <typename Store>
void readrulefile(infile& in, int32_t& count, const char* separators, Store store) {
  // With separators ":" the bytes "12:345" CR LF store 12 in column 1 at the colon and 345 in
  // column 0 at the CR. The count moves only at the CR, so all columns of a rule share one index,
  // and a last rule without a CR is not counted.
  std::vector<uint8_t> bytes = in.readrest();
  size_t pos = 0;
  count = 0;
  // A file of no bytes holds no rules. Otherwise a byte is read before the
  // end is tested, so a file ending in a CR (its LF cut off) runs past its end.
  if (bytes.empty()) return;
  auto next = [&]() -> uint8_t {
    if (pos >= bytes.size()) throw ioerror("Read beyond end of file", in.hostname());
    return bytes[pos++];
  };

  text accumulator;
  bool skip = false;
  do {
    uint8_t b = next();
    if (b == '\r') {
      b = next();
      if (count < ruletablesize) {
        store(0, count, textnumber(accumulator));
        ++count;
      }
      accumulator.clear();
      skip = true;
    }
    for (int k = 0; separators[k] != '\0'; ++k) {
      if (b != static_cast<uint8_t>(separators[k])) continue;
      if (count < ruletablesize) store(k + 1, count, textnumber(accumulator));
      accumulator.clear();
      skip = true;
    }
    // Keeps the separator or the byte after the CR out of the next number.
    if (skip) {
      skip = false;
    } else {
      accumulator += static_cast<char>(b);
    }
  } while (pos < bytes.size());
}

uint16_t readword(infile& in) {
  uint8_t b[2];
  in.read(b, 2);
  return getu16(b);
}

}  // namespace

// Built on the first call and shared from then on. All fields are of type text, so the
// initialisers must follow the order of typekeys: two swapped keys would still compile.
const typekeys& descriptionkeys() {
  static const typekeys keys{w1251("Имя"),       w1251("Палитра"), w1251("НЗБ"),
                             w1251("ДЗБ"),       w1251("НВБ"),     w1251("ДВБ"),
                             "TileN",            w1251("Землеправ"), w1251("Берег"),
                             w1251("Блоки"),     w1251("Проходимость"), w1251("Препятствия")};
  return keys;
}

void readpalette(mapsdbtyp& t, const text& path, const text& within) {
  infile in(path);
  if (!within.empty()) in.confine(within);
  in.limit();
  // Both parts are read into locals first, 8 + 768 = 776 bytes, so that a short file throws before
  // t is touched.
  std::array<uint8_t, 8> minicolors{};
  std::array<uint8_t, 768> palette{};
  in.read(minicolors.data(), minicolors.size());
  in.read(palette.data(), palette.size());
  t.minicolors = minicolors;
  t.palette = palette;
}

void readlandrules(mapsdbtyp& t, const text& path, const text& within) {
  infile in(path);
  if (!within.empty()) in.confine(within);
  in.limit();
  // Clears the rules of an earlier read, which would otherwise stay in the table behind a shorter
  // list. The tables are filled in place, so a failure midway leaves t partly changed.
  t.landmask.fill(0);
  t.landresult.fill(0);
  // The result, at the line end, keeps 16 bits and the mask 8: "15:340" sets landmask to 15 and
  // landresult to 340.
  readrulefile(in, t.landrulecount, ":", [&](int column, int32_t k, int32_t n) {
    size_t i = static_cast<size_t>(k);
    if (column == 0) t.landresult[i] = low16(n);
    else t.landmask[i] = low8(n);
  });
}

void readshorerules(mapsdbtyp& t, const text& path, const text& within) {
  infile in(path);
  if (!within.empty()) in.confine(within);
  in.limit();
  t.shoreclass.fill(0);
  t.shorenear.fill(0);
  t.shoremask.fill(0);
  t.shoretile.fill(0);
  // "1-2:15;340" sets class 1, near 2, mask 15 and tile 340. The '-' is a separator wherever it
  // stands, so no number here can carry a minus sign.
  readrulefile(in, t.shorerulecount, "-:;", [&](int column, int32_t k, int32_t n) {
    size_t i = static_cast<size_t>(k);
    switch (column) {
      case 0: t.shoretile[i] = low16(n); break;
      case 1: t.shoreclass[i] = low8(n); break;
      case 2: t.shorenear[i] = low8(n); break;
      default: t.shoremask[i] = low8(n); break;
    }
  });
}

void readobstacles(mapsdbtyp& t, const text& path, const text& within) {
  infile in(path);
  if (!within.empty()) in.confine(within);
  in.limit();
  uint16_t n = readword(in);
  std::vector<obstyp> shapes;
  shapes.reserve(n);
  for (uint16_t k = 0; k < n; ++k) {
    obstyp o;
    o.width = readword(in);
    o.height = readword(in);
    // Needs 64 bits: 65535 x 65535 tiles take 8589672450 bytes, more than 32 bits hold. A width or
    // height of 0 gives a shape without tiles that still takes its place in the list.
    uint64_t words = static_cast<uint64_t>(o.width) * static_cast<uint64_t>(o.height);
    // Checked before the tiles are allocated: a few bytes may announce 8 GB.
    if (words * 2 > in.size() - in.pos()) throw ioerror("Read beyond end of file", in.hostname());
    std::vector<uint8_t> bytes(static_cast<size_t>(words * 2));
    in.read(bytes.data(), bytes.size());
    o.tiles.resize(static_cast<size_t>(words));
    for (size_t i = 0; i < o.tiles.size(); ++i) o.tiles[i] = getu16(bytes.data() + 2 * i);
    shapes.push_back(std::move(o));
  }
  // Count and shapes change together: the placement indexes one by the other.
  t.obstacles = std::move(shapes);
  t.obstaclecount = n;
}

// The 776 bytes in the order readpalette takes them: minimap colours first.
std::vector<uint8_t> palettefile(const mapsdbtyp& t) {
  std::vector<uint8_t> bytes(t.minicolors.begin(), t.minicolors.end());
  bytes.insert(bytes.end(), t.palette.begin(), t.palette.end());
  return bytes;
}

std::vector<text> landrulelines(const mapsdbtyp& t) {
  std::vector<text> lines;
  // Bounded by the table as well as by the count, so a count set too high cannot read past the
  // arrays.
  for (int32_t k = 0; k < t.landrulecount && k < ruletablesize; ++k) {
    const size_t i = static_cast<size_t>(k);
    lines.push_back(numtext(t.landmask[i]) + ":" + numtext(t.landresult[i]));
  }
  return lines;
}

std::vector<text> shorerulelines(const mapsdbtyp& t) {
  std::vector<text> lines;
  for (int32_t k = 0; k < t.shorerulecount && k < ruletablesize; ++k) {
    const size_t i = static_cast<size_t>(k);
    // The separators must come in this order, since readshorerules picks the column by the
    // separator that ends a number.
    lines.push_back(numtext(t.shoreclass[i]) + "-" + numtext(t.shorenear[i]) + ":" +
                    numtext(t.shoremask[i]) + ";" + numtext(t.shoretile[i]));
  }
  return lines;
}

// The count comes from the list itself, not from obstaclecount. No tile count is written, so each
// shape must hold exactly width x height tiles, or a reader would take the following shapes from
// the wrong place.
std::vector<uint8_t> obstaclefile(const mapsdbtyp& t) {
  std::vector<uint8_t> bytes;
  putu16(bytes, static_cast<uint16_t>(t.obstacles.size()));
  for (const obstyp& o : t.obstacles) {
    putu16(bytes, static_cast<uint16_t>(o.width));
    putu16(bytes, static_cast<uint16_t>(o.height));
    for (uint16_t tile : o.tiles) putu16(bytes, tile);
  }
  return bytes;
}

// The palette, rule and obstacle names come from files, the sheet and passability names from t.
// They are written as given, with no "randomizer\" added.
std::vector<text> descriptionlines(const mapsdbtyp& t, const typefilenames& files) {
  const typekeys& k = descriptionkeys();
  return {k.name + "=" + t.name,
          k.palette + "=" + files.palette,
          k.landfirst + "=" + numtext(t.landfirst),
          k.landrange + "=" + numtext(t.landrange),
          k.waterfirst + "=" + numtext(t.waterfirst),
          k.waterrange + "=" + numtext(t.waterrange),
          k.tilecount + "=" + numtext(t.tilecount),
          k.landrules + "=" + files.landrules,
          k.shorerules + "=" + files.shorerules,
          k.blocks + "=" + t.blocksfile,
          k.pass + "=" + t.passfile,
          k.obstacles + "=" + files.obstacles};
}

void writemaptype(const text& mapsdir, const text& stem, const mapsdbtyp& t) {
  // mapsdir is joined as it stands, so it must end with its separator.
  const text folder = mapsdir + "randomizer\\";
  const typefilenames files{stem + ".pal", stem + ".land", stem + ".shore", stem + ".obs"};
  const std::vector<uint8_t> palette = palettefile(t);
  writewholefile(folder + files.palette, palette.data(), palette.size());
  writetextfile(folder + files.landrules, landrulelines(t));
  writetextfile(folder + files.shorerules, shorerulelines(t));
  const std::vector<uint8_t> obstacles = obstaclefile(t);
  writewholefile(folder + files.obstacles, obstacles.data(), obstacles.size());
  // Written last: if an earlier write throws, no new description file names files that were never
  // made.
  writetextfile(folder + stem + ".nfo", descriptionlines(t, files));
}

}  // namespace kv
