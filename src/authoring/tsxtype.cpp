/*
 * Makes the plan of a map type from a Tiled tileset and its picture. plantsxtype picks the terrain
 * set and its two colours, sorts that set's tiles by their land corners, chooses coasts, repeats
 * plain tiles, groups the rest into obstacles, lays all of it out as a sheet and paints it. The
 * position in the sheet ties the later steps together: laysheet, describe, drawsheet and
 * takepassability have to agree on water, land, coasts, then obstacles. Refusals go through fail,
 * which the code after it counts on not to return; choices made for the user are gathered as
 * notes.
 */
#include "authoring/tsxtype.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <functional>
#include <optional>

#include "authoring/coastmodel.h"
#include "authoring/tilepicture.h"
#include "authoring/tsxparts.h"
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
  // The tile's id in the tileset, or nothere for a place in the sheet that shows none.
  uint32_t tile;
  int turn;
};

// The number (from 1) of the colour of w that text names: by name, else by
// its number; 0 when there is none.
uint32_t colourof(const tsxwangset& w, const std::string& text) {
  // Names go first, so a colour named "2" is found before the second colour.
  for (size_t i = 0; i < w.colours.size(); ++i)
    if (w.colours[i] == text) return static_cast<uint32_t>(i + 1);
  // Three digits at most, and digits alone, so stoul below can neither throw nor overflow. A
  // number of 0 or past the last colour also gives 0.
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
  // Drops the semicolon after the last set.
  out.pop_back();
  return out;
}

// The corner bit of the corner at (x, y) of a square, 0 left or top, 1 right or bottom.
int cornerbit(int x, int y) { return 1 << (x + 2 * y); }

// Asks for each corner of the turned tile which corner of the original lands there, treating the
// tile as a picture 2 pixels wide. Land at the top left alone (1), flipped left to right, becomes
// land at the top right (2).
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
  // Starts from the unturned tile and adds each step to every turn reached, until a pass finds
  // nothing new. Both flips without rotation give four turns, the half turn among them; rotation
  // with either flip gives all eight.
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

// turn has to be 0 to 7, as the table is read unchecked. The order of the names has to follow the
// bits of turnswap, turnmirrorx and turnmirrory.
const char* turnname(int turn) {
  static const char* const names[8] = {
      "as it is",           "flipped along its diagonal", "flipped horizontally", "turned a quarter anticlockwise",
      "flipped vertically", "turned a quarter clockwise", "turned a half",        "flipped along its other diagonal"};
  return names[turn];
}

// The names stand in the order of cornerbit's bits: pattern 5 has bits 0 and 2, the two left
// corners. The words go into the refusal for missing coasts.
std::string cornerwords(int pattern) {
  static const char* const names[4] = {"вверху слева", "вверху справа", "внизу слева", "внизу справа"};
  std::string out;
  for (int c = 0; c < 4; ++c)
    if (pattern >> c & 1) out += (out.empty() ? "" : ", ") + std::string(names[c]);
  return "суша " + out;
}



// Fourteen tiles with shown at 12 print twelve ids and "and 2 more"; SIZE_MAX prints them all.
std::string tilelist(const std::vector<uint32_t>& tiles, size_t shown) {
  std::string out;
  for (size_t i = 0; i < tiles.size() && i < shown; ++i) out += (out.empty() ? "" : ", ") + std::to_string(tiles[i]);
  if (tiles.size() > shown) out += " and " + std::to_string(tiles.size() - shown) + " more";
  return out;
}

using failure = std::function<void(const std::string&)>;

// Where each tile lies in the picture, and its pixels at the sheet's size.
struct tilecutter {
  // Both are references, so the definition and the picture have to outlive the cutter.
  const tsxdefinition& d;
  const rgbaimage& picture;
  // A pitch is the distance from one tile's start to the next: the tile's size plus the spacing.
  int64_t columns = 0, pitchx = 0, pitchy = 0;

