// Tile assignment (base tiles, shore tiles, the shore fallback) and the colour
// pass that turns classes into minimap colours.

#include <array>
#include <vector>

#include "generation/buildmap.h"
#include "generation/pipeline.h"
#include "generation/progress.h"
#include "generation/random.h"

namespace kv {
namespace {

// (draw + first) modulo 65536, without signed overflow.
uint16_t tilefrom(uint32_t& state, int32_t range, int32_t first) {
  return static_cast<uint16_t>(static_cast<uint32_t>(randint(state, range)) +
                               static_cast<uint32_t>(first));
}

int64_t cellcount(const genstate& g) { return int64_t{g.mapwidth} * g.mapheight; }

// One draw and one tile from the range for every cell wants(class, tile)
// picks, in grid order. The state stays in a local for the whole pass.
template <typename Wants>
void randomtiles(genstate& g, int32_t range, int32_t first, Wants wants) {
  const int64_t cells = cellcount(g);
  const uint8_t* cls = g.classmap.data();
  uint16_t* tiles = g.tilemap.data();
  uint32_t state = g.randseed;
  for (int64_t i = 0; i < cells; ++i)
    if (wants(cls[i], tiles[i])) tiles[i] = tilefrom(state, range, first);
  g.randseed = state;
}

}  // namespace

void basetiles(genstate& g) {
  const mapsdbtyp& type = g.maptypes.at(g.maptype);
  randomtiles(g, type.landrange, type.landfirst, [](uint8_t c, uint16_t) { return c == land; });
  randomtiles(g, type.waterrange, type.waterfirst, [](uint8_t c, uint16_t) { return c == water; });
}

void shoretiles(genstate& g) {
  const mapsdbtyp& type = g.maptypes.at(g.maptype);
  // The rules grouped by the class they apply to and the value they look for
  // around the cell: for each neighbour mask, the last rule in table order
  // that has it. A cell then takes one mask per value its class's rules look
  // for, and the latest matching rule over those values decides its tile.
  struct nearrules {
    uint8_t near;
    std::array<int16_t, 256> lastrule;
  };
  std::array<std::vector<nearrules>, 256> byclass;
  const int32_t count = usablerules(type.shorerulecount, ruletablesize);
  for (int32_t k = 0; k < count; ++k) {
    std::vector<nearrules>& list = byclass[type.shoreclass[k]];
    nearrules* entry = nullptr;
    for (nearrules& e : list)
      if (e.near == type.shorenear[k]) entry = &e;
    if (!entry) {
      list.push_back({type.shorenear[k], {}});
      entry = &list.back();
      entry->lastrule.fill(-1);
    }
    entry->lastrule[type.shoremask[k]] = static_cast<int16_t>(k);
  }

  const int32_t width = g.mapwidth, height = g.mapheight;
  for (int32_t y = 0; y < height; ++y) {
    if (y % 256 == 0) step(g.report, stage::tiles, y, height);
    const uint8_t* row = g.classmap.data() + int64_t{y} * width;
    const uint8_t* up = y > 0 ? row - width : nullptr;
    const uint8_t* down = y + 1 < height ? row + width : nullptr;
    uint16_t* tiles = g.tilemap.data() + int64_t{y} * width;
    for (int32_t x = 0; x < width; ++x) {
      const std::vector<nearrules>& list = byclass[row[x]];
      if (list.empty()) continue;
      int16_t best = -1;
      for (const nearrules& e : list)
        best = std::max(best, e.lastrule[rowmask(up, row, down, x, width, e.near)]);
      if (best >= 0) tiles[x] = type.shoretile[best];
    }
  }
}

void shorefallback(genstate& g) {
  const mapsdbtyp& type = g.maptypes.at(g.maptype);
  randomtiles(g, type.waterrange, type.waterfirst,
              [](uint8_t c, uint16_t tile) { return c == shore && tile == 0; });
}

void colourpass(genstate& g) {
  const std::array<uint8_t, 8>& colours = g.maptypes.at(g.maptype).minicolors;
  const int64_t cells = cellcount(g);
  uint8_t* cls = g.classmap.data();
  // The four tests run one after the other on the value the test before left:
  // a colour that happens to be 2, 3 or 4 is tested, and drawn for, again.
  uint32_t state = g.randseed;
  for (int64_t i = 0; i < cells; ++i) {
    uint8_t c = cls[i];
    if (c == water) c = colours[randint(state, 2)];
    if (c == land) c = colours[2 + randint(state, 2)];
    if (c == shore) c = colours[4 + randint(state, 2)];
    if (c == obstacle) c = colours[6 + randint(state, 2)];
    cls[i] = c;
  }
  g.randseed = state;
}

}  // namespace kv
