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
// - edgeland: land cells on the edge of the map (each counted once).
// - smallest: the smallest island's cells (0 without land).
// - bigislands: islands of at least statparams::big cells.
// - partshares: the land of each part of the map in percent of its cells;
//   parts: the largest share minus the smallest (0 for one part). The parts
//   are statparams::parts equal strips of columns side by side; when it is 0,
//   those the map's symmetry copies onto each other (halves, or quarters for
//   mirror-xy and rotate90, with a middle row or column of an odd side left
//   out) and 2 strips on a map without symmetry.
// - reachable: the largest group of land cells free of obstacles joined
//   through any of their eight neighbours, in percent of all land free of
//   obstacles: how much of the land a unit walking from the best place
//   reaches (0 without such land, -1 when not measured).
#pragma once

#include <cstdint>
#include <vector>

#include "generation/genstate.h"

namespace kv {

// What the figures that take a parameter are measured with.
struct statparams {
  int64_t big = 100;   // bigislands: islands of at least this many cells
  int32_t parts = 0;   // strips of columns; 0: the parts of the symmetry
  bool reachable = true;  // measure reachable (an extra pass over the grid)
};

struct mapstats {
  int32_t width = 0, height = 0;
  int64_t land = 0, water = 0;
  int64_t islands = 0, lakes = 0;
  int64_t largestisland = 0;  // cells
  int64_t edgeland = 0, smallestisland = 0, bigislands = 0;
  std::vector<double> partshares;  // percent of each part's cells
  double reachable = -1;
  int64_t coast = -1, fallbacks = -1, obstacles = -1;  // -1: not measured
  double passable = -1;

  int64_t cells() const { return int64_t{width} * height; }
  double landshare() const;     // percent of the cells
  double watershare() const;
  double largestshare() const;  // percent of the land
  double partspread() const;    // largest part share minus smallest
};

// How far a build goes to measure: land statistics need only the shapes and
// the land rules; coast needs the shore marking; everything else the whole map
// but for the colour pass.
enum class statlevel : uint8_t { land, coast, full };

// Runs the phases of buildmap that level needs, in buildmap's order and with
// its draws, on grids prepared by preparegrids, and measures what they made.
// With statlevel::full the grids then need only colourpass to hold exactly
// the map buildmap makes. Throws as buildmap does.
// Reachable is measured with statlevel::full when params ask for it.
mapstats buildmeasured(genstate& g, statlevel level, const statparams& params = {});

// The phases that take a build from the level before stage to stage: for
// land (the first) the shapes and the land rules, for coast the shore marking
// (and stats->coast), for full the tiles and the obstacles (stats->fallbacks
// and obstacles), so that a search stops building a map that has already
// failed. Run in turn on grids prepared by preparegrids, they build what
// buildmeasured does.
void buildstage(genstate& g, statlevel stage, mapstats* stats);

// The land statistics (land, water, islands, lakes, largest, edgeland,
// smallest, bigislands, parts) of a grid of terrain classes; sym decides the
// parts when params.parts is 0.
void measureland(mapstats& s, const std::vector<uint8_t>& classes, int32_t width, int32_t height,
                 const statparams& params = {}, symmetry sym = symmetry::none);

// Sets s.reachable from a grid of terrain classes with the obstacles placed.
void measurereachable(mapstats& s, const std::vector<uint8_t>& classes, int32_t width, int32_t height);

// The same in steps of rising cost, for a search that stops measuring a map
// at the first condition it fails: land and water by counting cells; edgeland
// and the parts by a pass over the cells; the islands, the largest, smallest
// and big ones; the lakes. Each step measures its own figures (and the size)
// whatever was measured before.
enum class landstep : uint8_t { count, layout, islands, lakes };
void measurelandstep(mapstats& s, landstep step, const std::vector<uint8_t>& classes, int32_t width,
                     int32_t height, const statparams& params = {}, symmetry sym = symmetry::none);

// Sets s.passable: the share of the map's s.width x s.height cells whose tile
// a passability table (a byte per tile number, non-zero passable; tiles
// beyond it are not) marks passable. tiles is the map's grid, or a grid still
// being built with its extra last cell, which is no cell of the map. An empty
// table leaves s.passable as it is (-1: not measured).
void measurepassable(mapstats& s, const std::vector<uint16_t>& tiles, const std::vector<uint8_t>& table);

}  // namespace kv
