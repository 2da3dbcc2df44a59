/*
 * Builds whole maps from small sets of numbers and checks what comes out: equal grids for equal
 * seeds, recorded fingerprints, odd settings, refusals and several thread counts. A build that
 * should succeed mostly starts from prepared(), which sizes the grids and sets shapes and seed.
 * buildmap then works in place, leaving minimap colours in classmap, tiles in tilemap and the
 * moved-on seed in randseed, so a second build needs a fresh state. Comparing randseed along with
 * the grids shows whether the same number of draws was taken.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "generation/buildmap.h"
#include "generation/pipeline.h"
#include "generation/random.h"
#include "genfixture.h"
#include "reference.h"
#include "teststate.h"
#include "platform/errors.h"

using namespace kv;
using gentest::makestate;

namespace {

// The tables below fill this by position, so a moved or added field shifts their numbers. Counts
// and sizes may be zero or negative; such rows are there on purpose.
struct settings {
  int32_t w, h, islands, lakes, islandsize, lakesize, objects;
};

// The type put in is realtype(), as type 0; a test that wants another replaces maptypes
// afterwards.
genstate prepared(const settings& s, uint32_t seed) {
  genstate g = makestate(s.w, s.h, gentest::realtype());
  kvtest::setshapes(g, {s.islands, s.lakes, s.islandsize, s.lakesize, s.objects});
  g.randseed = seed;
  return g;
}

}  // namespace

TEST(BuildMap, SameSeedSameMap) {
  const settings s{112, 112, 24, 12, 10, 4, 100};
  genstate a = prepared(s, 123456);
  genstate b = prepared(s, 123456);
  buildmap(a);
  buildmap(b);
  EXPECT_EQ(a.classmap, b.classmap);
  EXPECT_EQ(a.tilemap, b.tilemap);
  EXPECT_EQ(a.randseed, b.randseed);
  // A seed only one higher must already give another tilemap; classmap is not compared for it.
  genstate c = prepared(s, 123457);
  buildmap(c);
  EXPECT_NE(a.tilemap, c.tilemap);
}

// Fingerprints (FNV-1a) of classmap (minimap colours) and tilemap and the final
// randseed, recorded once. Any change to a draw, its order or a real-number step
// shows here.
TEST(BuildMap, RegressionFingerprints) {
  struct row {
    settings s;
    uint32_t seed;
    uint64_t colours, tiles;
    uint32_t randseed;
  };
  const row rows[] = {
      {{112, 112, 24, 12, 10, 4, 100}, 0u, 0x78ca021cfacda2bdull, 0xf67312f967114ac8ull, 4260523858u},
      {{112, 112, 24, 12, 10, 4, 100}, 1u, 0xd4d61689ca404135ull, 0xee48a083190d7627ull, 3716917141u},
      {{112, 112, 24, 12, 10, 4, 100}, 2147483648u, 0xdf3da025c7afacb9ull, 0xd3c8817dfad9ba9eull, 3799141521u},
      {{200, 120, 40, 20, 15, 6, 500}, 7u, 0xa458bf2217a3356eull, 0x1e9c47ca15107a03ull, 1785306863u},
      {{64, 48, 5, 30, 20, 2, 50}, 99u, 0x4a4bef07a5ca43f6ull, 0x3bf85866a767ac93ull, 1121433522u},
      {{37, 91, 3, 3, 1, 0, 20}, 5u, 0xdf09a1095575c88full, 0xa68699961dfce9f8ull, 409739391u},
      {{80, 60, 10, 8, 2, 0, 200}, 3u, 0xb8c4ed518f833f84ull, 0xafb852c534a577d4ull, 1592558335u},
      {{5, 5, 2, 1, 3, 1, 30}, 11u, 0x22ce40f3ad8b30a9ull, 0x408714670bbbbcc9ull, 2146382213u},
      {{150, 40, 60, 10, 7, 9, 300}, 3735928559u, 0xff44113f9b758f68ull, 0xda5fcb7991ade051ull, 4282874057u},
  };
  for (const row& r : rows) {
    genstate g = prepared(r.s, r.seed);
    buildmap(g);
    // The fingerprint leaves out the extra last cell and takes tile numbers low byte first by
    // shifting, so the recorded values do not depend on the machine's byte order.
    const uint64_t colours = gentest::fingerprint(g.classmap);
    const uint64_t tiles = gentest::fingerprint(g.tilemap);
    EXPECT_EQ(colours, r.colours) << r.s.w << "x" << r.s.h << " seed " << r.seed;
    EXPECT_EQ(tiles, r.tiles);
    // A draw steps the seed to seed * 134775813 + 1, which runs through all 2^32 values before it
    // repeats. An equal end seed therefore means an equal number of draws, modulo 2^32.
    EXPECT_EQ(g.randseed, r.randseed);
  }
}

TEST(BuildMap, EdgeSettingsRunCleanly) {
  const settings rows[] = {
      {112, 112, 24, 12, 1, 4, 100},   {112, 112, 24, 12, 2, 4, 100},
      {112, 112, 3, 12, -7, 4, 100},   {112, 112, 24, 12, 10, 0, 100},
      {112, 112, 24, 2, 10, -9, 100},  {112, 112, 0, 0, 10, 4, 100},
      {112, 112, -1, -1, 10, 4, 100},  {112, 112, 24, 12, 10, 4, -1},
      {112, 112, 24, 12, 10, 4, 0},    {1, 1, 24, 12, 10, 4, 100},
      {5, 5, 24, 12, 10, 4, 100},      {4, 9, 24, 12, 10, 4, 100},
      {1, 300, 5, 5, 50, 4, 100},      {300, 1, 5, 5, 50, 4, 100},
      {40, 40, 2, 2, 5000, 3000, 10},
  };
  // The minicolors of realtype(), which are what a finished classmap holds in place of classes; a
  // change to that list has to be made here too.
  const std::vector<uint8_t> colours = {10, 11, 20, 21, 30, 31, 40, 41};
  for (const settings& s : rows) {
    for (uint32_t seed : {0u, 17u}) {
      genstate g = prepared(s, seed);
      ASSERT_NO_THROW(buildmap(g)) << s.w << "x" << s.h;
      // The bound leaves out the extra last cell: it holds 0, which is no minimap colour, and is
      // checked on its own below.
      for (size_t i = 0; i + 1 < g.classmap.size(); ++i)
        ASSERT_NE(std::find(colours.begin(), colours.end(), g.classmap[i]), colours.end());
      EXPECT_EQ(g.classmap.back(), 0);
      EXPECT_EQ(g.tilemap.back(), 0);
      EXPECT_EQ(g.drawmap.back(), 0);
    }
  }
}

TEST(BuildMap, HugeShapesStayInsideTheGrid) {
  // A shape of radius about 2^31 cells: its corners lie billions of cells out,
  // its outline misses the grid and the fill from the centre takes all of it.
  genstate g = makestate(30, 20, gentest::realtype());
  g.randseed = 3;
  reference::drawshape(g, land, INT32_MAX, 4);
  // 30 x 20 = 600 cells, so the shape took the whole grid. A filled cell is marked 0 in drawmap,
  // which makestate had set to 1.
  EXPECT_EQ(gentest::countvalue(g.classmap, land), 600);
  EXPECT_EQ(gentest::countvalue(g.drawmap, 0), 600);
  // drawsbetween steps the generator from 3 until it meets randseed: seven draws, even at this
  // radius.
  EXPECT_EQ(gentest::drawsbetween(3, g.randseed), 2 + 5);
  // The same drawn in a window of its own, as a build draws it.
  genstate w = makestate(30, 20, gentest::realtype());
  // The same start seed gives both versions the same draws, so grid and end seed must agree.
  w.randseed = 3;
  gridbox box = gridbox::whole(w);
  drawshape(w, land, INT32_MAX, int64_t{4}, box);
  EXPECT_EQ(w.classmap, g.classmap);
  EXPECT_EQ(w.randseed, g.randseed);
}

TEST(MapSize, RefusesSizesOutsideTheGridLimits) {
  struct row {
    int32_t w, h;
    bool ok;
  };
  // The limit is on the product: 268435456 cells pass, one more in a single column does not.
  // INT32_MAX squared leaves 1 in its low 32 bits, so a product cut to 32 bits would let that size
  // through.
  const row rows[] = {
      {1, 1, true},        {112, 112, true},       {16384, 16384, true},
      {1, 268435456, true}, {268435456, 1, true},  {0, 5, false},
      {5, 0, false},       {-1, 5, false},         {5, -112, false},
      {16385, 16384, false}, {1, 268435457, false}, {INT32_MAX, INT32_MAX, false},
      {INT32_MIN, INT32_MIN, false},
  };
  for (const row& r : rows) {
    if (r.ok)
      EXPECT_NO_THROW(checkmapsize(r.w, r.h)) << r.w << "x" << r.h;
    else
      EXPECT_THROW(checkmapsize(r.w, r.h), refusal) << r.w << "x" << r.h;
  }
  // EXPECT_THROW does not compare the message, hence the try block. FAIL() is reached only when
  // nothing was thrown.
  try {
    checkmapsize(0, 5);
    FAIL();
  } catch (const refusal& e) {
    EXPECT_EQ(e.usertext(),
              "Недопустимый размер карты: 0 × 5. Ширина и высота должны быть не меньше 1, а "
              "клеток не больше 268435456 (16384 × 16384).");
  }
}

TEST(BuildMap, RefusesUnpreparedGridsAndMissingTypes) {
  genstate g = makestate(20, 20, gentest::realtype());
  g.mapwidth = 21;  // the grids were sized for 20 x 20
  EXPECT_THROW(buildmap(g), refusal);
  g.mapwidth = 0;
  EXPECT_THROW(buildmap(g), refusal);
  // The width is right again, so only the type is wrong: index 1 in a list of one, then index 0 in
  // an empty list.
  g.mapwidth = 20;
  g.maptype = 1;
  EXPECT_THROW(buildmap(g), refusal);
  g.maptypes.clear();
  g.maptype = 0;
  EXPECT_THROW(buildmap(g), refusal);
  // A refusal comes before any draw or write: after four of them the seed is still 0 and all 20 x
  // 20 = 400 cells are still water.
  EXPECT_EQ(g.randseed, 0u);
  EXPECT_EQ(gentest::countvalue(g.classmap, water), 400);
}

TEST(BuildMap, TheSameMapOnAnyNumberOfThreads) {
  // Maps big enough to be split; the second type chains its colours (a colour
  // that is also a class draws again), which keeps its colour pass whole.
  mapsdbtyp chained = gentest::realtype();
  chained.minicolors[1] = land;
  struct row {
    settings s;
    // Points at one of the two local types, which must outlive the rows.
    const mapsdbtyp* type;
  };
  const mapsdbtyp real = gentest::realtype();
  // Shapes drawn side by side: leaking outlines (sizes 1 and 2, negative
  // sizes), lakes with no islands before them, shapes cut by the map's edges.
  const row rows[] = {{{1100, 1000, 60, 40, 80, 30, 400}, &real},
                      {{2048, 520, 30, 30, 3, 2, 100}, &real},
                      {{1030, 1030, 10, 10, 40, 20, 50}, &chained},
                      {{1024, 1024, 20, 20, 2, -3, 50}, &real},
                      {{1024, 1100, -1, 25, 5, 60, 50}, &real},
                      {{1200, 1000, 40, 40, 1, -7, 50}, &real}};
  // The smallest of these maps has 1024 x 1024 = 1048576 cells; a smaller one might not be split
  // and would then prove nothing.
  for (const row& r : rows) {
    genstate one = prepared(r.s, 77);
    // Replaces the realtype() that prepared() put in; maptype stays 0, so the list needs just this
    // one entry.
    one.maptypes = {*r.type};
    buildmap(one);
    for (int32_t threads : {1, 2, 3, 8}) {
      genstate many = prepared(r.s, 77);
      many.maptypes = {*r.type};
      many.threads = threads;
      buildmap(many);
      EXPECT_EQ(one.classmap, many.classmap) << r.s.w << "x" << r.s.h << " on " << threads;
      EXPECT_EQ(one.tilemap, many.tilemap);
      EXPECT_EQ(one.randseed, many.randseed);
    }
  }
}
