// Tile assignment (base tiles, shore tiles and the shore fallback in one pass)
// and the colour pass that turns classes into minimap colours.

#include <algorithm>
#include <array>
#include <vector>

#include "generation/buildmap.h"
#include "generation/bytescan.h"
#include "generation/parts.h"
#include "generation/progress.h"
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

// Cells between two cancel points of the colour pass: a few milliseconds.
constexpr int64_t cancelcells = int64_t{1} << 20;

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

int64_t tilepass(genstate& g) {
  const mapsdbtyp& type = g.maptypes.at(g.maptype);
  const shorerules rules(type);
  // Land cells draw first, then water cells, then the shore cells the rules
  // left at tile 0, each in grid order. With the land and water cells of each
  // part counted, every part starts its land and water draws where they would
  // be reached, and the parts run side by side.
  struct part {
    rowpart rows;
    int64_t land = 0, water = 0;
    uint32_t landstate = 0, waterstate = 0;
    std::vector<int64_t> fallback;  // the few shore cells no rule covered
  };
  std::vector<part> parts;
  for (const rowpart& r : rowparts(g)) parts.push_back({r, 0, 0, 0, 0, {}});
  const int32_t width = g.mapwidth;
  eachpart(parts.size(), [&](size_t p) {
    const uint8_t* first = g.classmap.data() + int64_t{parts[p].rows.first} * width;
    const uint8_t* last = g.classmap.data() + int64_t{parts[p].rows.last} * width;
    parts[p].land = std::count(first, last, land);
    parts[p].water = std::count(first, last, water);
  });
  int64_t landbefore = 0, waterbefore = 0, allland = 0, allwater = 0;
  for (const part& pt : parts) {
    allland += pt.land;
    allwater += pt.water;
  }
  for (part& pt : parts) {
    pt.landstate = jumpahead(g.randseed, static_cast<uint64_t>(landbefore));
    pt.waterstate = jumpahead(g.randseed, static_cast<uint64_t>(allland + waterbefore));
    landbefore += pt.land;
    waterbefore += pt.water;
  }

  eachpart(parts.size(), [&](size_t p) {
    part& pt = parts[p];
    uint32_t landstate = pt.landstate, waterstate = pt.waterstate;
    for (int32_t y = pt.rows.first; y < pt.rows.last; ++y) {
      if ((y - pt.rows.first) % 256 == 0) {
        // The first part runs on the calling thread, which alone may tell
        // the sink; the parts are of a size, so its share is the stage's.
        if (p == 0)
          step(g.report, stage::tiles, y - pt.rows.first, pt.rows.last - pt.rows.first);
        else
          checkcancel(g.report);
      }
      const gridrow r = rowof(g, y);
      // A run of one class at a time: long runs of land or water draw in a
      // tight loop.
      for (int32_t x = 0; x < width;) {
        const uint8_t c = r.row[x];
        const auto end = static_cast<int32_t>(findotherbyte(r.row, x, width, c));
        uint16_t* tiles = r.tiles;
        if (c == land) {
          for (int32_t i = x; i < end; ++i) tiles[i] = tilefrom(landstate, type.landrange, type.landfirst);
        } else if (c == water) {
          for (int32_t i = x; i < end; ++i)
            tiles[i] = tilefrom(waterstate, type.waterrange, type.waterfirst);
        }
        if (rules.ruled(c))
          for (int32_t i = x; i < end; ++i) tiles[i] = rules.tile(r.up, r.row, r.down, i, width, tiles[i]);
        if (c == shore)
          for (int32_t i = x; i < end; ++i)
            if (tiles[i] == 0) pt.fallback.push_back(int64_t{y} * width + i);
        x = end;
      }
    }
  });

  uint32_t state = jumpahead(g.randseed, static_cast<uint64_t>(allland + allwater));
  int64_t fallbacks = 0;
  for (const part& pt : parts) {
    for (int64_t i : pt.fallback)
      g.tilemap[static_cast<size_t>(i)] = tilefrom(state, type.waterrange, type.waterfirst);
    fallbacks += static_cast<int64_t>(pt.fallback.size());
  }
  g.randseed = state;
  return fallbacks;
}

void colourpass(genstate& g) {
  const std::array<uint8_t, 8>& colours = g.maptypes.at(g.maptype).minicolors;
  const int64_t cells = cellcount(g);
  uint8_t* cls = g.classmap.data();
  // The four tests run one after the other on the value the test before left:
  // a colour that happens to be 2, 3 or 4 is tested, and drawn for, again.
  const bool chained = std::any_of(colours.begin(), colours.begin() + 2,
                                   [](uint8_t c) { return c >= land && c <= obstacle; }) ||
                       std::any_of(colours.begin() + 2, colours.begin() + 4,
                                   [](uint8_t c) { return c == shore || c == obstacle; }) ||
                       colours[4] == obstacle || colours[5] == obstacle;
  const std::vector<rowpart> parts = rowparts(g);
  if (chained || parts.size() < 2) {
    uint32_t state = g.randseed;
    for (int64_t i = 0; i < cells; ++i) {
      if (i % cancelcells == 0) step(g.report, stage::colours, i, cells);
      uint8_t c = cls[i];
      if (c == water) c = colours[randint(state, 2)];
      if (c == land) c = colours[2 + randint(state, 2)];
      if (c == shore) c = colours[4 + randint(state, 2)];
      if (c == obstacle) c = colours[6 + randint(state, 2)];
      cls[i] = c;
    }
    g.randseed = state;
    return;
  }
  // Otherwise every cell of a class draws once and no other cell draws: with
  // those cells of each part counted, the parts run side by side.
  const int32_t width = g.mapwidth;
  auto drawing = [](uint8_t c) { return static_cast<uint8_t>(c - water) < 4; };
  std::vector<int64_t> draws(parts.size());
  eachpart(parts.size(), [&](size_t p) {
    draws[p] = std::count_if(cls + int64_t{parts[p].first} * width,
                             cls + int64_t{parts[p].last} * width, drawing);
  });
  std::vector<uint32_t> start(parts.size());
  int64_t before = 0;
  for (size_t p = 0; p < parts.size(); ++p) {
    start[p] = jumpahead(g.randseed, static_cast<uint64_t>(before));
    before += draws[p];
  }
  eachpart(parts.size(), [&](size_t p) {
    uint32_t state = start[p];
    uint8_t* const begin = cls + int64_t{parts[p].first} * width;
    uint8_t* const last = cls + int64_t{parts[p].last} * width;
    uint8_t* c = begin;
    while (c < last) {
      // As in tilepass, the first part tells the sink for all of them.
      if (p == 0)
        step(g.report, stage::colours, c - begin, last - begin);
      else
        checkcancel(g.report);
      uint8_t* const stretch = last - c > cancelcells ? c + cancelcells : last;
      for (; c < stretch; ++c)
        if (drawing(*c)) *c = colours[2 * (*c - water) + randint(state, 2)];
    }
  });
  g.randseed = jumpahead(g.randseed, static_cast<uint64_t>(before));
}

}  // namespace kv
