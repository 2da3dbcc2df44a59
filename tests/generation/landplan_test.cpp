#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "generation/buildmap.h"
#include "generation/landplan.h"
#include "generation/mapstats.h"
#include "generation/pipeline.h"
#include "genfixture.h"
#include "platform/errors.h"
#include "teststate.h"

using namespace kv;
using gentest::makestate;

namespace {

// The cells (x, y) must equal under the symmetry, written out plainly.
std::vector<std::pair<int32_t, int32_t>> imagesof(symmetry s, int32_t w, int32_t h, int32_t x, int32_t y) {
  switch (s) {
    case symmetry::none: return {};
    case symmetry::mirrorx: return {{w - 1 - x, y}};
    case symmetry::mirrory: return {{x, h - 1 - y}};
    case symmetry::mirrorxy: return {{w - 1 - x, y}, {x, h - 1 - y}, {w - 1 - x, h - 1 - y}};
    case symmetry::rotate180: return {{w - 1 - x, h - 1 - y}};
    case symmetry::rotate90: return {{w - 1 - y, x}, {w - 1 - x, h - 1 - y}, {y, h - 1 - x}};
  }
  return {};
}

// The first cell that differs from an image of it, as text; empty when none.
std::string asymmetry(const genstate& g, symmetry s) {
  const int32_t w = g.mapwidth, h = g.mapheight;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (auto [ix, iy] : imagesof(s, w, h, x, y))
        if (g.classmap[size_t(y) * w + x] != g.classmap[size_t(iy) * w + ix])
          return "(" + std::to_string(x) + "," + std::to_string(y) + ") vs (" + std::to_string(ix) + "," +
                 std::to_string(iy) + ")";
  return {};
}

// realtype's land rules close channels the same way in every direction; a
// rule that only grows land leftwards is changed by every mirror.
mapsdbtyp lopsidedtype() {
  mapsdbtyp t = gentest::realtype();
  t.landmask[t.landrulecount] = 16;
  t.landresult[t.landrulecount] = land;
  ++t.landrulecount;
  return t;
}

genstate planned(int32_t w, int32_t h, const mapsdbtyp& type, symmetry s, uint32_t seed) {
  genstate g = makestate(w, h, type);
  kvtest::setshapes(g, {w * h / 150, w * h / 600, 6, 3, w * h / 4});
  g.plan.sym = s;
  g.randseed = seed;
  return g;
}

}  // namespace

TEST(LandPlan, EverySymmetryGivesASymmetricClassGridWithObstacles) {
  const std::vector<std::pair<int32_t, int32_t>> sizes{{41, 41}, {40, 40}, {57, 31}, {30, 45}, {9, 9}};
  for (const mapsdbtyp& type : {gentest::realtype(), lopsidedtype()}) {
    for (symmetry s : symmetries()) {
      if (s == symmetry::none) continue;
      int64_t obstacles = 0;
      for (auto [w, h] : sizes) {
        if (s == symmetry::rotate90 && w != h) continue;
        for (uint32_t seed : {0u, 7u, 123456u}) {
          genstate g = planned(w, h, type, s, seed);
          const mapstats st = buildmeasured(g, statlevel::full);
          obstacles += st.obstacles;
          EXPECT_EQ(asymmetry(g, s), "") << symmetryname(s) << " " << w << "x" << h << " seed " << seed;
          EXPECT_GT(gentest::countvalue(g.classmap, land) + gentest::countvalue(g.classmap, obstacle), 0);
        }
      }
      EXPECT_GT(obstacles, 0) << symmetryname(s);
    }
  }
}

TEST(LandPlan, ASymmetricMapIsTheSameOnAnyNumberOfThreads) {
  genstate a = planned(300, 300, gentest::realtype(), symmetry::rotate90, 99);
  genstate b = planned(300, 300, gentest::realtype(), symmetry::rotate90, 99);
  a.threads = 1;
  b.threads = 4;
  buildmap(a);
  buildmap(b);
  EXPECT_EQ(a.classmap, b.classmap);
  EXPECT_EQ(a.tilemap, b.tilemap);
}