  // With 5 columns, margin 1 and pitches of 34, tile 13 is in column 3 of row 2 and starts at
  // (103, 69). placetiles checks the picture's bounds for ids below tilecount only.
  std::vector<uint8_t> operator()(uint32_t id) const {
    return cuttile(picture, static_cast<int>(d.margin + id % columns * pitchx),
                   static_cast<int>(d.margin + id / columns * pitchy), d.tilewidth, d.tileheight);
  }
};

tilecutter placetiles(const tsxdefinition& d, const rgbaimage& picture, const failure& fail) {
  tilecutter c{d, picture, 0, int64_t{d.tilewidth} + d.spacing, int64_t{d.tileheight} + d.spacing};
  // The last tile of a row has no spacing after it, so one spacing is added before dividing. Four
  // tiles of 32 with margin 1 and spacing 2 take 136 pixels: (136 - 2 + 2) / 34 is 4, where 134 /
  // 34 would give 3.
  c.columns = d.columns > 0 ? d.columns : (picture.width - 2 * int64_t{d.margin} + d.spacing) / c.pitchx;
  // Has to come before the divisions by columns below.
  if (c.columns < 1) fail("картинка уже одного тайла");
  // The furthest column and row in use; if they fit, so do all the others. A tileset with fewer
  // tiles than a row is measured only as far as its tiles go.
  const int64_t lastcolumn = std::min<int64_t>(d.tilecount, c.columns) - 1,
                lastrow = (int64_t{d.tilecount} - 1) / c.columns;
  if (d.margin + lastcolumn * c.pitchx + d.tilewidth > picture.width ||
      d.margin + lastrow * c.pitchy + d.tileheight > picture.height)
    fail(std::to_string(d.tilecount) + " тайлов по " + std::to_string(c.columns) + " в ряд не умещаются в картинке «" +
         d.image + "» " + std::to_string(picture.width) + " × " + std::to_string(picture.height) +
         " точек; поправьте в Tiled размер тайлов, поля (margin) и промежутки (spacing) набора");
  return c;
}

// The terrain set and the numbers (from 1) of the two colours in it.
struct colourpair {
  // Points into the definition's wangsets, which therefore have to stay in place. Colours count
  // from 1 because 0 in a wangid means no colour.
  const tsxwangset* set = nullptr;
  uint32_t land = 0, water = 0;
  std::string landname, watername;
};

// The first corner set with both colours, else the first mixed one; an edge
// set has no corners to read.
colourpair choosecolours(const tsxdefinition& d, const tsxtypeoptions& o, const failure& fail) {
  const tsxwangset* mixed = nullptr;
  const tsxwangset* edges = nullptr;
  colourpair out;
  for (const tsxwangset& w : d.wangsets) {
    // Both colours have to be in the same set, since the numbers in a wangid mean something only
    // within their own set.
    if (!colourof(w, o.land) || !colourof(w, o.water)) continue;
    if (w.type == "corner") {
      out.set = &w;
      break;
    }
    // Only remembered, and the search goes on: a corner set further down still wins.
    if (w.type == "mixed" && !mixed) mixed = &w;
    if (w.type != "mixed" && !edges) edges = &w;
  }
  if (!out.set) out.set = mixed;
  if (!out.set && edges)
    fail("набор местности «" + edges->name + "» типа «" + edges->type +
         "»: читаются только наборы углов (corner) и смешанные (mixed), где тайл определяют его четыре угла; "
         "отметьте в Tiled углы тайлов в наборе углов");
  if (!out.set)
    fail("нет набора местности с цветами «" + o.land + "» и «" + o.water + "»; " + setlist(d) +
         ". Назовите в --land и --water два цвета одного набора");
  // Looked up again in the chosen set, where a name may have another number than in the sets
  // passed over.
  out.land = colourof(*out.set, o.land);
  out.water = colourof(*out.set, o.water);
  out.landname = out.set->colours[out.land - 1];
  out.watername = out.set->colours[out.water - 1];
  // Possible even when the two options differ, as when one gives the colour's name and the other
  // its number.
  if (out.land == out.water)
    fail("суша и вода — один и тот же цвет «" + out.landname + "»; назовите в --land и --water разные цвета");
  return out;
}

