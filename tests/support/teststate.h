// Generation states for tests: the start-up settings, a map size, the map
// types and the shape settings a test needs, each added on top of the one
// before.
#pragma once

#include <cstdint>
#include <vector>

#include "catalogue/maptype.h"
#include "generation/genstate.h"

namespace kvtest {

// The start-up settings (setdefaults) and no map types.
kv::genstate teststate();

// The start-up settings for a width x height map of the given map types,
// type 0 chosen. The grids are left empty: a build sizes them.
kv::genstate teststate(int32_t width, int32_t height, std::vector<kv::mapsdbtyp> types);

// The settings of the island, lake and obstacle phases.
struct shapesettings {
  int32_t islands = 0, lakes = 0, islandsize = 0, lakesize = 0, objects = 0;
};
void setshapes(kv::genstate& g, const shapesettings& s);

}  // namespace kvtest
