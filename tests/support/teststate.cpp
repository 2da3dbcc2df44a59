/*
 * Builds generation states from the start-up defaults, then overwrites the fields a test chooses.
 */
#include "teststate.h"

#include <utility>

namespace kvtest {

kv::genstate teststate() {
  kv::genstate g;
  kv::setdefaults(g);
  return g;
}

// The types are taken by value and moved in, so a caller's own list is not changed.
kv::genstate teststate(int32_t width, int32_t height, std::vector<kv::mapsdbtyp> types) {
  kv::genstate g = teststate();
  g.mapwidth = width;
  g.mapheight = height;
  g.maptypes = std::move(types);
  g.maptype = 0;
  return g;
}

void setshapes(kv::genstate& g, const shapesettings& s) {
  g.islandcount = s.islands;
  g.lakecount = s.lakes;
  g.islandsize = s.islandsize;
  g.lakesize = s.lakesize;
  g.objectcount = s.objects;
}

}  // namespace kvtest