// wangid: top, top right, right, bottom right, bottom, bottom left, left, top left.
constexpr std::array<std::pair<size_t, int>, 4> cornerslots = {
    {{1, cornerupright}, {3, cornerdownright}, {5, cornerdownleft}, {7, cornerupleft}}};

// The tiles of each corner pattern of the two colours, and those left out.
struct sortedtiles {
  // Indexed by the land corners' bits: 0 is all water, allcorners all land, and those between are
  // coasts. Patterns from cornerslots and from turnpattern are compared with each other, so
  // cornerbit and the corner constants have to use the same bits.
  std::array<std::vector<uint32_t>, 16> bypattern;
  std::vector<uint32_t> othercolours, unlikely;
};

// The land corners of t, or -1 when a corner or an edge shows another colour
// (a mixed set's edge must be open or the colour of both its corners).
int patternof(const tsxwangset::wangtile& t, const colourpair& c, bool corners, const std::string& shown,
              const failure& fail) {
  int pattern = 0;
  bool other = false;
  for (const auto& [k, bit] : cornerslots) {
    const uint32_t v = t.wangid[k];
    // Only a corner set is refused for this. In a mixed set an uncoloured corner is neither land
    // nor water, so the tile ends up among the other colours.
    if (v == 0 && corners)
      fail(shown + ": угол без цвета; дайте в Tiled каждому углу тайла цвет или уберите тайл из набора");
    if (v == c.land) pattern |= bit;
    other = other || (v != c.land && v != c.water);
  }
  // The even places are the edges, and their corners are the places on either side: the top edge,
  // 0, lies between 7 and 1. A top edge of land between a land and a water corner makes the tile
  // one to leave out.
  for (size_t k = 0; k < 8; k += 2) {
    if (t.wangid[k] == 0) continue;
    if (corners) fail(shown + " с цветом на стороне: в наборе углов цвета только у углов; исправьте набор в Tiled");
    other = other || t.wangid[k] != t.wangid[(k + 7) % 8] || t.wangid[k] != t.wangid[k + 1];
  }
  return other ? -1 : pattern;
}

sortedtiles sorttiles(const tsxdefinition& d, const colourpair& c, const failure& fail) {
  sortedtiles out;
  const bool corners = c.set->type == "corner";
  for (const tsxwangset::wangtile& t : c.set->tiles) {
    const int pattern =
        patternof(t, c, corners, "тайл " + std::to_string(t.tileid) + " набора «" + c.set->name + "»", fail);
    // Null when the tileset says nothing of the tile itself; such a tile counts as probability 1,
    // as in probabilityof.
    const tsxtile* entry = d.tile(t.tileid);
    std::vector<uint32_t>& tiles = pattern < 0                          ? out.othercolours
                                   : entry && entry->probability == 0 ? out.unlikely
                                                                      : out.bypattern[static_cast<size_t>(pattern)];
    // A tile listed twice is kept once, or it would weigh double among the plain tiles.
    if (std::find(tiles.begin(), tiles.end(), t.tileid) == tiles.end()) tiles.push_back(t.tileid);
  }
  // After this "the first tile" is the one with the lowest id, both for ties between coasts and
  // for the land and water used as background.
  for (std::vector<uint32_t>& tiles : out.bypattern) std::sort(tiles.begin(), tiles.end());
  const std::string drawn = " (с вероятностью больше 0); выберите в --water и --land цвета, у которых такие тайлы есть, "
                            "или отметьте их углы в наборе местности в Tiled";
  // plantsxtype takes the first water and the first land tile without looking, so neither list may
  // be empty past this point.
  if (out.bypattern[0].empty()) fail("нет тайла воды: ни у одного тайла нет всех четырёх углов «" + c.watername + "»" + drawn);
  if (out.bypattern[allcorners].empty())
    fail("нет тайла суши: ни у одного тайла нет всех четырёх углов «" + c.landname + "»" + drawn);
  return out;
}

