// Tile assignment (base tiles, shore tiles, the shore fallback) and the colour
// pass that turns classes into minimap colours.

#include <algorithm>
#include <array>
#include <vector>

#include "generation/buildmap.h"
#include "generation/pipeline.h"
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

namespace {

// The shore rules grouped by the class they apply to and the value they look
// for around the cell: for each neighbour mask, the last rule in table order
// that has it. A cell then takes one mask per value its class's rules look
// for, and the latest matching rule over those values decides its tile.
class shorerules {
 public:
  explicit shorerules(const mapsdbtyp& type) : type_(type) {
    const int32_t count = usablerules(type.shorerulecount, ruletablesize);
    for (int32_t k = 0; k < count; ++k) {
      std::vector<nearrules>& list = byclass_[type.shoreclass[k]];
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
    for (size_t c = 0; c < byclass_.size(); ++c) ruled_[c] = !byclass_[c].empty();
  }

  // Whether any rule applies to cells of class c.
  bool ruled(uint8_t c) const { return ruled_[c]; }

  // The tile the rules give cell x of row, or tile as it is when none matches.
  uint16_t tile(const uint8_t* up, const uint8_t* row, const uint8_t* down, int32_t x,
                int32_t width, uint16_t tile) const {
    int16_t best = -1;
    for (const nearrules& e : byclass_[row[x]])
      best = std::max(best, e.lastrule[rowmask(up, row, down, x, width, e.near)]);
    return best >= 0 ? type_.shoretile[best] : tile;
  }

 private:
  struct nearrules {
    uint8_t near;
    std::array<int16_t, 256> lastrule;
  };
  const mapsdbtyp& type_;
  std::array<std::vector<nearrules>, 256> byclass_;
  std::array<bool, 256> ruled_{};
};

// The rows of a grid with the rows around them.
struct gridrow {
  const uint8_t* up;
  const uint8_t* row;
  const uint8_t* down;
  uint16_t* tiles;
};

gridrow rowof(genstate& g, int32_t y) {
  const int32_t width = g.mapwidth, height = g.mapheight;
  const uint8_t* row = g.classmap.data() + int64_t{y} * width;
  return {y > 0 ? row - width : nullptr, row, y + 1 < height ? row + width : nullptr,
          g.tilemap.data() + int64_t{y} * width};
}

}  // namespace

void shoretiles(genstate& g) {
  const shorerules rules(g.maptypes.at(g.maptype));
  for (int32_t y = 0; y < g.mapheight; ++y) {
    const gridrow r = rowof(g, y);
    for (int32_t x = 0; x < g.mapwidth; ++x)
      if (rules.ruled(r.row[x])) r.tiles[x] = rules.tile(r.up, r.row, r.down, x, g.mapwidth, r.tiles[x]);
  }
}

int64_t tilepass(genstate& g) {
  const mapsdbtyp& type = g.maptypes.at(g.maptype);
  const shorerules rules(type);
  // Land cells draw first, then water cells, then shore cells the rules left
  // at tile 0, each in grid order: with the land and water cells counted, the
  // water draws start that many draws on and one pass gives every tile.
  const int64_t cells = cellcount(g);
  const uint8_t* cls = g.classmap.data();
  const int64_t landcells = std::count(cls, cls + cells, land);
  const int64_t watercells = std::count(cls, cls + cells, water);
  uint32_t landstate = g.randseed;
  uint32_t waterstate = jumpahead(g.randseed, static_cast<uint64_t>(landcells));
  // The shore cells no rule covered are few: kept aside, they draw last.
  std::vector<int64_t> fallback;
  const int32_t width = g.mapwidth;
  for (int32_t y = 0; y < g.mapheight; ++y) {
    const gridrow r = rowof(g, y);
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t c = r.row[x];
      uint16_t tile = r.tiles[x];
      if (c == land) tile = tilefrom(landstate, type.landrange, type.landfirst);
      else if (c == water) tile = tilefrom(waterstate, type.waterrange, type.waterfirst);
      if (rules.ruled(c)) tile = rules.tile(r.up, r.row, r.down, x, width, tile);
      if (c == shore && tile == 0) fallback.push_back(int64_t{y} * width + x);
      r.tiles[x] = tile;
    }
  }
  uint32_t state = jumpahead(g.randseed, static_cast<uint64_t>(landcells + watercells));
  for (int64_t i : fallback) g.tilemap[static_cast<size_t>(i)] = tilefrom(state, type.waterrange, type.waterfirst);
  g.randseed = state;
  return static_cast<int64_t>(fallback.size());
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
