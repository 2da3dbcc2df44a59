// The corner coast model shared by the land rules, the shore rules and the
// coast tiles of every map type made by make-type (the bundled ones too), so
// that the three can never disagree.
//
// A coast is drawn from the corners of a cell: a corner is land when any of
// the cells that meet there is land. A water cell touching land therefore
// shows land at one, two or three of its corners, and its coast tile is drawn
// from those corners alone. Two cells that share an edge see the same two
// corners on it, so their tiles meet without a seam, and a corner that no
// land touches is open water, as the plain water tiles are.
// A water cell with land at all four corners (land on two opposite sides, or
// around it on the diagonals) has no coast tile: the land rules turn it into
// land, and repeat until no such cell is left.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kv {

// The corners of a cell as bits of a corner pattern.
enum : int { cornerupleft = 1, cornerupright = 2, cornerdownleft = 4, cornerdownright = 8 };
constexpr int allcorners = 15;

// Neighbour mask bits: 1 up-left, 2 up, 4 up-right, 8 left, 16 right,
// 32 down-left, 64 down, 128 down-right.
// The neighbours that meet the cell at each corner, in corner bit order.
constexpr std::array<int, 4> cornerneighbours = {
    1 | 2 | 8,      // up-left corner: up-left, up, left
    2 | 4 | 16,     // up-right corner: up, up-right, right
    8 | 32 | 64,    // down-left corner: left, down-left, down
    16 | 64 | 128,  // down-right corner: right, down, down-right
};

// The corner pattern of a water cell whose land neighbours form mask.
int cornerpattern(int mask);

// What one corner pattern becomes.
struct coastentry {
  int corners;       // land corners
  bool becomesland;  // the land rules turn such a cell into land
  const char* what;  // the drawing of its coast tile
};

// One entry for each corner pattern 0 to 15, in order. Pattern 0 is open
// water (no land neighbour), never a coast.
extern const std::array<coastentry, 16> coasttable;

// The coast tiles, in the order they stand in every tile sheet: the corner
// patterns that have a tile (1 to 14).
std::vector<int> coastpatterns();

// One land rule or shore rule: a neighbour mask and the corner pattern it has.
struct maskrule {
  int mask;
  int corners;
};

// Every non-zero mask whose corner pattern becomes land, in increasing order.
std::vector<maskrule> landrulemasks();
// Every non-zero mask whose corner pattern has a coast tile, in increasing order.
std::vector<maskrule> shorerulemasks();

}  // namespace kv