// These tiles are reported and not refused, since the type can be made without them.
void noteleftout(const sortedtiles& s, const colourpair& c, std::vector<std::string>& notes) {
  if (!s.othercolours.empty())
    notes.push_back(std::to_string(s.othercolours.size()) + " tiles of set \"" + c.set->name +
                    "\" touch other colours than \"" + c.landname + "\" and \"" + c.watername +
                    "\" and are left out: " + tilelist(s.othercolours, 12));
  if (!s.unlikely.empty())
    notes.push_back("tiles of probability 0, which Tiled places only by hand, are left out: " +
                    tilelist(s.unlikely, 12));
}

// A tile without an entry has Tiled's default probability, 1.
double probabilityof(const tsxdefinition& d, uint32_t id) {
  const tsxtile* t = d.tile(id);
  return t ? t->probability : 1.0;
}

// Each coast pattern's tile: the most probable, of equals the first; a
// pattern without one is a flip or turn of another pattern's tile where the
// tileset allows it. The bits of patterns still without a tile.
uint16_t choosecoasts(const tsxdefinition& d, const sortedtiles& s, std::vector<std::optional<slot>>& coast,
                      std::vector<std::string>& notes, std::string& missingwords) {
  // coast follows the order of coastpatterns(), and plantsxtype appends it to the sheet in that
  // same order.
  const std::vector<int> patterns = coastpatterns();
  coast.assign(patterns.size(), std::nullopt);
  for (size_t c = 0; c < patterns.size(); ++c) {
    const std::vector<uint32_t>& tiles = s.bypattern[static_cast<size_t>(patterns[c])];
    if (tiles.empty()) continue;
    uint32_t best = tiles[0];
    // Strictly greater, so of equally probable tiles the lowest id stays.
    for (uint32_t t : tiles)
      if (probabilityof(d, t) > probabilityof(d, best)) best = t;
    coast[c] = slot{best, 0};
    if (tiles.size() > 1)
      notes.push_back("tile " + std::to_string(best) + " of tiles " + tilelist(tiles, SIZE_MAX) +
                      " is the coast with " + coasttable[static_cast<size_t>(patterns[c])].what +
                      " (the most probable)");
  }
  const std::array<bool, 8> allowed = allowedturns(d);
  uint16_t missing = 0;
  for (size_t c = 0; c < patterns.size(); ++c) {
    // Lower-numbered turns are tried first, over every source pattern. A source needs a tile of
    // its own in bypattern, so a turned tile never becomes the source of another and turns do not
    // pile up.
    for (int turn = 1; turn < 8 && !coast[c]; ++turn)
      for (size_t from = 0; from < patterns.size() && allowed[static_cast<size_t>(turn)] && !coast[c]; ++from)
        if (!s.bypattern[static_cast<size_t>(patterns[from])].empty() &&
            turnpattern(turn, patterns[from]) == patterns[c]) {
          coast[c] = slot{coast[from]->tile, turn};
          notes.push_back(std::string("the coast with ") + coasttable[static_cast<size_t>(patterns[c])].what +
                          " is tile " + std::to_string(coast[from]->tile) + " " + turnname(turn));
        }
    if (!coast[c]) {
      // The bit is the pattern itself and not its place in the list: a missing pattern 6 sets bit
      // 6, value 64.
      missing = static_cast<uint16_t>(missing | 1 << patterns[c]);
      missingwords += "\n  " + cornerwords(patterns[c]);
    }
  }
  return missing;
}

