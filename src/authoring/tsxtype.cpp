#include "authoring/tsxtype.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>

#include "authoring/coastmodel.h"
#include "authoring/tilepicture.h"
#include "authoring/tileset.h"
#include "output/tiledread.h"
#include "output/tilesheet.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace kv {
namespace {

constexpr int64_t largestsheet = int64_t{6553} * sheetcolumns;  // tiles of the largest sheet
constexpr size_t tilebytes = size_t{tileside} * tileside * 4;

// A tile of the sheet: a tile of the tileset, turned.
struct slot {
  uint32_t tile;
  int turn;
};

// The number (from 1) of the colour of w that text names: by name, else by
// its number; 0 when there is none.
uint32_t colourof(const tsxwangset& w, const std::string& text) {
  for (size_t i = 0; i < w.colours.size(); ++i)
    if (w.colours[i] == text) return static_cast<uint32_t>(i + 1);
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  const auto n = static_cast<uint32_t>(std::stoul(text));
  return n >= 1 && n <= w.colours.size() ? n : 0;
}

std::string setlist(const tsxdefinition& d) {
  if (d.wangsets.empty()) return "в наборе тайлов нет наборов местности (Wang sets)";
  std::string out = "наборы местности:";
  for (const tsxwangset& w : d.wangsets) {
    out += " «" + w.name + "» (" + w.type + "):";
    for (size_t i = 0; i < w.colours.size(); ++i) out += (i ? ", «" : " «") + w.colours[i] + "»";
    out += ";";
  }
  out.pop_back();
  return out;
}

// The corner bit of the corner at (x, y) of a square, 0 left or top, 1 right or bottom.
int cornerbit(int x, int y) { return 1 << (x + 2 * y); }

int turnpattern(int turn, int pattern) {
  int out = 0;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      const auto [sx, sy] = turnsource(turn, x, y, 2);
      if (pattern & cornerbit(sx, sy)) out |= cornerbit(x, y);
    }
  return out;
}

// The turns Tiled may apply to the tileset's tiles: all that its allowed
// flips and quarter turns make together.
std::array<bool, 8> allowedturns(const tsxdefinition& d) {
  std::vector<int> steps;
  if (d.hflip) steps.push_back(turnmirrorx);
  if (d.vflip) steps.push_back(turnmirrory);
  if (d.rotate) steps.push_back(turnswap | turnmirrory);
  std::array<bool, 8> allowed{};
  allowed[0] = true;
  for (bool grew = true; grew;) {
    grew = false;
    for (int t = 0; t < 8; ++t)
      for (int s : steps)
        if (allowed[static_cast<size_t>(t)] && !allowed[static_cast<size_t>(turnthen(s, t))])
          grew = allowed[static_cast<size_t>(turnthen(s, t))] = true;
  }
  return allowed;
}

const char* turnname(int turn) {
  static const char* const names[8] = {
      "as it is",           "flipped along its diagonal", "flipped horizontally", "turned a quarter anticlockwise",
      "flipped vertically", "turned a quarter clockwise", "turned a half",        "flipped along its other diagonal"};
  return names[turn];
}

std::string cornerwords(int pattern) {
  static const char* const names[4] = {"вверху слева", "вверху справа", "внизу слева", "внизу справа"};
  std::string out;
  for (int c = 0; c < 4; ++c)
    if (pattern >> c & 1) out += (out.empty() ? "" : ", ") + std::string(names[c]);
  return "суша " + out;
}

std::string tilelist(const std::vector<uint32_t>& tiles) {
  std::string out;
  for (uint32_t t : tiles) out += (out.empty() ? "" : ", ") + std::to_string(t);
  return out;
}

}  // namespace

