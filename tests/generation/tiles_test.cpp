#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "generation/buildmap.h"
#include "generation/pipeline.h"
#include "generation/progress.h"
#include "generation/random.h"
#include "genfixture.h"
#include "reference.h"

using namespace kv;
using gentest::makestate;

namespace {

genstate withclasses(int32_t w, int32_t h, const std::vector<uint8_t>& classes,
                     const mapsdbtyp& type) {
  genstate g = makestate(w, h, type);
  std::copy(classes.begin(), classes.end(), g.classmap.begin());
  return g;
}

void addshorerule(mapsdbtyp& t, uint8_t cls, uint8_t near, uint8_t mask, uint16_t tile) {
  const auto k = size_t(t.shorerulecount++);
  t.shoreclass[k] = cls;
  t.shorenear[k] = near;
  t.shoremask[k] = mask;
  t.shoretile[k] = tile;
}

}  // namespace

TEST(BaseTiles, LandDrawsComeFirstAndRangesWrap) {
  mapsdbtyp t = gentest::emptytype();
  t.landfirst = 100;
  t.landrange = 50;
  t.waterfirst = 200;
  t.waterrange = 50;
  genstate g = withclasses(3, 1, {water, land, shore}, t);
  g.randseed = 77;
  genstate p;
  p.randseed = 77;
  const int32_t landdraw = randint(p, 50), waterdraw = randint(p, 50);
  reference::basetiles(g);
  EXPECT_EQ(g.tilemap[1], 100 + landdraw);
  EXPECT_EQ(g.tilemap[0], 200 + waterdraw);
  EXPECT_EQ(g.tilemap[2], 0);  // shore gets nothing here
  EXPECT_EQ(g.randseed, p.randseed);

  // Ranges 1 and 0 give the first tile; every cell still draws once.
  for (int32_t range : {1, 0}) {
    t.landrange = range;
    genstate r = withclasses(4, 1, {land, land, land, water}, t);
    reference::basetiles(r);
    EXPECT_EQ(std::vector<uint16_t>(r.tilemap.begin(), r.tilemap.begin() + 3),
              std::vector<uint16_t>(3, 100));
    EXPECT_EQ(gentest::drawsbetween(0, r.randseed), 4);
  }

  // waterfirst 65535 with a draw of 3 gives tile 2.
  t.waterfirst = 65535;
  t.waterrange = 10;
  uint32_t seed = 0;
  for (;; ++seed) {
    genstate q;
    q.randseed = seed;
    if (randint(q, 10) == 3) break;
  }
  genstate wrap = withclasses(1, 1, {water}, t);
  wrap.randseed = seed;
  reference::basetiles(wrap);
  EXPECT_EQ(wrap.tilemap[0], 2);
  EXPECT_EQ(wrap.tilemap[1], 0);  // the extra cell is never touched

  // A negative range: only the low 16 bits of the sum reach the tile.
  t.landfirst = 7;
  t.landrange = -1;
  genstate neg = withclasses(1, 1, {land}, t);
  neg.randseed = 5;
  genstate q;
  q.randseed = 5;
  const uint32_t big = static_cast<uint32_t>(randint(q, -1));
  reference::basetiles(neg);
  EXPECT_EQ(neg.tilemap[0], uint16_t(big + 7));
}