void checkgaps(uint16_t missing, const std::string& missingwords, const tsxtypeoptions& o, const failure& fail,
               std::vector<std::string>& notes) {
  // Gaps are refused unless the options allow them; then the number of bits set is the number of
  // patterns the note reports.
  if (missing && !o.allowgaps)
    fail(
        "нет тайлов берега для этих углов, и набор не разрешает получить их отражением или поворотом "
        "(transformations):" +
        missingwords +
        "\n--allow-gaps сделает тип без них: там, где они нужны, будет вода (kvrand check покажет эти места); "
        "или нарисуйте эти тайлы, или разрешите в Tiled отражения и повороты набора");
  if (missing)
    notes.push_back(std::to_string(std::popcount(missing)) +
                    " coast patterns have no tile: their cells are drawn as water (kvrand check lists them)");
}

// The plain tiles of one kind, each repeated after its probability.
std::vector<slot> plainslots(const tsxdefinition& d, const std::vector<uint32_t>& tiles, const char* kind,
                             std::vector<std::string>& notes) {
  std::vector<double> weights;
  // Above 0, as variantcopies needs, because sorttiles has set the tiles of probability 0 aside.
  for (uint32_t t : tiles) weights.push_back(probabilityof(d, t));
  const std::vector<int> copies = variantcopies(weights);
  std::vector<slot> out;
  // Probabilities 1 and 0.5 give the first tile twice and the second once, side by side, so a
  // uniform draw over the range follows them.
  for (size_t i = 0; i < tiles.size(); ++i) out.insert(out.end(), static_cast<size_t>(copies[i]), slot{tiles[i], 0});
  // Every tile has at least one copy, so equal sizes mean that nothing was repeated and there is
  // nothing to tell.
  if (out.size() != tiles.size()) {
    char error[32];
    std::snprintf(error, sizeof error, "%.2f", shareerror(weights, copies));
    notes.push_back(std::string("the ") + std::to_string(tiles.size()) + " plain " + kind +
                    " tiles follow Tiled's probabilities as " + std::to_string(out.size()) +
                    " sheet tiles (at most " + std::to_string(maxvariantslots) +
                    "): each tile's share within " + error + " points of Tiled's");
  }
  return out;
}

// What each tile of the sheet is.
struct sheetplan {
  std::vector<slot> tiles;  // water, land, coast, then obstacles' cells
  size_t firstobstacle = 0;
  // Also set for the empty cells of an obstacle's rectangle. That is how drawsheet tells them,
  // drawn as land, from spare tiles, drawn as water, though both are nothere.
  std::vector<bool> obstacle;                  // by sheet tile: drawn over land
  std::vector<tilesetdesc::obstacleat> shapes;  // where each obstacle stands in the sheet
};

// The same value as nocell, so an obstacle's cells can be copied into the sheet as they are.
constexpr uint32_t nothere = tsxobstacle::nocell;

