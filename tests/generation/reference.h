// Plain forms of generation steps that the tests hold the running code
// against: each follows its step cell by cell over whole grids, where the
// running code works a row, a part or a window at a time.
//  - basetiles, shoretiles and shorefallback one after the other give what
//    tilepass gives in one pass;
//  - neighbourmask is the mask of one cell looked up on its own;
//  - drawshape, islandphase and lakephase draw every shape over the whole of
//    drawmap (as makestate prepares it), committing the rectangle a shape
//    wrote; the running phases draw each shape in a window of its own;
//  - drawline and floodfill over the whole of drawmap.
#pragma once

#include <cstdint>

#include "generation/genstate.h"
#include "generation/pipeline.h"

namespace reference {

using kv::genstate;
using kv::gridbox;

// The mask of cell (x, y) for the value c in classmap; 0 outside the grid.
uint8_t neighbourmask(const genstate& g, int32_t x, int32_t y, uint8_t c);

// Land cells draw their tile in grid order, then water cells.
void basetiles(genstate& g);
// Every shore rule in table order for every cell; the last that matches decides.
void shoretiles(genstate& g);
// Shore cells still at tile 0 draw a water tile, in grid order.
void shorefallback(genstate& g);

// drawline and floodfill of the running code over the whole of drawmap.
void drawline(genstate& g, int64_t x, int64_t y, int64_t tx, int64_t ty, uint8_t v,
              gridbox* box = nullptr);
void floodfill(genstate& g, int32_t x, int32_t y, uint8_t v, gridbox* box = nullptr);

// One shape: outline and fill in drawmap, then copied into classmap. box
// covers what drawmap may hold but 0; committing looks inside it only and
// empties it. Without box, the whole grid.
void drawshape(genstate& g, uint8_t v, int32_t s, int64_t n, gridbox& box);
void drawshape(genstate& g, uint8_t v, int32_t s, int32_t n);
// drawmap inside box into classmap where it holds v; then drawmap is 0 there.
void commitshape(genstate& g, uint8_t v, gridbox& box);

// The island and lake phases with every shape drawn over the whole of drawmap.
void islandphase(genstate& g, gridbox& box);
void lakephase(genstate& g, gridbox& box);

}  // namespace reference
