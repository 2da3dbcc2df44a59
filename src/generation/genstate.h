// The one state of the map generator: the settings the window edits, the
// catalogue of map types, the presets and the grids a map is built in.
// The window owns one; tests make their own.
#pragma once

#include <cstdint>
#include <vector>

#include "catalogue/maptype.h"
#include "platform/text.h"

namespace kv {

// Terrain classes of classmap while a map is built.
enum : uint8_t { water = 1, land = 2, shore = 3, obstacle = 4 };

// One parameter preset: eight signed 32-bit settings, the 32 bytes of a ".sav" file.
struct presettyp {
  int32_t width = 0;
  int32_t height = 0;
  int32_t islandcount = 0;
  int32_t lakecount = 0;
  int32_t islandsize = 0;
  int32_t lakesize = 0;
  int32_t objectcount = 0;
  int32_t seed = 0;
};

struct genstate {
  // Settings.
  text mapname;
  int32_t mapwidth = 0;
  int32_t mapheight = 0;
  int32_t islandcount = 0;
  int32_t lakecount = 0;
  int32_t islandsize = 0;
  int32_t lakesize = 0;
  int32_t objectcount = 0;
  int32_t seed = 0;
  int32_t presetindex = 0;
  uint8_t outformat = 0;  // 0 native ("KorvaneA"), 1 classic ("QorClassic")
  uint8_t packmode = 0;   // 0 compact, 1 full, 2 open
  uint8_t maptype = 0;
  uint8_t maptypecount = 0;
  text mapsdir;
  text workdir;

  // Catalogue and presets.
  std::vector<mapsdbtyp> maptypes;
  std::vector<text> maptypenames;  // the map-type list: position k names type k
  std::vector<presettyp> presets;

  // Grids: mapwidth x mapheight + 1 cells, cell (x, y) at y * mapwidth + x.
  std::vector<uint8_t> classmap;
  std::vector<uint8_t> drawmap;
  std::vector<uint16_t> tilemap;
  uint32_t randseed = 0;

  // What the grids were made with, so that a save writes the map as generated.
  bool generated = false;
  int32_t gridwidth = 0;
  int32_t gridheight = 0;
  uint8_t gridmaptype = 0;
};

// The start-up values: name "Random", 112 x 112, 24 islands, 12 lakes, island
// size 10, lake size 4, 100 obstacle attempts, native format, compact packing,
// maps folder "maps\" and workspace "temp". seed and maptype are left as they are.
void setdefaults(genstate& g);

}  // namespace kv