// The sheet's tiles as make-type takes a painted one, ten a row: the
// terrain, the obstacles of one cell after it, then the larger ones each a
// rectangle of its own from the next whole row on, side by side while they
// fit, the spare tiles plain water.
sheetplan laysheet(std::vector<slot> terrain, const std::vector<tsxobstacle>& obstacles) {
  sheetplan p;
  p.tiles = std::move(terrain);
  p.firstobstacle = p.tiles.size();
  for (const tsxobstacle& o : obstacles)
    if (o.tiles.size() == 1) {
      p.shapes.push_back({static_cast<int32_t>(p.tiles.size()), 1, 1});
      p.tiles.push_back({o.tiles[0], 0});
    }
  // x starts as a full row, so the first larger obstacle opens a shelf; shelf is still 0 then and
  // top stays put. After 23 tiles top is (23 + 9) / 10 = 3, and the rectangles begin at tile 30.
  size_t x = sheetcolumns, top = (p.tiles.size() + sheetcolumns - 1) / sheetcolumns, shelf = 0;
  for (const tsxobstacle& o : obstacles) {
    if (o.tiles.size() == 1) continue;
    // Obstacles 3 and 8 wide do not fit in ten columns, so the second starts a new shelf below the
    // tallest obstacle of this one.
    if (x + static_cast<size_t>(o.width) > sheetcolumns) {
      x = 0;
      top += shelf;
      shelf = 0;
    }
    // Grows by whole rows and never shrinks, since a taller neighbour on the same shelf may
    // already have reached further down.
    p.tiles.resize(std::max(p.tiles.size(), (top + static_cast<size_t>(o.height)) * sheetcolumns), {nothere, 0});
    for (int j = 0; j < o.height; ++j)
      for (int i = 0; i < o.width; ++i)
        p.tiles[(top + static_cast<size_t>(j)) * sheetcolumns + x + static_cast<size_t>(i)] = {
            o.tiles[static_cast<size_t>(j * o.width + i)], 0};
    p.shapes.push_back({static_cast<int32_t>(top * sheetcolumns + x), o.width, o.height});
    x += static_cast<size_t>(o.width);
    shelf = std::max(shelf, static_cast<size_t>(o.height));
  }
  // Marked only once all the shapes are placed, when the sheet has its final size.
  p.obstacle.assign(p.tiles.size(), false);
  for (const tilesetdesc::obstacleat& s : p.shapes)
    for (int j = 0; j < s.height; ++j)
      for (int i = 0; i < s.width; ++i) p.obstacle[static_cast<size_t>(s.tile + j * sheetcolumns + i)] = true;
  return p;
}

// The obstacles: tiles of no terrain set that show anything, grouped into
// whole objects.
std::vector<tsxobstacle> findobstacles(const tsxdefinition& d, const tilecutter& cut, size_t terraintiles,
                                       const failure& fail, std::vector<std::string>& notes) {
  // Tiles of every terrain set are kept out, not just those of the chosen one: other terrain is no
  // obstacle. The ids index this list unchecked, so they have to be below tilecount.
  std::vector<bool> terrain(d.tilecount, false);
  for (const tsxwangset& w : d.wangsets)
    for (const tsxwangset::wangtile& t : w.tiles) terrain[t.tileid] = true;
  std::vector<edgeopacity> edges(d.tilecount);
  size_t count = terraintiles;
  for (uint32_t t = 0; t < d.tilecount; ++t) {
    if (terrain[t]) continue;
    // Counted before the tile is cut, so a huge tileset is refused early. A fully transparent tile
    // is taken off the count again below.
    if (static_cast<int64_t>(++count) > largestsheet)
      fail("тайлов больше, чем " + std::to_string(largestsheet) + " блоков листа");
    edges[t] = edgesof(cut(t));
    if (!edges[t].obstacle) --count;
  }
  std::vector<uint32_t> oversized;
  // Tiles of terrain kept their default entry in edges, where obstacle is false, so they neither
  // join a group nor become an obstacle.
  std::vector<tsxobstacle> out = wholeobstacles(edges, cut.columns, oversized);
  std::vector<uint32_t> single, whole;
  for (const tsxobstacle& o : out) (o.tiles.size() == 1 ? single : whole).push_back(o.tiles[0]);
  if (!single.empty()) notes.push_back("tiles without terrain, each an obstacle of one cell: " + tilelist(single, 24));
  for (const tsxobstacle& o : out)
    if (o.tiles.size() > 1)
      notes.push_back("tiles without terrain drawn across their edges make one obstacle of " +
                      std::to_string(o.width) + " x " + std::to_string(o.height) + " cells from tile " +
                      std::to_string(*std::min_element(o.tiles.begin(), o.tiles.end())));
  if (!oversized.empty())
    notes.push_back("tiles of objects larger than " + std::to_string(maxobstacleside) + " x " +
                    std::to_string(maxobstacleside) + " cells are obstacles of one cell each: " +
                    tilelist(oversized, 24));
  return out;
}

