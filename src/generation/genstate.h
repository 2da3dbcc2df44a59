// The state of the map generator: the settings the window edits, the
// catalogue of map types and the presets, the grids a map is built in and the
// last map made, as separate records that genstate holds together.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "catalogue/maptype.h"
#include "generation/genmap.h"
#include "generation/landplan.h"
#include "platform/folderindex.h"
#include "platform/text.h"

namespace kv {

class progress;

// Terrain classes of classmap while a map is built.
enum : uint8_t { water = 1, land = 2, shore = 3, obstacle = 4 };

// The format a map is saved in, and the packing of the native format.
enum class mapformat : uint8_t { native = 0, classic = 1 };  // "KorvaneA", "QorClassic"
enum class packing : uint8_t { compact = 0, full = 1, open = 2 };

// One parameter preset: eight signed 32-bit settings, the 32 bytes of a ".sav"
// file (the order is in generation/settings.h).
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

// The settings the window edits and a build reads: copied, they make the same
// map again from the same catalogue and seed. The numeric ones are described,
// one row each, in settings.h.
struct gensettings {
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
  mapformat outformat = mapformat::native;
  packing packmode = packing::compact;
  uint8_t maptype = 0;
  text mapsdir;
  text workdir;
  // Symmetry, land mask and sea border: set by kvrand's options and the
  // window's "Дополнительно…" dialog, not kept in presets.
  landplan plan;
  // Threads the long passes of a build may use; a map is the same for any
  // number. Map packs and searches, which build maps side by side, use 1.
  int32_t threads = 1;
  // The maps folder's entries, when a pack keeps them for its thousands of
  // new names; none otherwise, and each name is looked up on disk.
  std::shared_ptr<folderindex> mapsindex;
};

// The catalogue (list position k is maptypes[k]; as many as were loaded) and
// the presets: read at start-up, read again only when their files change.
struct gencatalogue {
  std::vector<mapsdbtyp> maptypes;
  std::vector<presettyp> presets;
};

// What a build works in: the random source and the grids, mapwidth x
// mapheight + 1 cells, cell (x, y) at y * mapwidth + x. Once built, classmap
// and tilemap move into the map. A build leaves drawmap empty: each shape is
// drawn in shapecanvas, a window just big enough for it, with the cells of
// classmap turning that drawing over a whole-map drawmap would turn.
struct gengrids {
  std::vector<uint8_t> classmap;
  std::vector<uint8_t> drawmap;
  std::vector<uint16_t> tilemap;
  std::vector<uint8_t> shapecanvas;
  // The corner offsets of island shapes (0) and lake shapes (1) by corner and
  // draw, as far as worked out (generation/shapes.cpp): every shape of a
  // phase has one size and corner count, so builds of many seeds work each
  // offset out once.
  struct cornercache {
    int32_t size = 0;
    int64_t corners = -1;
    std::vector<std::pair<float, float>> offsets;
  };
  std::array<cornercache, 2> shapecorners;
  uint32_t randseed = 0;
};

// The generator's state: the three records above, where long work reports,
// and the last map made. The window owns one; tests make their own; a
// command that only reads map types takes a gencatalogue, a build away from
// the window's state copies the settings and the catalogue, never the grids.
struct genstate : gensettings, gencatalogue, gengrids {
  // Where long work (generation, saves) reports its progress and hears a
  // cancel request (generation/progress.h); none by default.
  progress* report = nullptr;

  // The last map made; empty from the start of a generation until it is done.
  std::optional<genmap> map;
};

// The start-up values of the settings (settings.h), format native, packing
// compact, preset index 0, maps folder "maps\" and workspace "temp".
// seed and maptype are left as they are.
void setdefaults(gensettings& g);

// The number of map types loaded.
inline int maptypecount(const gencatalogue& c) { return static_cast<int>(c.maptypes.size()); }

}  // namespace kv