TEST(LandPlan, SymmetricObstaclesStandAtEveryImageOrNowhere) {
  std::array<cellrect, 4> out;
  // A quarter turn of a 3 x 2 rectangle on a 20 x 20 map.
  ASSERT_EQ(symmetricimages(symmetry::rotate90, 20, 20, {2, 5, 3, 2}, out), 4);
  EXPECT_EQ(out[1], (cellrect{13, 2, 2, 3}));
  EXPECT_EQ(out[2], (cellrect{15, 13, 3, 2}));
  EXPECT_EQ(out[3], (cellrect{5, 15, 2, 3}));
  // A rectangle centred on the mirror is its own image.
  EXPECT_EQ(symmetricimages(symmetry::mirrorx, 21, 10, {9, 1, 3, 2}, out), 1);
  EXPECT_EQ(symmetricimages(symmetry::mirrorxy, 20, 10, {1, 1, 2, 2}, out), 4);
  EXPECT_EQ(out[3], (cellrect{17, 7, 2, 2}));

  // All land: a 2 x 2 obstacle straddling the axis of a mirror but not
  // centred on it would overlap its image, and is not placed.
  mapsdbtyp t = gentest::emptytype();
  t.obstacles = {{2, 2, {1, 2, 3, 4}}};
  t.obstaclecount = 1;
  genstate g = makestate(21, 21, t);
  gentest::fillclass(g, land);
  g.plan.sym = symmetry::rotate180;
  g.objectcount = 400;
  g.randseed = 5;
  const int32_t placed = placeobstacles(g);
  EXPECT_GT(placed, 0);
  EXPECT_EQ(placed % 2, 0);
  EXPECT_EQ(gentest::countvalue(g.classmap, obstacle), 4 * placed);
  EXPECT_EQ(asymmetry(g, symmetry::rotate180), "");
}

TEST(LandPlan, RotationNeedsASquareMap) {
  genstate g = planned(40, 41, gentest::realtype(), symmetry::rotate90, 1);
  EXPECT_THROW(buildmap(g), refusal);
  g.plan.sym = symmetry::rotate180;
  EXPECT_NO_THROW(buildmap(g));
}

TEST(LandPlan, AMaskGivesLandWhereItIsLight) {
  // A 12 x 9 picture: a light block and a light ring around a dark hole;
  // on maps of several sizes it is scaled by nearest sample.
  const int32_t mw = 12, mh = 9;
  std::vector<uint8_t> rgba(size_t(mw) * mh * 4, 0);
  auto set = [&](int32_t x, int32_t y, std::array<uint8_t, 4> c) {
    for (int i = 0; i < 4; ++i) rgba[(size_t(y) * mw + x) * 4 + i] = c[size_t(i)];
  };
  for (int32_t y = 0; y < mh; ++y)
    for (int32_t x = 0; x < mw; ++x) {
      if (x >= 1 && x <= 4 && y >= 1 && y <= 6) set(x, y, {255, 255, 255, 255});
      if (x >= 6 && x <= 10 && y >= 2 && y <= 7 && !(x == 8 && y >= 4 && y <= 5)) set(x, y, {200, 140, 90, 255});
    }
  set(0, 8, {255, 255, 255, 0});  // light but transparent: water
  set(11, 0, {100, 100, 100, 255});  // darker than half: water
  const auto mask = std::make_shared<const landmask>(maskfromrgba(mw, mh, rgba, "test"));
  EXPECT_EQ(mask->light[size_t(8) * mw], 0);
  EXPECT_EQ(mask->light[11], 0);
  EXPECT_EQ(mask->light[size_t(1) * mw + 1], 1);

  for (auto [w, h] : std::vector<std::pair<int32_t, int32_t>>{{48, 36}, {120, 90}, {61, 47}}) {
    genstate g = makestate(w, h, gentest::realtype());
    kvtest::setshapes(g, {-1, -1, 6, 3, 50});
    g.plan.mask = mask;
    buildmeasured(g, statlevel::full);
    int64_t checkedland = 0, checkedwater = 0;
    for (int32_t y = 2; y + 2 < h; ++y)
      for (int32_t x = 2; x + 2 < w; ++x) {
        bool alllight = true, alldark = true;
        for (int32_t dy = -2; dy <= 2; ++dy)
          for (int32_t dx = -2; dx <= 2; ++dx) {
            const bool light = masklight(*mask, x + dx, y + dy, w, h);
            alllight = alllight && light;
            alldark = alldark && !light;
          }
        const uint8_t c = g.classmap[size_t(y) * w + x];
        if (alllight) {
          EXPECT_TRUE(c == land || c == obstacle) << x << "," << y << " on " << w << "x" << h;
          ++checkedland;
        }
        if (alldark) {
          EXPECT_EQ(c, water) << x << "," << y << " on " << w << "x" << h;
          ++checkedwater;
        }
      }
    EXPECT_GT(checkedland, 0);
    EXPECT_GT(checkedwater, 0);
  }
}