// The sheet's pixels: an obstacle's tile drawn over the first land tile
// where it is transparent, as it stands on land; a cell of an obstacle's
// rectangle that is not part of it that land tile alone.
std::vector<uint8_t> drawsheet(const sheetplan& p, const tilecutter& cut, uint32_t firstland, uint32_t firstwater) {
  const std::vector<uint8_t> land = cut(firstland), water = cut(firstwater);
  const size_t rows = (p.tiles.size() + sheetcolumns - 1) / sheetcolumns;
  std::vector<uint8_t> rgba(rows * sheetcolumns * tilebytes);
  // Runs over whole rows: the places past the last planned tile are filled with water too.
  for (size_t n = 0; n < rows * sheetcolumns; ++n) {
    std::vector<uint8_t> tile = water;
    if (n < p.tiles.size() && p.obstacle[n]) {
      tile = p.tiles[n].tile == nothere ? land : cut(p.tiles[n].tile);
      for (size_t i = 0; i < tile.size(); i += 4) {
        const unsigned a = tile[i + 3];
        // Mixes by alpha, the 127 rounding to the nearest. A tile value of 200 at alpha 128 over
        // land of 100 gives (25600 + 12700 + 127) / 255 = 150. An empty cell mixes land with land
        // and comes out unchanged.
        for (size_t c = 0; c < 3; ++c)
          tile[i + c] = static_cast<uint8_t>((tile[i + c] * a + land[i + c] * (255 - a) + 127) / 255);
        tile[i + 3] = 255;
      }
    } else if (n < p.tiles.size() && p.tiles[n].tile != nothere) {
      // Only terrain is turned; laysheet gives every obstacle cell turn 0.
      tile = turntile(cut(p.tiles[n].tile), p.tiles[n].turn);
    }
    // The block's upper left pixel: tile 23 is in column 3 of row 2, at (192, 128). Below,
    // sheetrowbytes serves as the number of pixels in a sheet row, and the 4 turns pixels into
    // bytes.
    const size_t ox = n % sheetcolumns * tileside, oy = n / sheetcolumns * tileside;
    for (size_t y = 0; y < tileside; ++y)
      std::copy_n(tile.begin() + static_cast<std::ptrdiff_t>(y * tileside * 4), tileside * 4,
                  rgba.begin() + static_cast<std::ptrdiff_t>(((oy + y) * sheetrowbytes + ox) * 4));
  }
  return rgba;
}

// Passability from the tile property where a tile has it.
void takepassability(const tsxdefinition& d, const sheetplan& p, const std::string& property, typeplan& plan,
                     const failure& fail) {
  // Tells whether any tile of the sheet has the property, so that a misspelt name is refused and
  // does not pass without effect.
  bool found = false;
  // Goes by sheet tile, so each repeat and each turned copy takes its source's value. Tiles
  // without the property keep what the plan already holds.
  for (size_t n = 0; n < p.tiles.size(); ++n) {
    const tsxtile* t = p.tiles[n].tile == nothere ? nullptr : d.tile(p.tiles[n].tile);
    if (!t) continue;
    for (const tsxproperty& prop : t->properties) {
      if (prop.name != property) continue;
      if (prop.type != "bool")
        fail("свойство «" + prop.name + "» тайла " + std::to_string(t->id) + " типа «" + prop.type +
             "», а нужно bool");
      // Any value but "true" counts as impassable.
      plan.passable[n] = prop.value == "true" ? 1 : 0;
      found = true;
    }
  }
  if (!found) fail("ни у одного тайла типа нет свойства «" + property + "»; назовите в --passable-property свойство bool");
}

