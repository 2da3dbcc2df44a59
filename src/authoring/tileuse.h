// Which tiles a map type gives each kind of cell. A saved map is read back
// by its tile numbers alone, so water, land, coast and obstacle cells need
// tiles of their own: a tile two kinds share reads as either.
#pragma once

#include <cstdint>
#include <vector>

#include "catalogue/maptype.h"

namespace kv {

enum class tilekind : uint8_t { water, land, coast, obstacle };

struct tileoverlap {
  tilekind first = tilekind::water;   // the earlier kind in the order above
  tilekind second = tilekind::land;
  uint16_t tile = 0;                  // the lowest tile both use
  int shorerule = 0;                  // coast: the first shore rule giving the tile, from 1
  int obstacle = -1;                  // obstacle: the first obstacle holding the tile
};

// One entry for each pair of kinds that share a tile, in the order of the
// kinds. The plain tiles are those the generator can draw (a count of 0
// gives the first tile alone; a negative count is not looked at); coast
// tiles those of the shore rules (0, no tile, left out).
std::vector<tileoverlap> overlappingtiles(const mapsdbtyp& t);

}  // namespace kv
