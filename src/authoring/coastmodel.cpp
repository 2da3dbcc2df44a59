/*
 * Reduces the eight neighbours of a cell to four corner bits and sorts the neighbour masks by what
 * coasttable makes of that pattern. landrulemasks and shorerulemasks both run cornerpattern over
 * the masks 1 to 255 and split them by becomesland, so a mask stands in exactly one of the two
 * lists. The pattern itself is the index into coasttable, so its rows must stay in pattern order.
 */
#include "authoring/coastmodel.h"

namespace kv {

int cornerpattern(int mask) {
  int corners = 0;
  for (int c = 0; c < 4; ++c) {
    // An edge neighbour meets two corners, a diagonal one a single corner: mask 2 (up) gives 1 | 2
    // = 3, mask 1 (up-left) gives 1, and mask 24 (left and right) gives 15.
    if (mask & cornerneighbours[c]) corners |= 1 << c;
  }
  return corners;
}

// clang-format off
const std::array<coastentry, 16> coasttable = {{
    {0,                                              false, "open water: no land neighbour"},
    {cornerupleft,                                   false, "a rounded tip of land in the upper left corner"},
    {cornerupright,                                  false, "a rounded tip of land in the upper right corner"},
    {cornerupleft | cornerupright,                   false, "a straight beach along the top edge"},
    {cornerdownleft,                                 false, "a rounded tip of land in the lower left corner"},
    {cornerupleft | cornerdownleft,                  false, "a straight beach along the left edge"},
    {cornerupright | cornerdownleft,                 false, "tips of land in the upper right and lower left corners, a channel between"},
    {cornerupleft | cornerupright | cornerdownleft,  false, "land along the top and left edges, a rounded bay in the lower right"},
    {cornerdownright,                                false, "a rounded tip of land in the lower right corner"},
    {cornerupleft | cornerdownright,                 false, "tips of land in the upper left and lower right corners, a channel between"},
    {cornerupright | cornerdownright,                false, "a straight beach along the right edge"},
    {cornerupleft | cornerupright | cornerdownright, false, "land along the top and right edges, a rounded bay in the lower left"},
    {cornerdownleft | cornerdownright,               false, "a straight beach along the bottom edge"},
    {cornerupleft | cornerdownleft | cornerdownright, false, "land along the left and bottom edges, a rounded bay in the upper right"},
    {cornerupright | cornerdownleft | cornerdownright, false, "land along the right and bottom edges, a rounded bay in the upper left"},
    {allcorners,                                     true,  "land at every corner: no coast can be drawn, the cell becomes land"},
}};
// clang-format on

std::vector<int> coastpatterns() {
  std::vector<int> out;
  for (const coastentry& e : coasttable) {
    // Pattern 0 needs its own test because its becomesland is false too.
    if (e.corners != 0 && !e.becomesland) out.push_back(e.corners);
  }
  return out;
}

std::vector<maskrule> landrulemasks() {
  std::vector<maskrule> out;
  for (int m = 1; m < 256; ++m) {
    const int c = cornerpattern(m);
    if (coasttable[c].becomesland) out.push_back({m, c});
  }
  return out;
}

std::vector<maskrule> shorerulemasks() {
  std::vector<maskrule> out;
  // Each mask bit belongs to at least one corner, so from 1 upwards no mask gives pattern 0 and
  // open water gets no shore rule.
  for (int m = 1; m < 256; ++m) {
    const int c = cornerpattern(m);
    if (!coasttable[c].becomesland) out.push_back({m, c});
  }
  return out;
}

}  // namespace kv
