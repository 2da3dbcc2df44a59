// Which tiles a map type gives each kind of cell. The game draws a cell by
// its tile number alone, so a tile may serve several kinds (a rock drawn on
// coasts and as an obstacle): maps are whole either way. Only what reads a
// saved map back by its tiles (the Tiled export's cell classes and import)
// cannot tell such cells apart, and takes the first kind in the order below.
#pragma once

#include <cstdint>
#include <vector>

#include "catalogue/maptype.h"

namespace kv {

enum class tilekind : uint8_t { water, land, coast, obstacle };

// The bit of a kind in tileuses.
constexpr uint8_t kindbit(tilekind k) { return static_cast<uint8_t>(1u << static_cast<unsigned>(k)); }

// For every tile number 0 to 65535, the kinds of cell the generator can draw
// it at, as kindbit bits. The plain tiles are those the generator can draw
// (a count of 0 gives the first tile alone; a negative count, which draws
// from every 16-bit number, is not looked at); coast tiles those of the
// shore rules (0 is no tile: such a cell takes a water tile); obstacle tiles
// those of the obstacle shapes.
std::vector<uint8_t> tileuses(const mapsdbtyp& t);

// The first kind of uses in the order water, land, coast, obstacle; land for
// a tile nothing draws.
tilekind firstkind(uint8_t uses);

// Whether a tile serves more than one kind of cell.
inline bool sharedtile(uint8_t uses) { return (uses & (uses - 1)) != 0; }

struct tileoverlap {
  tilekind first = tilekind::water;   // the earlier kind in the order above
  tilekind second = tilekind::land;
  uint16_t tile = 0;                  // the lowest tile both use
  int shorerule = 0;                  // coast: the first shore rule giving the tile, from 1
  int obstacle = -1;                  // obstacle: the first obstacle holding the tile
};

// One entry for each pair of kinds that share a tile, in the order of the kinds.
std::vector<tileoverlap> overlappingtiles(const mapsdbtyp& t);

}  // namespace kv
