// A small Tiled tileset for the tests of map types made from one: 32-pixel
// tiles, five to a row, with a margin of 2 and a spacing of 1, each drawn
// land or water by the quarter nearest each of its corners, with a grey mark
// in its middle that tells the tiles apart; and its document as Tiled writes
// it, with a corner Wang set "Coast" of the colours "Land" and "Water".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "authoring/pngimage.h"

namespace kvtest {

struct tsxtilespec {
  // The land corners (coastmodel.h's bits); -1 an obstacle, -2 fully
  // transparent, -3 a piece of an object drawn across its tile's edges (a
  // rock to every edge, transparent only at its corners), -4 a rock over
  // the whole tile, no pixel transparent.
  int corners;
  double probability = 1;
};

// Every corner pattern once (tile id = pattern), then an obstacle (tile 16).
std::vector<tsxtilespec> tsxallpatterns();

// The grey of tile id's mark.
int tsxmark(uint32_t id);

// The picture, transparent where no tile is drawn. An obstacle is a rock with a black rim in the middle of
// transparent pixels.
kv::rgbaimage tsxpicture(const std::vector<tsxtilespec>& tiles);

// The document, its picture "tiles.png", whole rows of tiles as Tiled counts
// them (the spare ones at the end fully transparent); extra goes into the tileset element
// before its tiles (a <transformations> element, say).
std::string tsxdocument(const std::vector<tsxtilespec>& tiles, const std::string& extra = "");

// The same tileset as Tiled writes it in JSON (.tsj).
std::string tsjdocument(const std::vector<tsxtilespec>& tiles);

}  // namespace kvtest
