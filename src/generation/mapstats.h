// What a map is like, in numbers: how much land, how many islands and lakes,
// how long the coast, how many obstacles and shore fallbacks. Measured on the
// terrain classes while the map is built (the colour pass replaces them).
//
// Definitions, for a map of width x height cells:
// - land: cells of class land or obstacle (obstacles stand on land); water:
//   every other cell (open water and shore).
// - islands: groups of land cells joined through any of their eight neighbours.
// - lakes: groups of water cells joined through their four side neighbours that
//   touch no edge of the map. Land joins diagonally, so water does not: a
//   water cell enclosed by diagonal land steps is cut off from the sea.
// - largest: the largest island's cells, in percent of all land (0 without land).
// - coast: shore cells, the water cells beside land that carry coast tiles.
// - fallbacks: shore cells no shore rule covered; they got a plain water tile.
// - obstacles: obstacles placed.
// - passable: cells whose tile the passability table marks passable, in
//   percent of all cells (-1 when the table was not read).
#pragma once

#include <cstdint>
#include <vector>

#include "generation/genstate.h"

namespace kv {

struct mapstats {
  int32_t width = 0, height = 0;
  int64_t land = 0, water = 0;
  int64_t islands = 0, lakes = 0;
  int64_t largestisland = 0;  // cells
  int64_t coast = -1, fallbacks = -1, obstacles = -1;  // -1: not measured
  double passable = -1;

  int64_t cells() const { return int64_t{width} * height; }
  double landshare() const;     // percent of the cells
  double watershare() const;
  double largestshare() const;  // percent of the land
};

// How far a build goes to measure: land statistics need only the shapes and
// the land rules; coast needs the shore marking; everything else the whole map
// but for the colour pass.
enum class statlevel : uint8_t { land, coast, full };

// Runs the phases of buildmap that level needs, in buildmap's order and with
// its draws, on grids prepared by preparegrids, and measures what they made.
// With statlevel::full the grids then need only colourpass to hold exactly
// the map buildmap makes. Throws as buildmap does.
mapstats buildmeasured(genstate& g, statlevel level);

// The phases that take a build from the level before stage to stage: for
// land (the first) the shapes and the land rules, for coast the shore marking
// (and stats->coast), for full the tiles and the obstacles (stats->fallbacks
// and obstacles), so that a search stops building a map that has already
// failed. Run in turn on grids prepared by preparegrids, they build what
// buildmeasured does.
void buildstage(genstate& g, statlevel stage, mapstats* stats);

// The land statistics (land, water, islands, lakes, largest) of a grid of
// terrain classes.
void measureland(mapstats& s, const std::vector<uint8_t>& classes, int32_t width, int32_t height);

// The same in steps of rising cost, for a search that stops measuring a map
// at the first condition it fails: land and water by counting cells; the
// islands and the largest; the lakes. Each step measures its own figures (and
// the size) whatever was measured before.
enum class landstep : uint8_t { count, islands, lakes };
void measurelandstep(mapstats& s, landstep step, const std::vector<uint8_t>& classes, int32_t width, int32_t height);

// Sets s.passable: the share of the map's s.width x s.height cells whose tile
// a passability table (a byte per tile number, non-zero passable; tiles
// beyond it are not) marks passable. tiles is the map's grid, or a grid still
// being built with its extra last cell, which is no cell of the map. An empty
// table leaves s.passable as it is (-1: not measured).
void measurepassable(mapstats& s, const std::vector<uint16_t>& tiles, const std::vector<uint8_t>& table);

}  // namespace kv
