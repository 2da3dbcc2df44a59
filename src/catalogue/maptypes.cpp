#include "catalogue/maptypes.h"

#include <cstddef>

#include "catalogue/parsefile.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {
namespace {

uint8_t low8(int32_t n) { return static_cast<uint8_t>(static_cast<uint32_t>(n)); }
uint16_t low16(int32_t n) { return static_cast<uint16_t>(static_cast<uint32_t>(n)); }

// The loop both rule files are read with. A CR ends a rule: the byte after it
// is taken as its LF whatever it is, and the accumulated number goes into the
// column of the line end. Every byte of separators stores into its own column.
// store(column, index, number): column 0 is the line end's, k + 1 that of
// separators[k]. Rules beyond the tables' room are read and dropped.
template <typename Store>
void readrulefile(infile& in, int32_t& count, const char* separators, Store store) {
  std::vector<uint8_t> bytes = in.readrest();
  size_t pos = 0;
  // A byte is read before the end is tested, so an empty file or one ending
  // in a CR runs past its end.
  auto next = [&]() -> uint8_t {
    if (pos >= bytes.size()) throw ioerror("Read beyond end of file", in.hostname());
    return bytes[pos++];
  };

  count = 0;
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
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

// Applies one entry of type j's description file. listed tells whether type j
// already has its item in the map-type list.
void applyentry(genstate& g, int j, const parserectyp& e, bool& listed) {
  static const text kname = w1251("Имя");
  static const text kpalette = w1251("Палитра");
  static const text klandfirst = w1251("НЗБ");
  static const text klandrange = w1251("ДЗБ");
  static const text kwaterfirst = w1251("НВБ");
  static const text kwaterrange = w1251("ДВБ");
  static const text ktilecount = "TileN";
  static const text klandrules = w1251("Землеправ");
  static const text kshorerules = w1251("Берег");
  static const text kblocks = w1251("Блоки");
  static const text kpass = w1251("Проходимость");
  static const text kobstacles = w1251("Препятствия");

  mapsdbtyp& t = g.maptypes[static_cast<size_t>(j)];
  const text randomizer = g.mapsdir + "randomizer\\";
  if (e.key == kname) {
    t.name = e.value;
    // The window takes the selected position as the type index: one item per type.
    if (listed) {
      g.maptypenames[static_cast<size_t>(j)] = e.value;
    } else {
      g.maptypenames.push_back(e.value);
      listed = true;
    }
  } else if (e.key == kpalette) {
    checkmapsrelative(e.value, 1);
    readpalette(t, randomizer + e.value, g.mapsdir);
  } else if (e.key == klandfirst) {
    t.landfirst = e.number;
  } else if (e.key == klandrange) {
    t.landrange = e.number;
  } else if (e.key == kwaterfirst) {
    t.waterfirst = e.number;
  } else if (e.key == kwaterrange) {
    t.waterrange = e.number;
  } else if (e.key == ktilecount) {
    t.tilecount = e.number;
  } else if (e.key == klandrules) {
    checkmapsrelative(e.value, 1);
    readlandrules(t, randomizer + e.value, g.mapsdir);
  } else if (e.key == kshorerules) {
    checkmapsrelative(e.value, 1);
    readshorerules(t, randomizer + e.value, g.mapsdir);
  } else if (e.key == kblocks) {
    // Copied into saved maps later: refused now, before anyone shares it.
    checkmapsrelative(e.value, 0);
    t.blocksfile = e.value;
  } else if (e.key == kpass) {
    checkmapsrelative(e.value, 0);
    t.passfile = e.value;
  } else if (e.key == kobstacles) {
    checkmapsrelative(e.value, 1);
    readobstacles(t, randomizer + e.value, g.mapsdir);
  }
}

}  // namespace

void checkmapsrelative(const text& name, int depth) {
  auto refuse = [&] { throw ioerror("Invalid filename", toutf8(name)); };
  if (!name.empty() && (name[0] == '\\' || name[0] == '/')) refuse();
  if (name.size() >= 2 && name[1] == ':') {
    char c = name[0];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) refuse();
  }
  text part;
  auto step = [&] {
    if (part == "..") {
      if (--depth < 0) refuse();
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    part.clear();
  };
  for (char c : name) {
    if (c == '\\' || c == '/') {
      step();
    } else {
      part += c;
    }
  }
  step();
}

void readpalette(mapsdbtyp& t, const text& path, const text& within) {
  infile in(path);
  if (!within.empty()) in.confine(within);
  in.limit();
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
  t.landmask.fill(0);
  t.landresult.fill(0);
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
    uint64_t words = static_cast<uint64_t>(o.width) * static_cast<uint64_t>(o.height);
    // Checked before the tiles are allocated: a few bytes may announce 8 GB.
    if (words * 2 > in.size() - in.pos()) throw ioerror("Read beyond end of file", in.hostname());
    std::vector<uint8_t> bytes(static_cast<size_t>(words * 2));
    in.read(bytes.data(), bytes.size());
    o.tiles.resize(static_cast<size_t>(words));
    for (size_t i = 0; i < o.tiles.size(); ++i)
      o.tiles[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    shapes.push_back(std::move(o));
  }
  // Count and shapes change together: the placement indexes one by the other.
  t.obstacles = std::move(shapes);
  t.obstaclecount = n;
}

void loadmaptypes(genstate& g) {
  g.maptypes.assign(maxmaptypes, mapsdbtyp{});
  g.maptypenames.clear();

  std::vector<direntry> files;
  for (direntry& d : listdir(g.mapsdir + "randomizer\\*.nfo")) {
    if (!d.archive) continue;  // folders, FIFOs, devices, dangling links
    if (files.size() == static_cast<size_t>(maxmaptypes)) break;
    files.push_back(std::move(d));
  }
  if (files.empty()) return;

  std::vector<parserectyp> parselist;
  int j = 0;
  for (const direntry& d : files) {
    g.maptypes[static_cast<size_t>(j)].sourcefile = d.name;
    parsefile(d.host, parselist);
    bool listed = false;
    for (const parserectyp& e : parselist) applyentry(g, j, e, listed);
    if (!listed) g.maptypenames.push_back(d.name.substr(0, d.name.size() - 4));
    ++j;
  }
  g.maptypes.resize(static_cast<size_t>(j));
  g.maptypecount = static_cast<uint8_t>(j);
}

}  // namespace kv
