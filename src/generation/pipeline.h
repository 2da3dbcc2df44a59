// Pieces of the generation pipeline shared by its files (and by the tests that
// check them one at a time). Not part of the interface the commands use.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "generation/genstate.h"
#include "generation/mapstats.h"
#include "generation/random.h"

namespace kv {

// A rectangle of the map, inclusive: where drawline and floodfill wrote, or for
// the shape phases where a whole-map drawing surface could hold anything but 0.
struct gridbox {
  int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;

  static gridbox whole(const genstate& g) { return {0, 0, g.mapwidth - 1, g.mapheight - 1}; }
  bool empty() const { return x0 > x1 || y0 > y1; }
  void add(int32_t left, int32_t right, int32_t top, int32_t bottom) {
    if (empty()) {
      *this = {left, top, right, bottom};
      return;
    }
    x0 = std::min(x0, left);
    x1 = std::max(x1, right);
    y0 = std::min(y0, top);
    y1 = std::max(y1, bottom);
  }
};

// A window of the map that shapes are drawn in: the cells (x, y) with
// left <= x < left + width and top <= y < top + height, cell (x, y) at
// (y - top) * width + (x - left).
struct canvas {
  uint8_t* cells = nullptr;
  int32_t left = 0, top = 0, width = 0, height = 0;

  uint8_t* row(int32_t y) { return cells + int64_t{y - top} * width - left; }
};

// The offset from the centre of corner i of a shape of size s with n corners
// whose draw was k, in single precision. Throws fperror when n is 0.
std::pair<float, float> shapecorner(int64_t i, int32_t k, int32_t s, int64_t n);

// The corners of a shape centred on (cx, cy), one draw from state each, in
// order: corner(i, at) for i = 0 ... n, corner n closing the outline at corner
// 0; offset(i, k) is the offset of corner i for the draw k.
template <typename Offset, typename Corner>
void eachcorner(uint32_t& state, int32_t cx, int32_t cy, int64_t n, Offset offset, Corner corner) {
  std::pair<int64_t, int64_t> first{};
  for (int64_t i = 0; i <= n; ++i) {
    const int32_t k = randint(state, 10);
    const std::pair<float, float> c = offset(i, k);
    std::pair<int64_t, int64_t> at{cx + static_cast<int64_t>(c.first),
                                   cy + static_cast<int64_t>(c.second)};
    if (i == 0) first = at;
    if (i == n) at = first;
    corner(i, at);
  }
}

// The same with shapecorner's offsets of a shape of size s.
template <typename Corner>
void eachcorner(uint32_t& state, int32_t cx, int32_t cy, int32_t s, int64_t n, Corner corner) {
  eachcorner(state, cx, cy, n, [&](int64_t i, int32_t k) { return shapecorner(i, k, s, n); }, corner);
}

// One shape of size s with n corners and the value v, drawn in a window of the
// map just big enough for it and copied into classmap. box is the whole map
// before the first shape of a build and empty after it: the first shape starts
// from a drawing surface of 1s in every cell, as the fill of a lone water
// shape then shows. Coordinates are 64-bit: corners of very large shapes lie
// far outside the grid.
void drawshape(genstate& g, uint8_t v, int32_t s, int64_t n, gridbox& box);
// drawline and floodfill write inside the canvas only; coordinates are the
// map's, and so is box, which grows by what they write (nullptr: not kept).
void drawline(canvas c, int64_t x, int64_t y, int64_t tx, int64_t ty, uint8_t v, gridbox* box);
void floodfill(canvas c, int32_t x, int32_t y, uint8_t v, gridbox* box);

// The island and lake phases. box as drawshape takes it.
void islandphase(genstate& g, gridbox& box);
void lakephase(genstate& g, gridbox& box);

// A rectangle of cells: columns x ... x + w - 1, rows y ... y + h - 1.
struct cellrect {
  int64_t x = 0, y = 0, w = 0, h = 0;
  bool operator==(const cellrect&) const = default;
};

// The steps of the land plan (generation/landplan.h).
// classmap := land where the mask is light, water elsewhere.
void drawmask(genstate& g);
// Every cell takes the value of the first cell of its orbit.
void copyorbits(genstate& g);
// For the orbits of the cells listed (indices into classmap), with every
// other orbit's cells equal: the first cell of an orbit that is still water
// takes the value of the first cell of the orbit that is not, then every
// cell of the orbit takes the first cell's value. Returns whether that copy
// changed a cell; with joined, every cell that changed (the first cells too)
// is appended there.
bool joinorbits(genstate& g, const std::vector<int64_t>& cells, std::vector<int64_t>* joined = nullptr);
// The cells within plan.margin of an edge := v.
void fillmargin(genstate& g, uint8_t v);
// The rectangle and its distinct images under the symmetry, r first; a
// quarter turn swaps width and height. Returns how many.
int32_t symmetricimages(symmetry s, int32_t mapwidth, int32_t mapheight, const cellrect& r,
                        std::array<cellrect, 4>& out);

// Refuses (refusal) a run whose grids are not sized for the settings or whose
// map type is not loaded: the phases index both without further checks.
void checkready(const genstate& g);

// The phases of buildmap before the colour pass, as far as level needs them,
// counting coast, fallbacks and obstacles into stats when it is given.
void buildphases(genstate& g, statlevel level, mapstats* stats);

// basetiles, shoretiles and shorefallback in one pass over the grid, with the
// same tiles and draws. Returns how many shore cells the fallback drew for.
int64_t tilepass(genstate& g);

// applylandrules, returning how many passes it made; with changed, the index
// of every cell it changed is appended there. With around, the rules are
// applied again after the cells listed there changed, every other water cell
// having been looked at since its neighbours last changed: only the cells
// about them are looked at, with the outcome of a whole pass.
int32_t landrulepasses(genstate& g, std::vector<int64_t>* changed = nullptr,
                       const std::vector<int64_t>* around = nullptr);

// The neighbour mask of cell x of row for the value c, given the rows above
// and below (nullptr outside the grid) and the row width w.
inline uint8_t rowmask(const uint8_t* up, const uint8_t* row, const uint8_t* down, int32_t x,
                       int32_t w, uint8_t c) {
  const bool left = x > 0;
  const bool right = x + 1 < w;
  unsigned m = 0;
  if (up) {
    if (left && up[x - 1] == c) m |= 1;
    if (up[x] == c) m |= 2;
    if (right && up[x + 1] == c) m |= 4;
  }
  if (left && row[x - 1] == c) m |= 8;
  if (right && row[x + 1] == c) m |= 16;
  if (down) {
    if (left && down[x - 1] == c) m |= 32;
    if (down[x] == c) m |= 64;
    if (right && down[x + 1] == c) m |= 128;
  }
  return static_cast<uint8_t>(m);
}

// The rule count of a table as far as it can be used: never past its capacity.
inline int32_t usablerules(int32_t count, int32_t capacity) {
  return std::clamp(count, 0, capacity);
}

}  // namespace kv