TEST(ShoreTiles, LastMatchingRuleDecides) {
  // Row: land, shore, water, shore, land, 9
  //      0     1      2      3      4     5
  mapsdbtyp t = gentest::emptytype();
  t.waterfirst = 500;
  t.waterrange = 4;
  addshorerule(t, shore, land, 8, 10);       // land left of it
  addshorerule(t, shore, land, 8, 11);       // same rule later: 11 stands
  addshorerule(t, land, shore, 16, 20);      // land with shore on its right: replaces its tile
  addshorerule(t, water, land, 0, 30);       // mask 0: no land neighbour
  addshorerule(t, shore, water, 8, 40);      // the shore at 3 by its water neighbour ...
  addshorerule(t, shore, land, 16, 41);      // ... and later by its land neighbour: 41 stands
  addshorerule(t, 9, land, 8, 0);            // a rule giving tile 0 to a value of no class
  genstate g = withclasses(6, 1, {land, shore, water, shore, land, 9}, t);
  std::fill(g.tilemap.begin(), g.tilemap.end() - 1, 1);
  g.tilemap[5] = 123;
  reference::shoretiles(g);
  EXPECT_EQ(g.tilemap[0], 20);
  EXPECT_EQ(g.tilemap[1], 11);
  EXPECT_EQ(g.tilemap[2], 30);
  EXPECT_EQ(g.tilemap[3], 41);
  EXPECT_EQ(g.tilemap[4], 1);   // shore on its left (mask 8): no rule
  EXPECT_EQ(g.tilemap[5], 0);
  EXPECT_EQ(g.randseed, 0u);    // no draws
  const std::vector<uint8_t> classes(g.classmap.begin(), g.classmap.end() - 1);
  EXPECT_EQ(classes, (std::vector<uint8_t>{land, shore, water, shore, land, 9}));
}

TEST(ShoreTiles, FallbackGivesUnmatchedShoreAWaterTile) {
  mapsdbtyp t = gentest::emptytype();
  t.waterfirst = 500;
  t.waterrange = 4;
  addshorerule(t, shore, land, 8, 10);
  addshorerule(t, shore, land, 16, 0);  // matches, but gives tile 0
  // land, shore (rule 10), shore (no rule), shore (rule 0), land, 7
  genstate g = withclasses(6, 1, {land, shore, shore, shore, land, 7}, t);
  g.tilemap[2] = 0;
  reference::shoretiles(g);
  EXPECT_EQ(g.tilemap[1], 10);
  EXPECT_EQ(g.tilemap[3], 0);
  g.randseed = 9;
  genstate p;
  p.randseed = 9;
  const int32_t first = randint(p, 4), second = randint(p, 4);
  reference::shorefallback(g);
  EXPECT_EQ(g.tilemap[1], 10);
  EXPECT_EQ(g.tilemap[2], 500 + first);
  EXPECT_EQ(g.tilemap[3], 500 + second);
  EXPECT_EQ(g.tilemap[5], 0);  // not shore: no fallback
  EXPECT_EQ(g.randseed, p.randseed);
}

TEST(ColourPass, DrawCountsFollowTheColours) {
  struct row {
    std::array<uint8_t, 8> colours;
    std::vector<uint8_t> classes;
    int64_t draws;
    std::vector<std::vector<uint8_t>> allowed;  // per cell
  };
  const std::vector<uint8_t> classes = {water, land, shore, obstacle, 0, 7, 200, water};
  const row rows[] = {
      // Water becomes 2, is then tested as land and ends as 9: two draws.
      {{2, 2, 9, 9, 30, 31, 40, 41}, classes, 2 + 1 + 1 + 1 + 0 + 0 + 0 + 2,
       {{9}, {9}, {30, 31}, {40, 41}, {0}, {7}, {200}, {9}}},
      {{50, 51, 60, 61, 70, 71, 80, 81}, classes, 4 + 1,
       {{50, 51}, {60, 61}, {70, 71}, {80, 81}, {0}, {7}, {200}, {50, 51}}},
      // A colour 1 is never tested again; 4 from shore is tested as obstacle.
      {{1, 1, 4, 4, 4, 4, 1, 1}, classes, 1 + 2 + 2 + 1 + 1,
       {{1}, {1}, {1}, {1}, {0}, {7}, {200}, {1}}},
  };
  for (const row& r : rows) {
    mapsdbtyp t = gentest::emptytype();
    t.minicolors = r.colours;
    genstate g = withclasses(int32_t(r.classes.size()), 1, r.classes, t);
    g.randseed = 31337;
    colourpass(g);
    EXPECT_EQ(gentest::drawsbetween(31337, g.randseed), r.draws);
    for (size_t i = 0; i < r.classes.size(); ++i) {
      const auto& ok = r.allowed[i];
      EXPECT_NE(std::find(ok.begin(), ok.end(), g.classmap[i]), ok.end()) << i;
    }
    EXPECT_EQ(g.classmap.back(), 0);
  }
}

