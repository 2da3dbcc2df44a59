// A map type from a Tiled tileset whose corner (or mixed) Wang set, its
// terrain set, paints land and water in two of its colours: the tiles whose
// four corners are only those two colours are taken (others are left out),
// those of all-water and all-land corners become the plain water and land
// tiles (each repeated after its probability, tsxparts.h; probability 0
// never), the tile of each of the 14 coast patterns its coast tile (the most
// probable one of several; a pattern without one is a flip or turn of
// another where the tileset allows them), and the tiles no Wang set names
// obstacles, an object drawn across several tiles one obstacle of them. The
// sheet so laid out goes through make-type's own planning (tileset.h), so
// the type is written exactly as a painted one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "authoring/maketype.h"
#include "authoring/pngimage.h"
#include "output/tsxread.h"

namespace kv {

struct tsxtypeoptions {
  std::string shown;                            // the tileset file, for messages
  std::string land, water;                      // two wangcolors of one set: names, else numbers from 1
  std::string name, stem;                       // UTF-8, as make-type's name and files keys take them
  std::optional<std::string> passableproperty;  // a bool tile property
  bool allowgaps = false;                       // make the type even when coast patterns have no tile
  bool large = false;                           // make it even of more than largesttypetiles tiles
};

struct tsxtype {
  typeplan plan;
  std::vector<std::string> notes;  // what was chosen, left out or made, for the user
};

// The type of tileset d with its picture. Refuses (refusal naming the
// file and saying what to do) what cannot make a sound type: no corner or
// mixed set with both colours, an edge colour or an open corner on a tile of
// a corner set, no all-water or all-land tile, coast patterns without a tile
// (unless allowgaps), tiles beyond the picture, a property that no tile has
// or that is not bool.
tsxtype plantsxtype(const tsxdefinition& d, const rgbaimage& picture, const tsxtypeoptions& o);

}  // namespace kv
