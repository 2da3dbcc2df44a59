// Coast resolution: land rules that reshape coasts the tile set cannot draw,
// then the shore marking.

#include <array>

#include "generation/buildmap.h"
#include "generation/pipeline.h"

namespace kv {

uint8_t neighbourmask(const genstate& g, int32_t x, int32_t y, uint8_t c) {
  const int32_t width = g.mapwidth, height = g.mapheight;
  if (x < 0 || x >= width || y < 0 || y >= height) return 0;
  const uint8_t* row = g.classmap.data() + int64_t{y} * width;
  return rowmask(y > 0 ? row - width : nullptr, row, y + 1 < height ? row + width : nullptr, x,
                 width, c);
}

int32_t landrulepasses(genstate& g) {
  const mapsdbtyp& type = g.maptypes.at(g.maptype);
  // Every rule with a cell's mask is applied in table order, so the last of
  // them decides the value the cell ends with.
  std::array<int16_t, 256> outcome;
  outcome.fill(-1);
  const int32_t count = usablerules(type.landrulecount, ruletablesize);
  for (int32_t k = 0; k < count; ++k)
    outcome[type.landmask[k]] = static_cast<uint8_t>(type.landresult[k]);
  // A mask of 0 never matches: only cells with a land neighbour take part.
  outcome[0] = -1;
  bool anyrule = false;
  for (const int16_t o : outcome) anyrule = anyrule || o >= 0;

  const int32_t width = g.mapwidth, height = g.mapheight;
  int32_t passes = 0;
  bool again = anyrule;
  do {
    ++passes;
    if (!anyrule) break;  // a pass without rules changes nothing
    again = false;
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* row = g.classmap.data() + int64_t{y} * width;
      const uint8_t* up = y > 0 ? row - width : nullptr;
      const uint8_t* down = y + 1 < height ? row + width : nullptr;
      for (int32_t x = 0; x < width; ++x) {
        if (row[x] != water) continue;
        const uint8_t m = rowmask(up, row, down, x, width, land);
        if (outcome[m] < 0) continue;
        row[x] = static_cast<uint8_t>(outcome[m]);
        again = again || row[x] == land;
      }
    }
  } while (again);
  return passes;
}

void applylandrules(genstate& g) { landrulepasses(g); }

void markshore(genstate& g) {
  const int32_t width = g.mapwidth, height = g.mapheight;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = g.classmap.data() + int64_t{y} * width;
    const uint8_t* up = y > 0 ? row - width : nullptr;
    const uint8_t* down = y + 1 < height ? row + width : nullptr;
    for (int32_t x = 0; x < width; ++x)
      if (row[x] == water && rowmask(up, row, down, x, width, land) != 0) row[x] = shore;
  }
}

}  // namespace kv
