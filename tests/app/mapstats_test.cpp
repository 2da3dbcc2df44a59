#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generation/mapstats.h"

using namespace kv;

namespace {

// A grid from rows of '#' (land), 'o' (obstacle), ':' (shore) and '.' (water).
mapstats landof(const std::vector<std::string>& rows) {
  std::vector<uint8_t> classes;
  for (const std::string& row : rows)
    for (char c : row) classes.push_back(c == '#' ? land : c == 'o' ? obstacle : c == ':' ? shore : water);
  mapstats s;
  measureland(s, classes, static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
  return s;
}

}  // namespace

TEST(MapStats, LandGroupsAndLakes) {
  struct statcase {
    const char* what;
    std::vector<std::string> rows;
    int64_t land, islands, lakes, largest;
  };
  const statcase cases[] = {
      {"one water cell", {"."}, 0, 0, 0, 0},
      {"one land cell", {"#"}, 1, 1, 0, 1},
      {"islands touching at a corner are one",
       {".....",
        ".#...",
        "..#..",
        "...#.",
        "....."},
       3, 1, 0, 3},
      {"side by side with a gap are two", {"#.#"}, 2, 2, 0, 1},
      {"obstacles are land of their island", {"#o#..", "....#"}, 4, 2, 0, 3},
      {"water enclosed by diagonal steps is a lake",
       {".....",
        "..#..",
        ".#.#.",
        "..#..",
        "....."},
       4, 1, 1, 4},
      {"a lake inside an island inside a lake",
       {"#########",
        "#.......#",
        "#.#####.#",
        "#.#...#.#",
        "#.#.#.#.#",
        "#.#...#.#",
        "#.#####.#",
        "#.......#",
        "#########"},
       // The outer ring shuts the sea out: the water inside it is a lake, with an
       // island ring in it, another lake inside that and a last island in the middle.
       32 + 16 + 1, 3, 2, 32},
      {"water at the edge is sea, shore cells are water", {"#::", ":.#", "###"}, 5, 2, 0, 4},
  };
  for (const statcase& c : cases) {
    SCOPED_TRACE(c.what);
    const mapstats s = landof(c.rows);
    EXPECT_EQ(s.land, c.land);
    EXPECT_EQ(s.water, s.cells() - c.land);
    EXPECT_EQ(s.islands, c.islands);
    EXPECT_EQ(s.lakes, c.lakes);
    EXPECT_EQ(s.largestisland, c.largest);
  }
}

TEST(MapStats, SharesAndPassability) {
  const mapstats s = landof({"##..", "#..."});
  EXPECT_DOUBLE_EQ(s.landshare(), 37.5);
  EXPECT_DOUBLE_EQ(s.watershare(), 62.5);
  EXPECT_DOUBLE_EQ(s.largestshare(), 100);
  EXPECT_DOUBLE_EQ(landof({"...."}).largestshare(), 0);  // no land, no division by zero
  // Tiles beyond the table count as impassable; the extra last cell of a grid
  // being built is no cell of the map.
  mapstats p;
  p.width = 2;
  p.height = 2;
  measurepassable(p, {0, 1, 2, 7, 1}, {0, 1, 1});
  EXPECT_DOUBLE_EQ(p.passable, 50);
  measurepassable(p, {0, 1, 2, 7}, {});
  EXPECT_DOUBLE_EQ(p.passable, 50);  // no table: left as it was
}
