/*
 * Builds a map in plain whole-map steps, as a yardstick for comparing results cell by cell. A
 * shape is outlined and filled in drawmap, then committed to classmap, while a gridbox carries the
 * area touched from drawing to commit. The tile steps then turn classes into tilemap values. The
 * steps share randseed, so their order and the number of draws in each decide the result as much
 * as the cells they write.
 */
#include "reference.h"

#include <algorithm>
#include <utility>

#include "generation/random.h"

namespace reference {

using namespace kv;

namespace {

canvas wholedrawmap(genstate& g) { return {g.drawmap.data(), 0, 0, g.mapwidth, g.mapheight}; }

// Does no bounds check, so callers pass cells inside the map. The product is widened to 64 bits
// first so that it cannot overflow on large maps.
uint8_t& classat(genstate& g, int32_t x, int32_t y) {
  return g.classmap[static_cast<size_t>(int64_t{y} * g.mapwidth + x)];
}
uint16_t& tileat(genstate& g, int32_t x, int32_t y) {
  return g.tilemap[static_cast<size_t>(int64_t{y} * g.mapwidth + x)];
}

// (draw + first) modulo 65536.
uint16_t tilefrom(genstate& g, int32_t range, int32_t first) {
  // The sum is unsigned, so it wraps instead of overflowing: draw 3 with first 65534 gives tile 1.
  return static_cast<uint16_t>(static_cast<uint32_t>(randint(g, range)) + static_cast<uint32_t>(first));
}

}  // namespace

// Bits run row by row from the upper left (bit 0) to the lower right (bit 7), skipping the cell
// itself. Matches above and to the right give 2 + 16 = 18; neighbours off the map leave their bit
// clear.
uint8_t neighbourmask(const genstate& g, int32_t x, int32_t y, uint8_t c) {
  const int32_t w = g.mapwidth, h = g.mapheight;
  if (x < 0 || x >= w || y < 0 || y >= h) return 0;
  const int32_t around[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  uint8_t mask = 0;
  for (int bit = 0; bit < 8; ++bit) {
    const int32_t nx = x + around[bit][0], ny = y + around[bit][1];
    if (nx >= 0 && nx < w && ny >= 0 && ny < h &&
        g.classmap[static_cast<size_t>(int64_t{ny} * w + nx)] == c)
      mask = static_cast<uint8_t>(mask | 1 << bit);
  }
  return mask;
}

void basetiles(genstate& g) {
  const mapsdbtyp& t = g.maptypes.at(g.maptype);
  // All land cells draw before the first water cell does. One mixed pass would hand the same draws
  // to different cells.
  for (uint8_t wanted : {land, water})
    for (int32_t y = 0; y < g.mapheight; ++y)
      for (int32_t x = 0; x < g.mapwidth; ++x)
        if (classat(g, x, y) == wanted)
          tileat(g, x, y) = wanted == land ? tilefrom(g, t.landrange, t.landfirst)
                                           : tilefrom(g, t.waterrange, t.waterfirst);
}

void shoretiles(genstate& g) {
  const mapsdbtyp& t = g.maptypes.at(g.maptype);
  const int32_t count = usablerules(t.shorerulecount, ruletablesize);
  for (int32_t y = 0; y < g.mapheight; ++y)
    for (int32_t x = 0; x < g.mapwidth; ++x)
      for (int32_t k = 0; k < count; ++k)
        if (classat(g, x, y) == t.shoreclass[k] &&
            neighbourmask(g, x, y, t.shorenear[k]) == t.shoremask[k])
          tileat(g, x, y) = t.shoretile[k];
}

// Must follow shoretiles, since tile 0 is what marks a shore cell as still without a tile. Each
// such cell costs one draw.
void shorefallback(genstate& g) {
  const mapsdbtyp& t = g.maptypes.at(g.maptype);
  for (int32_t y = 0; y < g.mapheight; ++y)
    for (int32_t x = 0; x < g.mapwidth; ++x)
      if (classat(g, x, y) == shore && tileat(g, x, y) == 0)
        tileat(g, x, y) = tilefrom(g, t.waterrange, t.waterfirst);
}

void drawline(genstate& g, int64_t x, int64_t y, int64_t tx, int64_t ty, uint8_t v, gridbox* box) {
  kv::drawline(wholedrawmap(g), x, y, tx, ty, v, box);
}

void floodfill(genstate& g, int32_t x, int32_t y, uint8_t v, gridbox* box) {
  kv::floodfill(wholedrawmap(g), x, y, v, box);
}

void drawshape(genstate& g, uint8_t v, int32_t s, int64_t n, gridbox& box) {
  const int32_t cx = randint(g, g.mapwidth);
  const int32_t cy = randint(g, g.mapheight);
  // A negative n draws no outline, yet the centre's two draws, the fill and the commit still
  // happen.
  if (n >= 0) {
    std::pair<int64_t, int64_t> before{};
    eachcorner(g.randseed, cx, cy, s, n, [&](int64_t i, std::pair<int64_t, int64_t> at) {
      // The first corner has no predecessor, so its line starts and ends on itself.
      if (i == 0) before = at;
      reference::drawline(g, at.first, at.second, before.first, before.second, v, &box);
      before = at;
    });
  }
  reference::floodfill(g, cx, cy, v, &box);
  reference::commitshape(g, v, box);
}

void drawshape(genstate& g, uint8_t v, int32_t s, int32_t n) {
  // With the whole map as box, the commit visits every cell.
  gridbox box = gridbox::whole(g);
  reference::drawshape(g, v, s, int64_t{n}, box);
}

// The box must cover all cells drawn since the last commit: drawmap is cleared only inside it, and
// leftovers would leak into the next shape.
void commitshape(genstate& g, uint8_t v, gridbox& box) {
  box.x0 = std::max(box.x0, 0);
  box.y0 = std::max(box.y0, 0);
  box.x1 = std::min(box.x1, g.mapwidth - 1);
  box.y1 = std::min(box.y1, g.mapheight - 1);
  for (int32_t y = box.y0; y <= box.y1; ++y)
    for (int32_t x = box.x0; x <= box.x1; ++x) {
      uint8_t& draw = g.drawmap[static_cast<size_t>(int64_t{y} * g.mapwidth + x)];
      if (draw == v) classat(g, x, y) = v;
      draw = 0;
    }
  // Reset so that the next shape starts with a box of its own.
  box = gridbox{};
}

void islandphase(genstate& g, gridbox& box) {
  // The bound is inclusive: a count of 0 gives one island and -1 none. The 64-bit counter lets the
  // loop end even at the largest count.
  for (int64_t i = 0; i <= int64_t{g.islandcount}; ++i)
    reference::drawshape(g, land, g.islandsize, int64_t{g.islandsize}, box);
}

void lakephase(genstate& g, gridbox& box) {
  // Lakes pass 4 more than their size as n, so size 12 gives 16; widening first keeps the sum from
  // overflowing.
  for (int64_t i = 0; i <= int64_t{g.lakecount}; ++i)
    reference::drawshape(g, water, g.lakesize, int64_t{g.lakesize} + 4, box);
}

}  // namespace reference