tsxtype plantsxtype(const tsxdefinition& d, const rgbaimage& picture, const tsxtypeoptions& o) {
  const auto fail = [&o](const std::string& what) { tiledfail(o.shown, what); };
  if (const std::string why = typenameproblem(o.name); !why.empty()) throw refusal("--name: " + why);
  if (const std::string why = typestemproblem(o.stem); !why.empty()) throw refusal("--files: " + why);

  // Where each tile lies in the picture.
  const int64_t pitchx = int64_t{d.tilewidth} + d.spacing, pitchy = int64_t{d.tileheight} + d.spacing;
  const int64_t columns = d.columns > 0 ? d.columns : (picture.width - 2 * int64_t{d.margin} + d.spacing) / pitchx;
  if (columns < 1) fail("картинка уже одного тайла");
  const int64_t lastcolumn = std::min<int64_t>(d.tilecount, columns) - 1,
                lastrow = (int64_t{d.tilecount} - 1) / columns;
  if (d.margin + lastcolumn * pitchx + d.tilewidth > picture.width ||
      d.margin + lastrow * pitchy + d.tileheight > picture.height)
    fail(std::to_string(d.tilecount) + " тайлов по " + std::to_string(columns) + " в ряд не умещаются в картинке «" +
         d.image + "» " + std::to_string(picture.width) + " × " + std::to_string(picture.height) + " точек");
  const auto cut = [&](uint32_t id) {
    return cuttile(picture, static_cast<int>(d.margin + id % columns * pitchx),
                   static_cast<int>(d.margin + id / columns * pitchy), d.tilewidth, d.tileheight);
  };

  // The corner set that holds both colours.
  const tsxwangset* set = nullptr;
  const tsxwangset* othertype = nullptr;
  for (const tsxwangset& w : d.wangsets) {
    if (!colourof(w, o.land) || !colourof(w, o.water)) continue;
    if (w.type == "corner") {
      set = &w;
      break;
    }
    if (!othertype) othertype = &w;
  }
  if (!set && othertype)
    fail("набор местности «" + othertype->name + "» типа «" + othertype->type +
         "»: читаются только наборы углов (corner), где тайл определяют его четыре угла");
  if (!set) fail("нет набора местности с цветами «" + o.land + "» и «" + o.water + "»; " + setlist(d));
  const uint32_t land = colourof(*set, o.land), water = colourof(*set, o.water);
  if (land == water) fail("суша и вода — один и тот же цвет «" + set->colours[land - 1] + "»");

  // The tiles of each corner pattern. wangid: top, top right, right, bottom
  // right, bottom, bottom left, left, top left.
  static constexpr std::array<std::pair<size_t, int>, 4> corners = {
      {{1, cornerupright}, {3, cornerdownright}, {5, cornerdownleft}, {7, cornerupleft}}};
  std::array<std::vector<uint32_t>, 16> bypattern;
  for (const tsxwangset::wangtile& t : set->tiles) {
    const std::string tile = "тайл " + std::to_string(t.tileid) + " набора «" + set->name + "»";
    for (size_t k = 0; k < 8; k += 2)
      if (t.wangid[k] != 0) fail(tile + " с цветом на стороне: в наборе углов цвета только у углов");
    int pattern = 0;
    for (const auto& [k, bit] : corners) {
      if (t.wangid[k] == land) {
        pattern |= bit;
      } else if (t.wangid[k] == 0) {
        fail(tile + ": угол без цвета; у каждого угла должен быть цвет суши или воды");
      } else if (t.wangid[k] != water) {
        fail(tile + ": угол цвета «" + set->colours[t.wangid[k] - 1] + "», а в наборе читаются только «" + o.land +
             "» и «" + o.water + "»");
      }
    }
    std::vector<uint32_t>& tiles = bypattern[static_cast<size_t>(pattern)];
    if (std::find(tiles.begin(), tiles.end(), t.tileid) == tiles.end()) tiles.push_back(t.tileid);
  }
  for (std::vector<uint32_t>& tiles : bypattern) std::sort(tiles.begin(), tiles.end());
  if (bypattern[0].empty()) fail("нет тайла воды: ни у одного тайла нет всех четырёх углов «" + o.water + "»");
  if (bypattern[allcorners].empty()) fail("нет тайла суши: ни у одного тайла нет всех четырёх углов «" + o.land + "»");

  tsxtype out;
  const auto probability = [&d](uint32_t id) {
    const tsxtile* t = d.tile(id);
    return t ? t->probability : 1.0;
  };
  // Each coast pattern's tile: the most probable, of equals the first.
  const std::vector<int> patterns = coastpatterns();
  std::vector<std::optional<slot>> coast(patterns.size());
  for (size_t c = 0; c < patterns.size(); ++c) {
    const std::vector<uint32_t>& tiles = bypattern[static_cast<size_t>(patterns[c])];
    if (tiles.empty()) continue;
    uint32_t best = tiles[0];
    for (uint32_t t : tiles)
      if (probability(t) > probability(best)) best = t;
    coast[c] = slot{best, 0};
    if (tiles.size() > 1)
      out.notes.push_back("tile " + std::to_string(best) + " of tiles " + tilelist(tiles) + " is the coast with " +
                          coasttable[static_cast<size_t>(patterns[c])].what + " (the most probable)");
  }
  // A pattern without a tile: a flip or turn of another pattern's tile.
  const std::array<bool, 8> allowed = allowedturns(d);
  uint16_t missing = 0;
  std::string missingwords;
  for (size_t c = 0; c < patterns.size(); ++c) {
    for (int turn = 1; turn < 8 && !coast[c]; ++turn)
      for (size_t from = 0; from < patterns.size() && allowed[static_cast<size_t>(turn)] && !coast[c]; ++from)
        if (!bypattern[static_cast<size_t>(patterns[from])].empty() &&
            turnpattern(turn, patterns[from]) == patterns[c]) {
          coast[c] = slot{coast[from]->tile, turn};
          out.notes.push_back(std::string("the coast with ") + coasttable[static_cast<size_t>(patterns[c])].what +
                              " is tile " + std::to_string(coast[from]->tile) + " " + turnname(turn));
        }
    if (!coast[c]) {
      missing = static_cast<uint16_t>(missing | 1 << patterns[c]);
      missingwords += "\n  " + cornerwords(patterns[c]);
    }
  }
  if (missing && !o.allowgaps)
    fail(
        "нет тайлов берега для этих углов, и набор не разрешает получить их отражением или поворотом "
        "(transformations):" +
        missingwords +
        "\n--allow-gaps сделает тип без них: там, где они нужны, будет вода (kvrand check покажет эти места)");
  if (missing)
    out.notes.push_back(std::to_string(std::popcount(missing)) +
                        " coast patterns have no tile: their cells are drawn as water (kvrand check lists them)");

  // Tiles no terrain set names are obstacles of one cell; fully transparent ones are nothing.
  std::vector<bool> terrain(d.tilecount, false);
  for (const tsxwangset& w : d.wangsets)
    for (const tsxwangset::wangtile& t : w.tiles) terrain[t.tileid] = true;
  std::vector<slot> sheet;
  for (uint32_t t : bypattern[0]) sheet.push_back({t, 0});
  for (uint32_t t : bypattern[allcorners]) sheet.push_back({t, 0});
  for (const std::optional<slot>& s : coast) sheet.push_back(s.value_or(slot{bypattern[0][0], 0}));
  const size_t firstobstacle = sheet.size();
  std::vector<uint32_t> obstacletiles;
  const auto checksize = [&](size_t tiles) {
    if (static_cast<int64_t>(tiles) > largestsheet)
      fail("тайлов больше, чем " + std::to_string(largestsheet) + " блоков листа");
  };
  checksize(sheet.size());
  for (uint32_t t = 0; t < d.tilecount; ++t) {
    if (terrain[t]) continue;
    checksize(sheet.size() + 1);
    const std::vector<uint8_t> pixels = cut(t);
    bool seen = false;
    for (size_t i = 3; i < pixels.size() && !seen; i += 4) seen = pixels[i] != 0;
    if (!seen) continue;
    sheet.push_back({t, 0});
    obstacletiles.push_back(t);
  }
  checktypetiles(static_cast<int64_t>(sheet.size()), o.large);
  if (!obstacletiles.empty())
    out.notes.push_back("tiles without terrain, each an obstacle of one cell: " + tilelist(obstacletiles));

  // The sheet as make-type takes a painted one: ten tiles a row, whole rows,
  // the spare tiles at the end plain water. An obstacle is drawn over the
  // first land tile where it is transparent, as it stands on land.
  const std::vector<uint8_t> firstland = cut(bypattern[allcorners][0]), firstwater = cut(bypattern[0][0]);
  const size_t rows = (sheet.size() + sheetcolumns - 1) / sheetcolumns;
  std::vector<uint8_t> rgba(rows * sheetcolumns * tilebytes);
  for (size_t n = 0; n < rows * sheetcolumns; ++n) {
    std::vector<uint8_t> tile = firstwater;
    if (n >= firstobstacle && n < sheet.size()) {
      tile = cut(sheet[n].tile);
      for (size_t i = 0; i < tile.size(); i += 4) {
        const unsigned a = tile[i + 3];
        for (size_t c = 0; c < 3; ++c)
          tile[i + c] = static_cast<uint8_t>((tile[i + c] * a + firstland[i + c] * (255 - a) + 127) / 255);
        tile[i + 3] = 255;
      }
    } else if (n < sheet.size()) {
      tile = turntile(cut(sheet[n].tile), sheet[n].turn);
    }
    const size_t ox = n % sheetcolumns * tileside, oy = n / sheetcolumns * tileside;
    for (size_t y = 0; y < tileside; ++y)
      std::copy_n(tile.begin() + static_cast<std::ptrdiff_t>(y * tileside * 4), tileside * 4,
                  rgba.begin() + static_cast<std::ptrdiff_t>(((oy + y) * sheetrowbytes + ox) * 4));
  }

  tilesetdesc desc;
  desc.name = *tocp1251(o.name);
  desc.stem = o.stem;
  desc.waterfirst = 0;
  desc.watercount = static_cast<int32_t>(bypattern[0].size());
  desc.landfirst = desc.watercount;
  desc.landcount = static_cast<int32_t>(bypattern[allcorners].size());
  desc.coastfirst = desc.landfirst + desc.landcount;
  for (size_t n = firstobstacle; n < sheet.size(); ++n) desc.obstacles.push_back({static_cast<int32_t>(n), 1, 1});
  out.plan = plantileset(desc, rgba, sheetrowbytes, static_cast<int>(rows * tileside));
  out.plan.nocoast = missing;
  out.plan.comments = {desc.name + w1251(": сделано командой kvrand make-type из набора тайлов Tiled «") +
                       tocp1251lossy(o.shown) + w1251("».")};

  // Passability from the tile property where a tile has it.
  if (o.passableproperty) {
    bool found = false;
    for (size_t n = 0; n < sheet.size(); ++n) {
      const tsxtile* t = d.tile(sheet[n].tile);
      if (!t) continue;
      for (const tsxproperty& p : t->properties) {
        if (p.name != *o.passableproperty) continue;
        if (p.type != "bool")
          fail("свойство «" + p.name + "» тайла " + std::to_string(t->id) + " типа «" + p.type + "», а нужно bool");
        out.plan.passable[n] = p.value == "true" ? 1 : 0;
        found = true;
      }
    }
    if (!found) fail("ни у одного тайла типа нет свойства «" + *o.passableproperty + "»");
  }
  checkplan(out.plan);
  return out;
}

}  // namespace kv
