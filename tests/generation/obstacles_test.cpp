/*
 * Runs placeobstacles on maps filled with one class and checks which cells become obstacle and
 * which tiles they get. The expected spots come from replaying the same seed through randint on a
 * second genstate, so the tests also pin the order of draws: x, y, then the choice of obstacle.
 * Both coordinates are clamped before the fit is judged, and an attempt that does not fit still
 * uses up its three draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "generation/buildmap.h"
#include "generation/random.h"
#include "genfixture.h"

using namespace kv;
using gentest::makestate;

namespace {

mapsdbtyp withobstacles(std::vector<obstyp> list) {
  mapsdbtyp t = gentest::emptytype();
  // The size is read before the list is moved away on the next line; the other way round it could
  // count an emptied vector.
  t.obstaclecount = int32_t(list.size());
  t.obstacles = std::move(list);
  return t;
}

// The upper limit is applied last and so wins on small maps: size 112 gives 1 to 107, size 5 gives
// 0 and size 4 gives -1, which is off the map.
int32_t clamped(int32_t v, int32_t size) {
  if (v < 1) v = 1;
  if (v > size - 5) v = size - 5;
  return v;
}

// A seed whose draw number index (0 = x, 1 = y) of randint(range) is target.
uint32_t seedfordraw(int index, int32_t range, int32_t target) {
  // The loop ends only at a match, so target must lie in 0 to range - 1.
  for (uint32_t s = 0;; ++s) {
    genstate p;
    p.randseed = s;
    int32_t d = randint(p, range);
    // y is the second draw of an attempt, so the first one is made and thrown away.
    if (index == 1) d = randint(p, range);
    if (d == target) return s;
  }
}

}  // namespace

TEST(Obstacles, PositionsAreClampedIntoTheMap) {
  const mapsdbtyp t = withobstacles({{1, 1, {77}}});
  for (int index : {0, 1}) {
    for (auto [draw, want] : std::vector<std::pair<int32_t, int32_t>>{
             {0, 1}, {1, 1}, {50, 50}, {107, 107}, {108, 107}, {111, 107}}) {
      genstate g = makestate(112, 112, t);
      gentest::fillclass(g, land);
      g.objectcount = 1;
      g.randseed = seedfordraw(index, 112, draw);
      genstate p;
      p.randseed = g.randseed;
      // Declarators are evaluated left to right, so x takes the first draw and y the second.
      const int32_t x = randint(p, 112), y = randint(p, 112);
      placeobstacles(g);
      // Only the axis under test uses the table's value; the other follows from whatever the found
      // seed draws for it.
      const int32_t wantx = index == 0 ? want : clamped(x, 112);
      const int32_t wanty = index == 1 ? want : clamped(y, 112);
      EXPECT_EQ(gentest::countvalue(g.classmap, obstacle), 1);
      EXPECT_EQ(g.classmap[size_t(wanty) * 112 + wantx], obstacle) << index << " " << draw;
      EXPECT_EQ(g.tilemap[size_t(wanty) * 112 + wantx], 77);
    }
  }
}

TEST(Obstacles, StampsTilesRowByRow) {
  genstate g = makestate(20, 20, withobstacles({{2, 2, {10, 11, 12, 13}}}));
  gentest::fillclass(g, land);
  g.objectcount = 1;
  g.randseed = 4242;
  genstate p;
  p.randseed = 4242;
  // The clamp stops at 15 on a map of 20, so the 2 x 2 block always fits and the single attempt
  // must succeed.
  const int32_t x = clamped(randint(p, 20), 20), y = clamped(randint(p, 20), 20);
  placeobstacles(g);
  auto at = [&](int32_t cx, int32_t cy) { return size_t(cy) * 20 + cx; };
  EXPECT_EQ(g.tilemap[at(x, y)], 10);
  EXPECT_EQ(g.tilemap[at(x + 1, y)], 11);
  EXPECT_EQ(g.tilemap[at(x, y + 1)], 12);
  EXPECT_EQ(g.tilemap[at(x + 1, y + 1)], 13);
  EXPECT_EQ(gentest::countvalue(g.classmap, obstacle), 4);
  for (auto [cx, cy] : {std::pair{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}})
    EXPECT_EQ(g.classmap[at(cx, cy)], obstacle);
}

TEST(Obstacles, LaterAttemptsAvoidPlacedOnes) {
  genstate g = makestate(12, 12, withobstacles({{1, 1, {5}}}));
  gentest::fillclass(g, land);
  g.objectcount = 300;
  g.randseed = 99;
  genstate p;
  p.randseed = 99;
  // Clamped positions run from 1 to 7 on each axis, 49 spots in all, so 300 attempts must repeat
  // some. The set counts a repeated spot once, just as the map keeps one obstacle there.
  std::set<std::pair<int32_t, int32_t>> spots;
  for (int i = 0; i < 300; ++i) {
    const int32_t x = clamped(randint(p, 12), 12), y = clamped(randint(p, 12), 12);
    // The draw that picks the obstacle: with one in the list it is always 0, but it still moves
    // the state on.
    randint(p, 1);
    spots.insert({x, y});
  }
  placeobstacles(g);
  EXPECT_EQ(gentest::countvalue(g.classmap, obstacle), int64_t(spots.size()));
  for (auto [x, y] : spots) EXPECT_EQ(g.classmap[size_t(y) * 12 + x], obstacle);
  EXPECT_EQ(g.randseed, p.randseed);
}

TEST(Obstacles, WhatFitsAndWhatDoesNot) {
  struct row {
    const char* what;
    int32_t w, h;
    uint8_t ground;
    std::vector<obstyp> list;
    int32_t count;  // obstaclecount
    int32_t attempts;
    // Number of obstacle cells expected; -1 leaves it unchecked, for the row where it depends on
    // which draws hit the list.
    int64_t covered;
  };
  const row rows[] = {
      {"6 wide at x = mapwidth - 5 reaches past the right edge", 6, 6, land,
       {{6, 1, std::vector<uint16_t>(6, 1)}}, 1, 50, 0},
      {"6 high at y = mapheight - 5 reaches past the bottom", 6, 6, land,
       {{1, 6, std::vector<uint16_t>(6, 1)}}, 1, 50, 0},
      {"5 x 5 fits once on a 6 x 6 map", 6, 6, land, {{5, 5, std::vector<uint16_t>(25, 1)}}, 1,
       50, 25},
      {"5 wide map: every obstacle starts at (0, 0)", 5, 5, land, {{1, 1, {1}}}, 1, 50, 1},
      {"narrower than 5: nothing fits", 4, 10, land, {{1, 1, {1}}}, 1, 50, 0},
      {"water is never covered", 10, 10, water, {{1, 1, {1}}}, 1, 50, 0},
      {"shore is never covered", 10, 10, shore, {{1, 1, {1}}}, 1, 50, 0},
      {"no obstacles: the draws only", 10, 10, land, {}, 0, 50, 0},
      {"an empty obstacle covers nothing", 10, 10, land, {{0, 3, {}}}, 1, 50, 0},
      {"a count beyond the list places only what the list holds", 10, 10, land,
       {{1, 1, {1}}}, 9, 50, -1},
      {"no attempts", 10, 10, land, {{1, 1, {1}}}, 1, 0, 0},
      {"negative attempts", 10, 10, land, {{1, 1, {1}}}, 1, -1, 0},
  };
  for (const row& r : rows) {
    mapsdbtyp t = withobstacles(r.list);
    // Replaces the count taken from the list, so that a row can make the two disagree.
    t.obstaclecount = r.count;
    genstate g = makestate(r.w, r.h, t);
    gentest::fillclass(g, r.ground);
    g.objectcount = r.attempts;
    g.randseed = 2024;
    placeobstacles(g);
    if (r.covered >= 0) {
      EXPECT_EQ(gentest::countvalue(g.classmap, obstacle), r.covered) << r.what;
    }
    // Where nothing is placed, every cell must keep its class and tile 0. The tilemap holds one
    // cell more than the map, so 10 x 10 gives 101 zeros.
    if (r.covered == 0) {
      EXPECT_EQ(gentest::countvalue(g.classmap, r.ground), int64_t{r.w} * r.h) << r.what;
      EXPECT_EQ(std::count(g.tilemap.begin(), g.tilemap.end(), 0), int64_t{r.w} * r.h + 1)
          << r.what;
    }
    // Three draws per attempt whatever its outcome: 50 attempts make 150, and a negative count
    // makes none.
    EXPECT_EQ(gentest::drawsbetween(2024, g.randseed), 3 * std::max(0, r.attempts)) << r.what;
  }
}

TEST(Obstacles, ShoreCellInsideTheRectangleBlocksIt) {
  // On a 7 x 7 map the clamp leaves starts 1 and 2, covering 1 to 5 or 2 to 6. Both include 3, so
  // the result holds for any seed.
  genstate g = makestate(7, 7, withobstacles({{5, 5, std::vector<uint16_t>(25, 9)}}));
  gentest::fillclass(g, land);
  g.classmap[3 * 7 + 3] = shore;  // inside every possible 5 x 5 placement
  g.objectcount = 40;
  placeobstacles(g);
  EXPECT_EQ(gentest::countvalue(g.classmap, obstacle), 0);
}
