/*
 * Checks how islands and lakes are drawn, from single lines and fills up to whole phases. Tests
 * draw into a genstate's drawmap or run the phases that carry shapes into classmap, then compare
 * with literal tables, a plain walk or search written here, or the reference forms. Unqualified
 * islandphase, lakephase and buildmap are the running code. Two states agree only if they start
 * from the same randseed and make the same draws in the same order, so the phase comparisons check
 * the seed beside the maps. Lakes follow islands and go on with the seed, classmap and gridbox
 * these left.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "generation/buildmap.h"
#include "generation/pipeline.h"
#include "generation/random.h"
#include "genfixture.h"
#include "reference.h"
#include "platform/errors.h"

using namespace kv;
using gentest::makestate;

namespace {

using cell = std::pair<int64_t, int64_t>;

// The walk exactly as its table states it, every cell, inside the grid or not.
std::vector<cell> referencewalk(int64_t x, int64_t y, int64_t tx, int64_t ty) {
  // Only the longer axis ends the walk, so the last cell can miss the target on the shorter one.
  // From (4, 1) to (0, 0), e starts at 2 * 1 - 4 = -2: a diagonal step gives (3, 0) and e 4, two
  // straight steps give (1, 0) and e 0, and since 0 is not above 0 the last step is diagonal too,
  // to (0, -1).
  const int64_t dx = std::llabs(tx - x), dy = std::llabs(ty - y);
  // Equal coordinates give the sign -1, which has no effect: the branches for dx == 0 and dy == 0
  // leave that axis alone.
  const int64_t sx = x < tx ? 1 : -1, sy = y < ty ? 1 : -1;
  std::vector<cell> out{{x, y}};
  if (dx == 0) {
    while (y != ty) out.push_back({x, y += sy});
  } else if (dy == 0) {
    while (x != tx) out.push_back({x += sx, y});
  } else if (dx > dy) {
    // A positive e means a straight step and any other e a diagonal one, the reverse of the
    // textbook Bresenham loop. Putting the common form here would change the cells and break the
    // worked walks below.
    int64_t e = 2 * dy - dx;
    while (x != tx) {
      if (e > 0) {
        x += sx;
        e -= 2 * dy;
      } else {
        x += sx;
        y += sy;
        e += 2 * dx - 2 * dy;
      }
      out.push_back({x, y});
    }
  } else if (dy > dx) {
    int64_t e = 2 * dx - dy;
    while (y != ty) {
      if (e > 0) {
        y += sy;
        e -= 2 * dx;
      } else {
        x += sx;
        y += sy;
        e += 2 * dy - 2 * dx;
      }
      out.push_back({x, y});
    }
  } else {
    while (x != tx) out.push_back({x += sx, y += sy});
  }
  return out;
}

// A set ignores the order of writing and cells written twice. It sorts by column, then row, which
// LongAndHugeWalks needs to go through the cells column by column.
std::set<cell> cellsholding(const genstate& g, uint8_t v) {
  std::set<cell> out;
  for (int32_t y = 0; y < g.mapheight; ++y)
    for (int32_t x = 0; x < g.mapwidth; ++x)
      if (g.drawmap[size_t(y) * g.mapwidth + x] == v) out.insert({x, y});
  return out;
}

// makestate leaves 1s in drawmap. Clearing the whole vector makes sure that a value found later
// was written by the test itself.
genstate blankdraw(int32_t w, int32_t h) {
  genstate g = makestate(w, h, gentest::emptytype());
  std::fill(g.drawmap.begin(), g.drawmap.end(), 0);
  return g;
}

}  // namespace

TEST(DrawLine, WorkedWalks) {
  struct row {
    cell from, to;
    std::vector<cell> cells;
  };
  // The second row starts with e = 2 * 4 - 5 = 3, so its straight step comes first; three diagonal
  // steps then raise e from -5 to 1, and a straight step ends on (0, 1), not (0, 0). The rows
  // after it cover a single point, both axes and an exact diagonal.
  const row rows[] = {
      {{4, 1}, {0, 0}, {{4, 1}, {3, 0}, {2, 0}, {1, 0}, {0, -1}}},
      {{5, 4}, {0, 0}, {{5, 4}, {4, 4}, {3, 3}, {2, 2}, {1, 1}, {0, 1}}},
      {{3, 3}, {3, 3}, {{3, 3}}},
      {{0, 0}, {0, 3}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {{2, 0}, {-1, 0}, {{2, 0}, {1, 0}, {0, 0}, {-1, 0}}},
      {{0, 0}, {-2, 2}, {{0, 0}, {-1, 1}, {-2, 2}}},
  };
  for (const row& r : rows) {
    EXPECT_EQ(referencewalk(r.from.first, r.from.second, r.to.first, r.to.second), r.cells);
    // On the grid, shifted so that every cell of the walk lies inside.
    genstate g = blankdraw(12, 12);
    // Moving both ends by 5 leaves dx, dy and so the walk unchanged. The cells then span columns 3
    // to 10 and rows 4 to 9, inside the 12 x 12 grid, so none is lost to clipping.
    reference::drawline(g, int32_t(r.from.first + 5), int32_t(r.from.second + 5), int32_t(r.to.first + 5),
             int32_t(r.to.second + 5), 7);
    std::set<cell> want;
    for (const cell& c : r.cells) want.insert({c.first + 5, c.second + 5});
    EXPECT_EQ(cellsholding(g, 7), want);
  }
}

TEST(DrawLine, SkipsCellsOutsideTheGridAndMatchesTheWalkEverywhere) {
  // Unshifted: (0, -1) of the first worked walk lies outside and is skipped.
  genstate small = blankdraw(6, 6);
  reference::drawline(small, 4, 1, 0, 0, 7);
  EXPECT_EQ(cellsholding(small, 7), (std::set<cell>{{4, 1}, {3, 0}, {2, 0}, {1, 0}}));

  // Random walks, many of them from far outside: the in-grid cells written
  // (and the rectangle reported) are those of the literal walk.
  std::mt19937 rng(12345);
  const int32_t w = 23, h = 17;
  for (int round = 0; round < 4000; ++round) {
    // Every fourth round draws its ends from -400 to 400, so many of those walks miss the 23 x 17
    // grid or only cut a corner; the others stay within 40 and hit it more often.
    const int64_t reach = round % 4 == 0 ? 400 : 40;
    std::uniform_int_distribution<int64_t> coord(-reach, reach);
    const int64_t x = coord(rng), y = coord(rng), tx = coord(rng), ty = coord(rng);
    genstate g = blankdraw(w, h);
    gridbox box;
    reference::drawline(g, x, y, tx, ty, 9, &box);
    std::set<cell> want;
    for (const cell& c : referencewalk(x, y, tx, ty))
      if (c.first >= 0 && c.first < w && c.second >= 0 && c.second < h) want.insert(c);
    const std::set<cell> got = cellsholding(g, 9);
    ASSERT_EQ(got, want) << x << "," << y << " -> " << tx << "," << ty;
    if (want.empty()) {
      // A walk that writes nothing must leave the rectangle empty, or a later commit would look at
      // cells for no reason.
      EXPECT_TRUE(box.empty());
      continue;
    }
    for (const cell& c : got) {
      // The rectangle only has to contain the written cells; this does not ask for the smallest
      // one.
      ASSERT_TRUE(c.first >= box.x0 && c.first <= box.x1 && c.second >= box.y0 &&
                  c.second <= box.y1);
    }
  }
}

TEST(DrawLine, LongAndHugeWalks) {
  // Long walks from far outside, still checked against the literal walk.
  for (auto [x, y, tx, ty] : std::vector<std::array<int64_t, 4>>{
           {-300000, 17, 300000, 25}, {-250000, -249990, 250003, 250000},
           {45, -400000, 3, 400001}, {400000, 399999, -400000, -400000}}) {
    genstate g = blankdraw(50, 40);
    reference::drawline(g, x, y, tx, ty, 3, nullptr);
    std::set<cell> want;
    for (const cell& c : referencewalk(x, y, tx, ty))
      if (c.first >= 0 && c.first < 50 && c.second >= 0 && c.second < 40) want.insert(c);
    // Guards the comparison below, which two empty sets would pass as well.
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(cellsholding(g, 3), want) << x << "," << y << " -> " << tx << "," << ty;
  }

  // Corners of an island of size 2^31 - 1 lie billions of cells out, too far
  // for the literal walk: what falls inside is one unbroken run along the line.
  const int64_t far = 3'000'000'000;
  genstate flat = blankdraw(50, 40);
  reference::drawline(flat, -far, 20, far, 20, 3, nullptr);
  EXPECT_EQ(cellsholding(flat, 3).size(), 50u);
  EXPECT_EQ(gentest::countvalue(flat.drawmap, 3), 50);

  genstate slant = blankdraw(50, 40);
  // The exact line passes x = 0 at its midpoint, where y is (7 - 5) / 2 = 1. Its slope is just
  // below 1, so across 50 columns it stays practically on y = x + 1.
  reference::drawline(slant, -far, -far + 7, far, far - 5, 3, nullptr);  // y close to x + 1 here
  const std::set<cell> got = cellsholding(slant, 3);
  // With one cell of tolerance the run may lie as high as y = x + 2, which leaves the 40 rows
  // after column 37. That makes 38 cells the fewest allowed.
  ASSERT_GE(got.size(), 38u);
  int64_t x = 0;
  for (const cell& c : got) {
    EXPECT_EQ(c.first, x++);  // one cell per column, no gap
    EXPECT_LE(std::llabs(c.second - (c.first + 1)), 1) << c.first;
  }
}

TEST(Shapes, FirstIslandOfSeedZero) {
  genstate g = makestate(112, 112, gentest::realtype());
  // Its draws: centre column and row, then eleven corner steps.
  genstate probe;
  EXPECT_EQ(randint(probe, 112), 0);
  EXPECT_EQ(randint(probe, 112), 3);
  // Ten corners take eleven steps. The closing step draws its k like the others although its
  // corner is not used; leaving that draw out would shift all later shapes.
  const std::vector<int32_t> ks = {8, 2, 2, 6, 3, 1, 3, 4, 0, 4, 0};
  for (int32_t k : ks) EXPECT_EQ(randint(probe, 10), k);

  // Its corners, as whole-cell offsets; the closing step's corner is replaced
  // by the first.
  const std::vector<std::pair<int, int>> corners = {{11, 0},  {6, 4},   {2, 7},  {-3, 10},
                                                    {-7, 5},  {-7, 0},  {-7, -5}, {-2, -8},
                                                    {2, -6},  {7, -5}};
  for (int i = 0; i < 10; ++i) {
    const auto [x, y] = shapecorner(i, ks[size_t(i)], 10, 10);
    EXPECT_EQ(std::pair(int(std::trunc(x)), int(std::trunc(y))), corners[size_t(i)]) << i;
  }
  EXPECT_EQ(shapecorner(0, 8, 10, 10), std::make_pair(11.8f, 0.0f));

  g.randseed = 0;
  reference::drawshape(g, land, 10, 10);
  EXPECT_EQ(g.randseed, probe.randseed);
  EXPECT_EQ(gentest::countvalue(g.classmap, land), 101);
  // The centre is (0, 3), so corner offset (11, 0) lands on (11, 3), (6, 4) on (6, 7) and (2, 7)
  // on (2, 10). Corners with negative column offsets fall off the left edge, and the 101 land
  // cells are what remains of the cut shape.
  for (auto [x, y] : {std::pair{11, 3}, {6, 7}, {2, 10}, {0, 3}})
    EXPECT_EQ(g.classmap[size_t(y) * 112 + x], land) << x << "," << y;
  EXPECT_EQ(gentest::countvalue(g.drawmap, 0), 112 * 112);
}

TEST(Shapes, StartupPhasesMake468Draws) {
  genstate g = makestate(112, 112, gentest::realtype());
  gridbox box = gridbox::whole(g);
  islandphase(g, box);
  // A count of 24 makes 25 islands, since the loop includes its upper bound. Each draws 2 centre
  // coordinates and 10 + 1 corner steps.
  EXPECT_EQ(gentest::drawsbetween(0, g.randseed), 25 * 13);
  const uint32_t afterislands = g.randseed;
  lakephase(g, box);
  // Lakes have size + 4 corners: 13 lakes of size 4 draw 2 + 8 + 1 = 11 times each.
  EXPECT_EQ(gentest::drawsbetween(afterislands, g.randseed), 13 * 11);
  EXPECT_EQ(gentest::drawsbetween(0, g.randseed), 468);
}

TEST(Shapes, TrackedRectangleCommitsWhatAWholeGridScanWould) {
  struct row {
    int32_t w, h, islands, lakes, islandsize, lakesize;
  };
  const row rows[] = {
      {112, 112, 24, 12, 10, 4}, {60, 40, 30, 30, 25, 12}, {33, 70, 5, 5, 1, 0},
      {50, 50, 3, 2, 2, -5},     {40, 30, 2, 2, -3, 3},     {300, 200, 10, 10, 200, 120},
  };
  for (const row& r : rows) {
    for (uint32_t seed : {0u, 7u, 123456789u}) {
      genstate a = makestate(r.w, r.h, gentest::realtype());
      a.islandcount = r.islands;
      a.lakecount = r.lakes;
      a.islandsize = r.islandsize;
      a.lakesize = r.lakesize;
      genstate b = a;
      a.randseed = b.randseed = seed;
      // The first commit must also clear the 1s from makestate, so the rectangle starts as the
      // whole grid. Starting it empty would leave them in drawmap.
      gridbox box = gridbox::whole(a);
      reference::islandphase(a, box);
      reference::lakephase(a, box);
      for (int32_t i = 0; i <= b.islandcount; ++i) reference::drawshape(b, land, b.islandsize, b.islandsize);
      for (int32_t i = 0; i <= b.lakecount; ++i) reference::drawshape(b, water, b.lakesize, b.lakesize + 4);
      EXPECT_EQ(a.classmap, b.classmap) << r.w << "x" << r.h << " seed " << seed;
      EXPECT_EQ(a.drawmap, b.drawmap);
      EXPECT_EQ(a.randseed, b.randseed);
      EXPECT_EQ(gentest::countvalue(a.drawmap, 0), int64_t{r.w} * r.h);
    }
  }
}

TEST(Shapes, EdgeSizesAndCounts) {
  // Seeds whose first island (size 1) draws a small or a large first k.
  auto seedwithk = [](bool small) {
    for (uint32_t s = 0;; ++s) {
      genstate p;
      p.randseed = s;
      randint(p, 40);
      randint(p, 30);
      if ((randint(p, 10) <= 4) == small) return s;
    }
  };
  struct row {
    const char* what;
    int32_t islands, lakes, islandsize, lakesize;
    uint32_t seed;
    int64_t land;  // -1: not checked
    int64_t draws;
  };
  const int64_t all = 40 * 30;
  // A shape with n corners draws 2 + (n + 1) times when n is positive. With n below 0 it draws the
  // centre only and has no outline, so the fill takes the whole grid: lake size -5 gives n = -1
  // and 2 draws, lake size 0 gives n = 4 and 7 draws.
  const row rows[] = {
      {"island size 1, k <= 4: the centre alone", 0, -1, 1, 0, seedwithk(true), 1, 4},
      {"island size 1, k > 4: everything but the outline cell is filled", 0, -1, 1, 0,
       seedwithk(false), all, 4},
      {"negative island size: the whole map", 0, -1, -3, 0, 5, all, 2},
      {"island count 0 makes one island", 0, -1, 6, 0, 5, -1, 2 + 7},
      {"island count -1 makes none", -1, -1, 6, 0, 5, 0, 0},
      {"lake count 0 makes one lake", -1, 0, 6, 3, 5, 0, 2 + 8},
      {"all land, then a lake of size 0: its centre alone", 0, 0, -1, 0, 5, all - 1, 2 + 7},
      {"all land, then a lake below size -4: all water", 0, 0, -1, -5, 5, 0, 2 + 2},
  };
  for (const row& r : rows) {
    genstate g = makestate(40, 30, gentest::realtype());
    g.islandcount = r.islands;
    g.lakecount = r.lakes;
    g.islandsize = r.islandsize;
    g.lakesize = r.lakesize;
    g.randseed = r.seed;
    gridbox box = gridbox::whole(g);
    reference::islandphase(g, box);
    reference::lakephase(g, box);
    if (r.land >= 0) {
      // Size 1 with k > 4: the outline cell right of the centre stays land too,
      // since the fill gives the rest of the grid the same value.
      EXPECT_EQ(gentest::countvalue(g.classmap, land), r.land) << r.what;
    }
    EXPECT_EQ(gentest::drawsbetween(r.seed, g.randseed), r.draws) << r.what;
    // drawmap is emptied by the first shape; with none it keeps its 1s.
    const bool anyshape = r.islands >= 0 || r.lakes >= 0;
    EXPECT_EQ(gentest::countvalue(g.drawmap, anyshape ? 0 : 1), all) << r.what;
  }
}

TEST(Shapes, IslandOfSizeTwoIsAHorizontalRun) {
  for (uint32_t seed : {1u, 2u, 3u, 99u}) {
    genstate g = makestate(40, 30, gentest::realtype());
    g.randseed = seed;
    genstate p;
    p.randseed = seed;
    const int32_t cx = randint(p, 40), cy = randint(p, 30);
    // Two corners lie opposite each other in the centre's row, so the outline is a run through the
    // centre. The fill finds its start already holding the value and stops; otherwise it would
    // flood the grid, as a run encloses nothing.
    reference::drawshape(g, land, 2, 2);
    int64_t inrow = 0;
    for (int32_t x = 0; x < 40; ++x) inrow += g.classmap[size_t(cy) * 40 + x] == land;
    EXPECT_EQ(gentest::countvalue(g.classmap, land), inrow);
    EXPECT_EQ(g.classmap[size_t(cy) * 40 + cx], land);
    EXPECT_GE(inrow, 2);
  }
}

TEST(Shapes, DivisionByZeroStopsAfterThreeDraws) {
  // Island size 0: centre, row, first k; nothing of the shape is written.
  genstate g = makestate(112, 112, gentest::realtype());
  g.islandsize = 0;
  const std::vector<uint8_t> drawbefore = g.drawmap;
  EXPECT_THROW(buildmap(g), fperror);
  EXPECT_EQ(gentest::drawsbetween(0, g.randseed), 3);
  EXPECT_EQ(gentest::countvalue(g.classmap, water), 112 * 112);
  // A finished shape would have cleared drawmap, so its unchanged 1s show that the error came
  // before any drawing or commit.
  EXPECT_EQ(g.drawmap, drawbefore);
  try {
    buildmap(g);
  } catch (const fperror& e) {
    EXPECT_STREQ(e.what(), "Floating point division by zero");
  }

  // Lake size -4: the islands stay as made, then the first lake's three draws.
  genstate lakes = makestate(112, 112, gentest::realtype());
  // Size -4 gives 0 corners, the same division by zero as island size 0, but only once the islands
  // are in classmap.
  lakes.lakesize = -4;
  genstate islandsonly = lakes;
  gridbox box = gridbox::whole(islandsonly);
  islandphase(islandsonly, box);
  EXPECT_THROW(buildmap(lakes), fperror);
  EXPECT_EQ(lakes.classmap, islandsonly.classmap);
  EXPECT_EQ(gentest::drawsbetween(islandsonly.randseed, lakes.randseed), 3);
  EXPECT_EQ(lakes.drawmap, islandsonly.drawmap);
}

TEST(FloodFill, StaysInsideTheOutlineAndNeverLeaksDiagonally) {
  genstate g = blankdraw(9, 9);
  // A diamond drawn corner to corner: its joints touch only diagonally.
  reference::drawline(g, 4, 0, 8, 4, 2);
  reference::drawline(g, 8, 4, 4, 8, 2);
  reference::drawline(g, 4, 8, 0, 4, 2);
  reference::drawline(g, 0, 4, 4, 0, 2);
  // The fill spreads through the four side neighbours only, so it cannot slip between outline
  // cells that touch at their corners. A diamond of radius 4 holds 2 * 4 * 5 + 1 = 41 cells.
  reference::floodfill(g, 4, 4, 2);
  int64_t inside = 0;
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 9; ++x) {
      const bool indiamond = std::abs(x - 4) + std::abs(y - 4) <= 4;
      EXPECT_EQ(g.drawmap[size_t(y) * 9 + x] == 2, indiamond) << x << "," << y;
      inside += indiamond;
    }
  EXPECT_EQ(inside, 41);
  // Seed already holding the value: nothing happens.
  reference::floodfill(g, 0, 0, 0);
  EXPECT_EQ(gentest::countvalue(g.drawmap, 0), 81 - 41);
}

TEST(FloodFill, SerpentineAndWholeGridRegionsNeedNoDeepStack) {
  // A corridor that winds through every row: one region of ~half the grid.
  const int32_t w = 1001, h = 2001;
  genstate g = blankdraw(w, h);
  for (int32_t y = 1; y < h; y += 2) {
    for (int32_t x = 0; x < w; ++x) g.drawmap[size_t(y) * w + x] = 5;
    // Walls stand on odd rows and open at alternate ends: row 1 at column 1000, row 3 at column 0.
    // Both the first and the last row are corridor, so the fill has to reach all four edges of the
    // grid.
    const int32_t gap = (y / 2) % 2 == 0 ? w - 1 : 0;
    g.drawmap[size_t(y) * w + gap] = 0;
  }
  gridbox box;
  reference::floodfill(g, 0, 0, 1, &box);
  EXPECT_EQ(gentest::countvalue(g.drawmap, 0), 0);
  EXPECT_EQ(box.x0, 0);
  EXPECT_EQ(box.y0, 0);
  EXPECT_EQ(box.x1, w - 1);
  EXPECT_EQ(box.y1, h - 1);

  genstate big = blankdraw(4096, 4096);
  reference::floodfill(big, 2000, 3000, 2);
  EXPECT_EQ(gentest::countvalue(big.drawmap, 2), int64_t{4096} * 4096);
  // drawmap is longer than the grid, and the fill must not run on into what lies behind the last
  // row.
  EXPECT_EQ(big.drawmap.back(), 0);
}

TEST(FloodFill, FillsExactlyTheConnectedRegion) {
  // Against a plain breadth-first fill, on random grids of few values (long
  // runs and ragged ones, widths around the word size).
  std::mt19937 rng(4711);
  for (int round = 0; round < 400; ++round) {
    const int32_t w = 1 + int32_t(rng() % 45), h = 1 + int32_t(rng() % 25);
    genstate g = blankdraw(w, h);
    // Each cell repeats the one before with a chance of stick in 10: 0 gives ragged noise, 9 long
    // runs that also wrap from one row to the next.
    const unsigned values = 2 + rng() % 2, stick = rng() % 10;
    uint8_t current = 0;
    for (int64_t i = 0; i < int64_t{w} * h; ++i) {
      if (rng() % 10 >= stick) current = uint8_t(rng() % values);
      g.drawmap[size_t(i)] = current;
    }
    const int32_t sx = int32_t(rng() % unsigned(w)), sy = int32_t(rng() % unsigned(h));
    // v may equal the start's own value, where nothing may change, or that of a neighbouring
    // region, which must not be drawn into the fill.
    const uint8_t v = uint8_t(rng() % 4);
    std::vector<uint8_t> want = g.drawmap;
    const uint8_t old = want[size_t(sy) * w + sx];
    if (old != v) {
      std::vector<cell> queue{{sx, sy}};
      // Cells are marked when queued, not when visited, so none enters the queue twice. The loop
      // goes by index because push_back may move the storage.
      want[size_t(sy) * w + sx] = v;
      for (size_t q = 0; q < queue.size(); ++q) {
        const auto [x, y] = queue[q];
        for (auto [nx, ny] : {cell{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
          if (nx < 0 || nx >= w || ny < 0 || ny >= h || want[size_t(ny * w + nx)] != old) continue;
          want[size_t(ny * w + nx)] = v;
          queue.push_back({nx, ny});
        }
      }
    }
    gridbox box;
    reference::floodfill(g, sx, sy, v, &box);
    ASSERT_EQ(g.drawmap, want) << round;
  }
}

TEST(Shapes, ShapesInWindowsOfTheirOwnTurnTheCellsAWholeDrawmapWould) {
  // Rows that leak out of the outline (sizes 1 and 2, negative sizes and lake
  // counts without islands), shapes larger than the map, one-row and
  // one-column maps and shapes cut by the map's edges.
  struct row {
    int32_t w, h, islands, lakes, islandsize, lakesize;
  };
  // Island size 0 and lake size -4 are left out because they throw. Lake sizes -3 and -2 give the
  // smallest outlines, with 1 and 2 corners.
  const row rows[] = {
      {112, 112, 24, 12, 10, 4},  {60, 40, 30, 30, 25, 12},   {33, 70, 5, 5, 1, 0},
      {50, 50, 3, 2, 2, -5},      {40, 30, 2, 2, -3, 3},      {300, 200, 10, 10, 200, 120},
      {1000, 1, 5, 12, 10, 4},    {1, 700, 5, 3, 10, 4},      {7, 5, 3, 2, 10, 4},
      {80, 60, -1, 4, 10, 6},     {80, 60, 6, 8, 2, -2},      {120, 90, 40, 30, 3, 1},
      {64, 64, 3, 3, 2000, 30},   {90, 70, 4, 3, -200, 2},    {200, 150, 12, 12, 60, -3},
      {30, 20, 2, 1, 100000, 3},
  };
  for (const row& r : rows) {
    for (uint32_t seed : {0u, 7u, 123456789u, 4000000000u}) {
      genstate whole = makestate(r.w, r.h, gentest::realtype());
      whole.islandcount = r.islands;
      whole.lakecount = r.lakes;
      whole.islandsize = r.islandsize;
      whole.lakesize = r.lakesize;
      whole.randseed = seed;
      genstate windows = whole;
      // The running phases get no drawmap at all, so they must draw in storage of their own; the
      // check at the end confirms that they do not create one here either.
      windows.drawmap = {};
      gridbox wholebox = gridbox::whole(whole);
      reference::islandphase(whole, wholebox);
      reference::lakephase(whole, wholebox);
      gridbox box = gridbox::whole(windows);
      islandphase(windows, box);
      lakephase(windows, box);
      EXPECT_EQ(whole.classmap, windows.classmap)
          << r.w << "x" << r.h << " " << r.islands << "/" << r.lakes << " sizes " << r.islandsize
          << "/" << r.lakesize << " seed " << seed;
      EXPECT_EQ(whole.randseed, windows.randseed);
      EXPECT_TRUE(windows.drawmap.empty());
    }
  }
}
