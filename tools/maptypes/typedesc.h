// The readable description of a bundled map type: its colours, how its
// ground, water and coasts are textured, what its tile variants carry and
// what its obstacles are made of. bundledtypes.cpp holds the bundled types.
#pragma once

#include <array>
#include <vector>

#include "paint.h"

namespace kv {

// The colour ramps of every type, in palette order.
enum rampid : int {
  rampwater,   // deep water (dark end) to shallows (light end)
  rampfoam,    // surf, or the ice rim of a frozen coast
  rampbeach,   // the strip of coast between ground and water
  rampground,  // grass or snow
  rampleaf,    // tree crowns
  ramprock,    // stones and rocks
  rampsnow,    // snow lying on rocks and trees
  rampaccent,  // separate colours: flowers, berries
  rampcount
};

// Brightness of plain ground: base, broad patches (fbm), vertical blades
// (grass), horizontal drifts (snow) and fine grain.
struct groundstyle {
  double base, broad, blades, drifts, grain;
};

// Brightness of open water: base, broad swell, horizontal wave streaks, grain.
struct waterstyle {
  double base, broad, waves, grain;
};

// The cross-section of a coast, in pixels from the land: ground up to
// shoreline - beach, then beach to the shoreline, then a surf line of the
// given width, then shallows that darken into open water at shoreline +
// shallows. wobble shifts the lines by up to that many pixels with a noise
// that repeats per tile like every texture; rounding is the size of the
// bays' inner curve. pebbled beaches are made of stones, others of sand.
struct coaststyle {
  double shoreline, beach, foam, shallows, wobble, rounding;
  bool pebbled;
};

// What the variants of plain tiles carry beside the common texture. Every
// feature keeps clear of the tile's edges, so all variants share their edges.
enum featurekind {
  flowers,   // small clusters of coloured dots
  tufts,     // dark clumps of grass blades
  pebbles,   // small stones
  crests,    // short light wave crests
  glints,    // sparkles on the water
  floes,     // floating ice
  ripples,   // wind ripples in snow
  tracks,    // a line of small footprints
};

struct featuredesc {
  featurekind kind;
  int count;
};

using variantdesc = std::vector<featuredesc>;

// Things an obstacle is drawn from, at (x, y) with radius r in pixels of the
// obstacle's whole picture (width x 64 by height x 64).
enum itemkind {
  tree,  // a broad leafy crown
  bush,  // a small dark crown
  pine,  // a tiered conifer crown
  rock,  // a boulder
};

struct itemdesc {
  itemkind kind;
  int x, y, r;
};

struct obstacledesc {
  const char* what;
  int width, height;  // cells
  std::vector<itemdesc> items;
};

struct maptypedesc {
  const char* stem;      // file names stem.nfo, stem.pal, ... and the folder of the tile sheet
  const char* name;      // the name shown in the map-type list (UTF-8 here)
  const char* about;     // one line for the description file's comment
  std::array<rgb, 8> minimap;  // water, water, land, land, shore, shore, obstacle, obstacle
  std::vector<rampdesc> ramps; // indexed by rampid
  groundstyle ground;
  waterstyle water;
  coaststyle coast;
  std::vector<variantdesc> watervariants;
  std::vector<variantdesc> landvariants;
  std::vector<obstacledesc> obstacles;
  bool snowy;  // snow lies on the lit tops of rocks and trees
  unsigned salt;
};

const std::vector<maptypedesc>& bundledtypes();

}  // namespace kv
