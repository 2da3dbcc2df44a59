// The readers of saved maps that users bring to inspect, render, export,
// extract and the view's "Открыть…": a ".kvmap" container, a ".wrl" world file
// or the open mode's ".cfg" with the map grid and minimap beside it. A map
// that reads is then taken as those commands take it: its map type looked up,
// its tiles found (the sheet it carries, its own tile images, or the sheet its
// description names under maps), a few tiles drawn and, when tiny, the whole
// map rendered. A container is also extracted, and nothing may land outside
// the folder it is extracted into.
//
// Input: a first byte choosing the ending of the main file (.kvmap, .wrl,
// .cfg), then three pieces (fuzzsupport.h): the main file, and the grid and
// minimap the open mode names ("saved.dat", "saved-minimap.bmp").
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fuzzsupport.h"
#include "generation/genmap.h"
#include "output/readkvmap.h"
#include "output/render.h"
#include "output/savedmap.h"
#include "output/tileset.h"
#include "output/tilesheet.h"
#include "platform/errors.h"

namespace fs = std::filesystem;

namespace {

// The scratch folder with one row of ten tiles where the bundled temperate
// type keeps its sheet: compact and open maps made with it name that file.
void setup() {
  static bool done = false;
  kvfuzz::freshfolder();
  if (done) return;
  std::array<uint8_t, 768> palette{};
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> rows(static_cast<size_t>(kv::tileside) * kv::sheetrowbytes);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i / 64 + i % 61);
  const std::vector<uint8_t> sheet = kv::tilesheetfile(rows, palette);
  fs::create_directories("maps/temperate");
  kvfuzz::put("maps/temperate/blocks.bmp", std::string(sheet.begin(), sheet.end()));
  done = true;
}

// What every map read must hold, whatever the input: the readers promise it,
// and the commands index the grids without further checks.
void checkmap(const kv::savedmap& m) {
  const size_t cells = static_cast<size_t>(m.width) * static_cast<size_t>(m.height);
  if (m.width < 1 || m.height < 1 || m.tilemap.size() != cells || m.classmap.size() != cells)
    std::abort();
  if (m.kind == kv::savedkind::world &&
      (!m.tilecount || m.tileimages.size() != static_cast<size_t>(*m.tilecount) * 4096))
    std::abort();
  // A type made to fit the map is found, and two alike are no answer.
  kv::mapsdbtyp type;
  type.palette = m.palette;
  type.blocksfile = m.blocksfile;
  type.passfile = m.passfile;
  type.tilecount = m.tilecount.value_or(0);
  if (kv::findmaptype(m, {type}) != std::optional<size_t>(0)) std::abort();
  if (kv::findmaptype(m, {type, type})) std::abort();
  const kv::genmap g = kv::togenmap(m, 0, type);
  if (g.tilemap != m.tilemap || g.classmap != m.classmap) std::abort();
}

void drawmap(const kv::savedmap& m) {
  const kv::drawtiles tiles = kv::tilesforsaved(m, "maps\\");
  const std::vector<uint16_t> drawn = tiles.drawable(m.tilemap);
  // Tiles at their own size: scaling reads no input, and would take most of the time.
  for (uint16_t t : {drawn.front(), drawn.back()})
    if (kv::drawntile(tiles.sheet, t, kv::tileside).size() != size_t{kv::tileside} * kv::tileside * 3)
      std::abort();
  if (m.tilemap.size() <= 4) {
    const kv::genmap g = kv::makegenmap(m.width, m.height, 0, kv::mapsdbtyp{}, m.classmap, drawn);
    kv::renderpng(g, tiles.sheet, "out.png", kv::tileside);
  }
}

void extract(const std::string& file) {
  const fs::path folder = fs::absolute("out");
  for (const fs::path& p : kv::extractkvmap(kv::readkvmap(file), folder)) {
    const fs::path normal = p.lexically_normal();
    const auto [end, unused] = std::mismatch(folder.begin(), folder.end(), normal.begin(), normal.end());
    if (end != folder.end() || normal == folder) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setup();
  const char* const names[] = {"maps/saved.kvmap", "maps/saved.wrl", "maps/saved.cfg"};
  const std::string file = size > 0 ? names[data[0] % 3] : names[0];
  for (const char* n : names) kvfuzz::drop(n);
  const size_t skip = size > 0 ? 1 : 0;
  const std::vector<std::string> p = kvfuzz::pieces(data + skip, size - skip, 3);
  kvfuzz::put(file, p[0]);
  const char* const beside[] = {"maps/saved.dat", "maps/saved-minimap.bmp"};
  for (size_t k = 0; k < 2; ++k) {
    if (p[k + 1].empty()) kvfuzz::drop(beside[k]);
    else kvfuzz::put(beside[k], p[k + 1]);
  }
  std::error_code ec;
  fs::remove_all("out", ec);
  kvfuzz::drop("out.png");

  std::optional<kv::savedmap> m;
  try {
    m = kv::readsavedmap(file);
  } catch (const kv::kverror&) {
  }
  if (m) {
    checkmap(*m);
    try {
      drawmap(*m);
    } catch (const kv::kverror&) {
    }
  }
  if (file.ends_with(".kvmap")) {
    try {
      extract(file);
    } catch (const kv::kverror&) {
    }
  }
  return 0;
}