// The sheet as make-type's description says it: water first, then land,
// the coasts after them.
tilesetdesc describe(const tsxtypeoptions& o, int32_t watercount, int32_t landcount,
                     const std::vector<tilesetdesc::obstacleat>& shapes) {
  tilesetdesc desc;
  // The optional is read without a test, so the name has to be one that converts to cp1251;
  // plantsxtype puts it through typenameproblem first.
  desc.name = *tocp1251(o.name);
  desc.stem = o.stem;
  desc.watercount = watercount;
  // The ranges follow one another without gaps: 3 water and 5 land tiles put land at 3 and the
  // coasts at 8. This has to match the order in which plantsxtype fills terrain.
  desc.landfirst = watercount;
  desc.landcount = landcount;
  desc.coastfirst = desc.landfirst + desc.landcount;
  desc.obstacles = shapes;
  return desc;
}

}  // namespace

tsxtype plantsxtype(const tsxdefinition& d, const rgbaimage& picture, const tsxtypeoptions& o) {
  // Puts the tileset's shown name to every complaint about it. It holds o by reference, so it may
  // not outlive this call.
  const failure fail = [&o](const std::string& what) { tiledfail(o.shown, what); };
  if (const std::string why = typenameproblem(o.name); !why.empty()) throw refusal("--name: " + why);
  if (const std::string why = typestemproblem(o.stem); !why.empty()) throw refusal("--files: " + why);
  const tilecutter cut = placetiles(d, picture, fail);
  const colourpair colours = choosecolours(d, o, fail);
  const sortedtiles sorted = sorttiles(d, colours, fail);
  tsxtype out;
  noteleftout(sorted, colours, out.notes);
  std::vector<std::optional<slot>> coast;
  std::string missingwords;
  const uint16_t missing = choosecoasts(d, sorted, coast, out.notes, missingwords);
  checkgaps(missing, missingwords, o, fail, out.notes);

  std::vector<slot> terrain = plainslots(d, sorted.bypattern[0], "water", out.notes);
  // Taken before land is appended, while the size is still that of the water alone.
  const auto watercount = static_cast<int32_t>(terrain.size());
  const std::vector<slot> land = plainslots(d, sorted.bypattern[allcorners], "land", out.notes);
  terrain.insert(terrain.end(), land.begin(), land.end());
  // A pattern without a tile still takes a place, filled with the first water tile; leaving it out
  // would shift every later coast to the wrong pattern.
  for (const std::optional<slot>& s : coast) terrain.push_back(s.value_or(slot{sorted.bypattern[0][0], 0}));
  if (static_cast<int64_t>(terrain.size()) > largestsheet)
    fail("тайлов больше, чем " + std::to_string(largestsheet) + " блоков листа");
  std::vector<tsxobstacle> obstacles = findobstacles(d, cut, terrain.size(), fail, out.notes);
  const sheetplan sheet = laysheet(std::move(terrain), obstacles);
  // Checked on the laid-out sheet, since the rectangles of larger obstacles add spare tiles that
  // the earlier counts did not include.
  checktypetiles(static_cast<int64_t>(sheet.tiles.size()), o.large);

  const tilesetdesc desc = describe(o, watercount, static_cast<int32_t>(land.size()), sheet.shapes);
  const std::vector<uint8_t> rgba = drawsheet(sheet, cut, sorted.bypattern[allcorners][0], sorted.bypattern[0][0]);
  // The height in pixels comes from the size of the picture: 30 blocks are 3 rows, or 192 pixels.
  out.plan = plantileset(desc, rgba, sheetrowbytes, static_cast<int>(rgba.size() / tilebytes / sheetcolumns * tileside));
  // Set after plantileset, whose result replaces the whole plan.
  out.plan.nocoast = missing;
  out.plan.comments = {desc.name + w1251(": сделано командой kvrand make-type из набора тайлов Tiled «") +
                       tocp1251lossy(o.shown) + w1251("».")};
  // Has to follow plantileset, which makes the plan it changes, and precede checkplan, so that the
  // check sees the final passability.
  if (o.passableproperty) takepassability(d, sheet, *o.passableproperty, out.plan, fail);
  checkplan(out.plan);
  return out;
}

}  // namespace kv
