/*
 * Turns the bytes of a saved map into a savedmap and matches that record against the catalogue's
 * types. readsavedmap picks a reader by the leading bytes, or by the extension as a last resort,
 * and that reader fills the record. Both native readers run describe first, because the size and
 * piece names it finds steer readtiles and readminimap; a world file has its parts at computed
 * offsets instead. Lengths are checked before the bytes they cover are read, and a mismatch ends
 * in the refusal thrown by bad. fitsmaptype and findmaptype work from the finished record alone.
 */
#include "output/savedmap.h"

#include <algorithm>

#include "generation/buildmap.h"
#include "output/bitmap.h"
#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/hostfiles.h"
#include "platform/shown.h"

namespace kv {

namespace {

// World files and loose pieces are bounded like containers.
constexpr uint64_t maxpiecebytes = maxcontainerbytes;

constexpr uint8_t worldheader[5] = {0x57, 0x52, 0x4C, 0x01, 0x00};  // "WRL", 1, 0

[[noreturn]] void bad(const std::string& source, const std::string& why) {
  throw refusal("Файл «" + shownname(source) + "» — повреждённая карта: " + why + ".");
}

// The result points into lines, so it holds only while that vector is unchanged; null means no
// line has the key. The loop must bind by reference, as a pointer into a copied pair would dangle.
const text* value(const std::vector<std::pair<text, text>>& lines, const text& key) {
  const text* found = nullptr;
  for (const auto& [k, v] : lines)
    if (k == key) found = &v;  // the last line with the key decides
  return found;
}

// The native description: size and the four names, checked.
void describe(savedmap& m, const std::vector<uint8_t>& cfg, const std::string& source) {
  m.description = parsedescription(cfg, source);
  auto need = [&](const char* key) -> text {
    const text* v = value(m.description, w1251(key));
    if (!v) bad(source, std::string("в описании нет строки «") + key + "=»");
    return *v;
  };
  const text w = need("Размерx"), h = need("Размерy");
  m.width = textnumber(w);
  m.height = textnumber(h);
  // A number past 32 bits would wrap into a size of its own choosing.
  if (!textnumberfits(w) || !textnumberfits(h) || m.width < 1 || m.height < 1 || int64_t{m.width} * m.height > maxmapcells)
    bad(source, "недопустимый размер карты " + shownname(toutf8(w)) + " × " + shownname(toutf8(h)));
  // The key must be there, but its value may still be empty. Names of the map and minimap files
  // are checked later, by readcontainer or besides.
  m.mapfile = need("Карта");
  m.blocksfile = need("Блоки");
  m.passfile = need("Проходимость");
  m.minimapfile = need("Миникарта");
}

// Each side is widened before multiplying, since 65535 x 65535 = 4294836225 does not fit int32_t.
// Both must already be known to be at least 1: a negative side would become a huge size.
size_t cells(const savedmap& m) { return static_cast<size_t>(m.width) * static_cast<size_t>(m.height); }

void readtiles(savedmap& m, const std::vector<uint8_t>& dat, const std::string& source) {
  if (dat.size() != 2 * cells(m))
    bad(source, "сетка тайлов длиной " + std::to_string(dat.size()) + " байт вместо " +
                    std::to_string(2 * cells(m)) + " для карты " + std::to_string(m.width) +
                    " × " + std::to_string(m.height));
  m.tilemap.resize(cells(m));
  // Low byte first: the bytes 0x34 0x12 give tile 0x1234.
  for (size_t i = 0; i < m.tilemap.size(); ++i)
    m.tilemap[i] = static_cast<uint16_t>(dat[2 * i] | dat[2 * i + 1] << 8);
}

// A name the description gives for a loose piece: a plain name beside it.
std::filesystem::path besides(const std::filesystem::path& cfg, const text& name,
                              const std::string& source) {
  // The explicit length 4 puts the zero byte among the forbidden characters; without it the set
  // would end at the colon.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(text("\\/:\0", 4)) != text::npos)
    bad(source, "описание называет «" + shownname(toutf8(name)) + "», а не файл рядом с ним");
  return cfg.parent_path() / toutf8(name);
}

void readcontainer(savedmap& m, std::vector<uint8_t> bytes) {
  const std::string source = m.source.string();
  kvmapfile c = parsekvmap(std::move(bytes), source);
  m.kind = savedkind::container;
  m.entries = c.entries;
  m.rootcount = c.rootcount;
  // Fetches a piece the map cannot do without. A folder entry of that name counts as missing.
  auto piece = [&](const text& name, const char* what) {
    const kvmapentry* e = findentry(c, name);
    if (!e || e->folder)
      bad(source, std::string("в контейнере нет ") + what + " «" + shownname(toutf8(name)) + "»");
    return entrydata(c, *e);
  };
  // Has to come before the other pieces: it supplies their names and the size they are checked
  // against.
  describe(m, piece("map.cfg", "описания"), source);
  for (const text* name : {&m.mapfile, &m.minimapfile})
    if (name->find_first_of(text("\\/:\0", 4)) != text::npos || name->empty())
      bad(source, "описание называет «" + shownname(toutf8(*name)) + "», а не файл контейнера");
  readtiles(m, piece(m.mapfile, "сетки тайлов"), source);
  readminimap(piece(m.minimapfile, "миникарты"), m.width, m.height, m.classmap, m.palette, source);
  // The full mode carries the tile sheet and the passability table.
  for (auto [name, slot] : {std::pair{&m.blocksfile, &m.sheet}, std::pair{&m.passfile, &m.pass}}) {
    const kvmapentry* e = findentry(c, *name);
    // A missing entry is no fault here. The slot stays empty, and fitsmaptype takes an empty sheet
    // in a container as the sign that the map refers to its type's own files.
    if (e && !e->folder) *slot = entrydata(c, *e);
  }
}

void readloose(savedmap& m, const std::vector<uint8_t>& cfg) {
  const std::string source = m.source.string();
  m.kind = savedkind::loose;
  describe(m, cfg, source);
  // Both names are checked before either file is opened.
  const std::filesystem::path dat = besides(m.source, m.mapfile, source);
  const std::filesystem::path mini = besides(m.source, m.minimapfile, source);
  // The pieces are the map's own files in its folder, never a link that could
  // lead anywhere.
  readtiles(m, readhostfile(dat, maxpiecebytes, links::refuse), dat.string());
  readminimap(readhostfile(mini, maxpiecebytes, links::refuse), m.width, m.height, m.classmap, m.palette,
              mini.string());
}

// The layout, in order: 5 header bytes, width and height of 2 bytes each, n colours, n tile
// numbers of 2 bytes, a 2-byte tile count, 4096 bytes per tile image, 768 palette bytes, then one
// passability byte per tile.
void readworld(savedmap& m, const std::vector<uint8_t>& b) {
  const std::string source = m.source.string();
  m.kind = savedkind::world;
  if (b.size() < 9) bad(source, "файл короче заголовка мира");
  m.width = static_cast<int32_t>(getu16(b.data() + 5));
  m.height = static_cast<int32_t>(getu16(b.data() + 7));
  if (m.width < 1 || m.height < 1) bad(source, "нулевой размер карты");
  const uint64_t n = cells(m);
  // 11 + 3n is the end of the tile count, which must lie inside the file before it is read. For
  // 112 x 112, n is 12544 and the count sits at bytes 37641 and 37642.
  if (b.size() < 11 + 3 * n)
    bad(source, "файл обрывается внутри сеток карты " + std::to_string(m.width) + " × " +
                    std::to_string(m.height));
  const int32_t tiles = static_cast<int32_t>(getu16(b.data() + static_cast<size_t>(9 + 3 * n)));
  // 779 is 9 bytes before the grids, 2 for the count and 768 of palette; 4097 is one image and its
  // passability byte. A 112 x 112 map with one tile must have 779 + 37632 + 4097 = 42508 bytes.
  // This exact match keeps the slices below within the file and leaves one byte per tile for pass.
  const uint64_t expected = 779 + 3 * n + 4097 * static_cast<uint64_t>(tiles);
  if (b.size() != expected)
    bad(source, "длина " + std::to_string(b.size()) + " байт вместо " + std::to_string(expected) +
                    " для карты " + std::to_string(m.width) + " × " + std::to_string(m.height) +
                    " с " + std::to_string(tiles) + " тайлами");
  m.tilecount = tiles;
  m.classmap.assign(b.begin() + 9, b.begin() + static_cast<long>(9 + n));
  m.tilemap.resize(n);
  for (size_t i = 0; i < n; ++i) m.tilemap[i] = getu16(b.data() + 9 + n + 2 * i);
  const size_t images = static_cast<size_t>(11 + 3 * n);
  const size_t palette = images + 4096 * static_cast<size_t>(tiles);
  m.tileimages.assign(b.begin() + static_cast<long>(images), b.begin() + static_cast<long>(palette));
  std::copy_n(b.begin() + static_cast<long>(palette), 768, m.palette.begin());
  m.pass = std::vector<uint8_t>(b.begin() + static_cast<long>(palette + 768), b.end());
}

}  // namespace

std::vector<std::pair<text, text>> parsedescription(const std::vector<uint8_t>& bytes,
                                                    const std::string& source) {
  std::vector<std::pair<text, text>> out;
  size_t begin = 0;
  // A line is cut out of the bytes only when it holds something: blank lines,
  // however many, cost nothing, and the lines kept are bounded.
  auto finish = [&](size_t end) {
    text line;
    for (size_t i = begin; i < end; ++i)
      if (bytes[i] != '\r') line += static_cast<char>(bytes[i]);
    // Moved on before the empty test: otherwise the line after a blank one would begin with the
    // blank line's LF.
    begin = end + 1;
    if (line.empty()) return;
    // Tested before adding, so 1024 lines are accepted and the next non-empty one is refused.
    if (out.size() == maxdescriptionlines)
      bad(source, "в описании больше " + std::to_string(maxdescriptionlines) + " строк");
    // Just the first "=" splits: "a=b=c" gives key "a" and value "b=c". A line without one becomes
    // a key with an empty value.
    const size_t eq = line.find('=');
    if (eq == text::npos) {
      out.emplace_back(std::move(line), text());
    } else {
      out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
  };
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n') finish(i);
  // Takes a last line that has no LF. After a closing LF, begin equals the size and nothing is
  // added.
  finish(bytes.size());
  return out;
}

void readminimap(const std::vector<uint8_t>& bmp, int32_t width, int32_t height,
                 std::vector<uint8_t>& classmap, std::array<uint8_t, 768>& palette,
                 const std::string& source) {
  if (bmp.size() < bmpdataoffset || bmp[0] != 'B' || bmp[1] != 'M')
    bad(source, "миникарта не точечный рисунок BMP");
  // A bitmap stored top row first has a negative height, which cannot equal the positive height
  // the readers pass, so it fails the size test below.
  const int32_t bw = static_cast<int32_t>(getu32(bmp.data() + 18));
  const int32_t bh = static_cast<int32_t>(getu32(bmp.data() + 22));
  if (getu32(bmp.data() + 14) != bmpinfoheadersize || getu16(bmp.data() + 28) != 8 ||
      getu32(bmp.data() + 30) != 0)
    bad(source, "миникарта не 8-битный несжатый рисунок");
  if (bw != width || bh != height)
    bad(source, "миникарта " + std::to_string(bw) + " × " + std::to_string(bh) +
                    " не совпадает с размером карты " + std::to_string(width) + " × " +
                    std::to_string(height));
  const uint32_t offset = getu32(bmp.data() + 10);
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  // Rows padded to 4 bytes, or (as narrow maps were once written) not at all.
  size_t row = static_cast<size_t>(bmprowbytes(static_cast<uint32_t>(width)));
  if (offset < bmpdataoffset || offset > bmp.size()) bad(source, "данные миникарты за концом файла");
  // Width 5 and height 3 need 24 bytes when padded. With 20 bytes left the row falls back to 5 and
  // 15 are enough; with 14 the bitmap is refused.
  if (bmp.size() - offset < row * h) row = w;
  if (bmp.size() - offset < row * h) bad(source, "миникарта обрывается");
  for (int i = 0; i < 256; ++i) {
    // The file's colour entries take 4 bytes each, blue first, while palette holds red first in 3.
    palette[3 * i] = bmp[54 + 4 * i + 2];
    palette[3 * i + 1] = bmp[54 + 4 * i + 1];
    palette[3 * i + 2] = bmp[54 + 4 * i];
  }
  classmap.resize(w * h);
  // The file's last row becomes row 0: with h = 3, y = 0 copies file row 2. Padding is left
  // behind.
  for (size_t y = 0; y < h; ++y)
    std::copy_n(bmp.begin() + static_cast<long>(offset + (h - 1 - y) * row), w,
                classmap.begin() + static_cast<long>(y * w));
}

savedmap readsavedmap(const std::filesystem::path& path) {
  savedmap m;
  m.source = path;
  std::vector<uint8_t> bytes = readhostfile(path, maxpiecebytes);
  // Content is looked at before the extension, so a container or world file named ".cfg" is still
  // read as what it is.
  if (bytes.size() >= 2 && bytes[0] == 0xAE && bytes[1] == 0xAA) {
    readcontainer(m, std::move(bytes));
  } else if (bytes.size() >= 5 && std::equal(worldheader, worldheader + 5, bytes.begin())) {
    readworld(m, bytes);
  } else if (asciilower(path.extension().string()) == ".cfg") {
    readloose(m, bytes);
  } else {
    throw refusal("Файл «" + shownname(path.string()) +
                  "» — не сохранённая карта: ни контейнер .kvmap, ни мир .wrl, ни описание .cfg.");
  }
  return m;
}

// Relies on the reader having sized both grids to width x height.
genmap togenmap(const savedmap& m, uint8_t maptype, const mapsdbtyp& type) {
  return makegenmap(m.width, m.height, maptype, type, m.classmap, m.tilemap);
}

bool fitsmaptype(const savedmap& m, const mapsdbtyp& t) {
  // Names count only where the map refers to its type's files (compact and
  // open); the palette and the world file's tile count always.
  const bool byname = m.kind != savedkind::world && !m.sheet;
  if (t.palette != m.palette) return false;
  // Of the readers, readworld alone sets tilecount, so native maps skip this test.
  if (m.tilecount && *m.tilecount != t.tilecount) return false;
  // World files and full containers pass without a look at names. For the others, letter case in
  // the names does not matter.
  return !byname || (asciilower(t.blocksfile) == asciilower(m.blocksfile) &&
                     asciilower(t.passfile) == asciilower(m.passfile));
}

std::optional<size_t> findmaptype(const savedmap& m, const std::vector<mapsdbtyp>& types) {
  const size_t n = types.size();
  // Two types that match alike leave the type untold.
  std::optional<size_t> found;
  for (size_t i = 0; i < n; ++i) {
    if (!fitsmaptype(m, types[i])) continue;
    if (found) return std::nullopt;
    found = i;
  }
  return found;
}

}  // namespace kv
