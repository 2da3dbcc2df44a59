#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generation/mapstats.h"

using namespace kv;

namespace {

// A grid from rows of '#' (land), 'o' (obstacle), ':' (shore) and '.' (water).
std::vector<uint8_t> classesof(const std::vector<std::string>& rows) {
  std::vector<uint8_t> classes;
  for (const std::string& row : rows)
    for (char c : row) classes.push_back(c == '#' ? land : c == 'o' ? obstacle : c == ':' ? shore : water);
  return classes;
}

mapstats landof(const std::vector<std::string>& rows) {
  const std::vector<uint8_t> classes = classesof(rows);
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

namespace {

mapstats figuresof(const std::vector<std::string>& rows, statparams p = {}, symmetry sym = symmetry::none) {
  mapstats s;
  const auto w = static_cast<int32_t>(rows[0].size()), h = static_cast<int32_t>(rows.size());
  const std::vector<uint8_t> classes = classesof(rows);
  measureland(s, classes, w, h, p, sym);
  measurereachable(s, classes, w, h);
  return s;
}

}  // namespace

TEST(MapStats, EdgeSmallestAndBigIslands) {
  struct figurecase {
    const char* what;
    std::vector<std::string> rows;
    int64_t big;
    int64_t edgeland, smallest, bigislands;
  };
  const figurecase cases[] = {
      {"no land", {"...", "..."}, 1, 0, 0, 0},
      {"one cell, edge and corner counted once", {"#"}, 1, 1, 1, 1},
      {"a ring of land on the edge", {"###", "#.#", "###"}, 8, 8, 8, 1},
      {"land off the edge", {".....", ".#.#.", ".....", "..##.", "....."}, 2, 0, 1, 1},
      {"obstacles count as land of their island", {"o#.", "...", "..o"}, 2, 3, 1, 1},
      {"one row: both ends and the middle", {"#.#.##"}, 2, 4, 1, 1},
      {"one column", {"#", ".", "#", "#"}, 2, 3, 1, 1},
      {"threshold counts islands of exactly K", {"##..###", ".......", "#......"}, 2, 6, 1, 2},
  };
  for (const figurecase& c : cases) {
    SCOPED_TRACE(c.what);
    statparams p;
    p.big = c.big;
    const mapstats s = figuresof(c.rows, p);
    EXPECT_EQ(s.edgeland, c.edgeland);
    EXPECT_EQ(s.smallestisland, c.smallest);
    EXPECT_EQ(s.bigislands, c.bigislands);
  }
}

TEST(MapStats, PartsAndReachableLand) {
  const std::vector<std::string> rows{
      "##....",
      "##..o.",
      "......",
      "###..."};
  // Two strips of 3 columns: 7 of 12 cells, 1 of 12 (the obstacle).
  mapstats s = figuresof(rows);
  ASSERT_EQ(s.partshares.size(), 2u);
  EXPECT_NEAR(s.partshares[0], 700.0 / 12, 1e-9);
  EXPECT_NEAR(s.partshares[1], 100.0 / 12, 1e-9);
  EXPECT_NEAR(s.partspread(), 50.0, 1e-9);
  // Three strips of 2 columns: 6 of 8, 1 of 8, 1 of 8.
  statparams three;
  three.parts = 3;
  s = figuresof(rows, three);
  ASSERT_EQ(s.partshares.size(), 3u);
  EXPECT_DOUBLE_EQ(s.partshares[0], 75.0);
  EXPECT_DOUBLE_EQ(s.partshares[1], 12.5);
  EXPECT_DOUBLE_EQ(s.partshares[2], 12.5);
  // Quarters of a mirror-xy map, the middle row and column of odd sides left out.
  s = figuresof({"#...#", "##.##", ".....", "#...#", "....."}, {}, symmetry::mirrorxy);
  ASSERT_EQ(s.partshares.size(), 4u);
  EXPECT_DOUBLE_EQ(s.partshares[0], 75.0);
  EXPECT_DOUBLE_EQ(s.partshares[1], 75.0);
  EXPECT_DOUBLE_EQ(s.partshares[2], 25.0);
  EXPECT_DOUBLE_EQ(s.partspread(), 50.0);
  // Top and bottom halves of a half turn.
  s = figuresof({"#..", "...", "..#"}, {}, symmetry::rotate180);
  ASSERT_EQ(s.partshares.size(), 2u);
  EXPECT_NEAR(s.partshares[0], 100.0 / 3, 1e-9);
  EXPECT_DOUBLE_EQ(s.partspread(), 0.0);

  // Reachable: the 4 cells of the top-left block and the 3 of the bottom
  // row are free land (the obstacle is not), 4 of 7 in the largest group.
  s = figuresof(rows);
  EXPECT_NEAR(s.reachable, 400.0 / 7, 1e-9);
  // An obstacle wall splits an island: one island, but a unit reaches half.
  s = figuresof({"##o##", "##o##"});
  EXPECT_EQ(s.islands, 1);
  EXPECT_DOUBLE_EQ(s.reachable, 50.0);
  EXPECT_DOUBLE_EQ(figuresof({"...", ".o."}).reachable, 0.0);
}