TEST(TilePass, GivesTheTilesAndDrawsOfTheThreeTilePhases) {
  // Maps built up to the shore marking, with the real rules, with rules that
  // leave many shore cells to the fallback (and one giving tile 0), and with
  // rules for land and water cells too; plus the hand-made rows above, whose
  // tiles do not start at 0.
  mapsdbtyp sparse = gentest::realtype();
  sparse.shorerulecount = 0;
  addshorerule(sparse, shore, land, 8, 10);
  addshorerule(sparse, shore, land, 16, 0);
  addshorerule(sparse, land, shore, 16, 20);
  addshorerule(sparse, water, land, 0, 30);
  struct row {
    int32_t w, h, islands, lakes;
    const mapsdbtyp* type;
  };
  const mapsdbtyp real = gentest::realtype();
  const row rows[] = {{112, 112, 24, 12, &real}, {300, 80, 60, 30, &real},
                      {112, 112, 24, 12, &sparse}, {1, 200, 5, 3, &sparse}, {200, 1, 5, 3, &real}};
  for (const row& r : rows) {
    for (uint32_t seed : {0u, 99u, 3000000000u}) {
      genstate a = makestate(r.w, r.h, *r.type);
      a.islandcount = r.islands;
      a.lakecount = r.lakes;
      a.randseed = seed;
      gridbox box = gridbox::whole(a);
      islandphase(a, box);
      lakephase(a, box);
      applylandrules(a);
      markshore(a);
      genstate b = a;
      reference::basetiles(a);
      reference::shoretiles(a);
      const int64_t uncovered = std::count_if(a.classmap.begin(), a.classmap.end() - 1, [&](const uint8_t& c) {
        return c == shore && a.tilemap[size_t(&c - a.classmap.data())] == 0;
      });
      reference::shorefallback(a);
      EXPECT_EQ(tilepass(b), uncovered) << r.w << "x" << r.h << " seed " << seed;
      EXPECT_EQ(a.tilemap, b.tilemap) << r.w << "x" << r.h << " seed " << seed;
      EXPECT_EQ(a.randseed, b.randseed);
    }
  }
  mapsdbtyp t = gentest::emptytype();
  t.landfirst = 100;
  t.landrange = 7;
  t.waterfirst = 500;
  t.waterrange = 4;
  addshorerule(t, shore, land, 8, 10);
  addshorerule(t, land, shore, 16, 20);
  addshorerule(t, 9, land, 8, 0);
  genstate a = withclasses(7, 2, {land, shore, shore, water, shore, land, 9,
                                  water, water, land, shore, land, water, 9}, t);
  std::fill(a.tilemap.begin(), a.tilemap.end() - 1, 3);
  a.tilemap[2] = 0;
  a.randseed = 5;
  genstate b = a;
  reference::basetiles(a);
  reference::shoretiles(a);
  reference::shorefallback(a);
  EXPECT_EQ(tilepass(b), 1);
  EXPECT_EQ(a.tilemap, b.tilemap);
  EXPECT_EQ(a.randseed, b.randseed);
}

TEST(TilePass, ACancelStopsTheSplitPassesOnEveryThread) {
  // A sink whose cancel was asked for before the passes start: the parts
  // check it between stretches of rows, on their own threads too.
  struct cancelling : progress {
    cancelling() { cancel(); }
    void report(stage, double) override {}
  } sink;
  for (int32_t threads : {1, 2}) {
    genstate g = makestate(1024, 1100, gentest::realtype());
    g.threads = threads;
    g.report = &sink;
    EXPECT_THROW(tilepass(g), cancelled) << threads;
    EXPECT_THROW(colourpass(g), cancelled) << threads;
    g.report = nullptr;
    EXPECT_NO_THROW(tilepass(g));
  }
}