TEST(LandPlan, AMaskKeepsTheIslandsAndLakesOnTopOfIt) {
  const auto mask = std::make_shared<const landmask>(landmask{1, 1, {0}, "dark"});
  genstate plain = planned(80, 80, gentest::realtype(), symmetry::none, 3);
  genstate masked = planned(80, 80, gentest::realtype(), symmetry::none, 3);
  masked.plan.mask = mask;
  buildmap(plain);
  buildmap(masked);
  // A wholly dark mask is the open water a map starts from.
  EXPECT_EQ(plain.classmap, masked.classmap);
  EXPECT_EQ(plain.tilemap, masked.tilemap);
}

TEST(LandPlan, AMarginKeepsLandAwayFromEveryEdge) {
  const auto lightmask = std::make_shared<const landmask>(landmask{1, 1, {1}, "light"});
  for (symmetry s : {symmetry::none, symmetry::mirrorxy, symmetry::rotate90}) {
    for (bool masked : {false, true}) {
      for (uint32_t seed : {1u, 2u, 3u}) {
        genstate g = planned(50, 50, lopsidedtype(), s, seed);
        g.plan.margin = 3;
        if (masked) g.plan.mask = lightmask;
        buildmeasured(g, statlevel::full);
        int64_t landinside = 0;
        for (int32_t y = 0; y < 50; ++y)
          for (int32_t x = 0; x < 50; ++x) {
            const uint8_t c = g.classmap[size_t(y) * 50 + x];
            const bool island = c == land || c == obstacle;
            const bool border = x < 3 || y < 3 || x >= 47 || y >= 47;
            if (border) {
              EXPECT_FALSE(island) << x << "," << y << " " << symmetryname(s);
            }
            landinside += island;
          }
        EXPECT_GT(landinside, 0);
        EXPECT_EQ(asymmetry(g, s), "");
      }
    }
  }
}

// The copy and the join over the orbits, against the rule written out
// plainly: every cell of an orbit takes the value of the orbit's first cell
// in grid order, which (joining) if still water first takes that of the
// first other cell that is not. Sides odd and even, thin and square, small
// and with whole blocks of the quarter turn.
TEST(LandPlan, OrbitsCopyAndJoinAsTheirFirstCellsSay) {
  const std::vector<std::pair<int32_t, int32_t>> sizes = {{1, 1},   {2, 3},   {5, 5},   {6, 6},   {7, 4},  {1, 9},
                                                          {17, 17}, {40, 40}, {49, 49}, {67, 67}, {64, 64},
                                                          // whole blocks of 64 x 64 cells in a quarter and below its diagonal
                                                          {256, 256}, {259, 259}};
  for (symmetry s : symmetries())
    for (auto [w, h] : sizes) {
      if (s == symmetry::rotate90 && w != h) continue;
      SCOPED_TRACE(std::string(symmetryname(s)) + " " + std::to_string(w) + "x" + std::to_string(h));
      genstate g = makestate(w, h, gentest::realtype());
      g.plan.sym = s;
      uint32_t r = 12345u + static_cast<uint32_t>(w * 31 + h);
      for (uint8_t& c : g.classmap) {
        r = r * 1103515245u + 12345u;
        c = (r >> 16) % 3 == 0 ? land : water;  // a third land: joins happen
      }
      const std::vector<uint8_t> start = g.classmap;
      const auto orbit = [&, w = w, h = h](int32_t x, int32_t y) {
        std::vector<size_t> cells = {size_t(y) * w + x};
        for (auto [ix, iy] : imagesof(s, w, h, x, y)) cells.push_back(size_t(iy) * w + ix);
        std::sort(cells.begin(), cells.end());
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
        return cells;
      };
      for (bool join : {false, true}) {
        std::vector<uint8_t> expected = start;
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) {
            const std::vector<size_t> cells = orbit(x, y);
            uint8_t first = start[cells[0]];
            if (join && first == water)
              for (size_t k = 1; k < cells.size(); ++k)
                if (start[cells[k]] != water) {
                  first = start[cells[k]];
                  break;
                }
            expected[size_t(y) * w + x] = first;
          }
        g.classmap = start;
        if (join) {
          std::vector<int64_t> all(size_t(w) * h);
          for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int64_t>(i);
          joinorbits(g, all);
        } else {
          copyorbits(g);
        }
        EXPECT_EQ(g.classmap, expected) << (join ? "join" : "copy");
      }
    }
}

