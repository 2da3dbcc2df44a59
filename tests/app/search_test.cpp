/*
 * Runs the seed search and checks its answers against a slow, plain one: each seed's whole map
 * built and measured by itself. Both sides start from the same generator settings and the same
 * seed range; the plain side then filters and sorts its own list, and the search must return those
 * seeds, in that order where the order is checked. Other tests hold a measurement of the land
 * alone, and the map packs, to the same figures. The parsers for conditions, seed ranges and
 * shards, on which the searches rest, have a test of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <atomic>
#include <vector>

#include "../maptypes/bundled.h"
#include "app/mapbatch.h"
#include "app/seedsearch.h"
#include "app/seedrange.h"
#include "generation/buildmap.h"
#include "platform/errors.h"

using namespace kv;

namespace {

// Stays false for the whole program, so no search or pack below is cut short and the counts can be
// compared in full.
const std::atomic<bool> nostop{false};

// Every statistic of one seed by the plain way: a whole map, measured.
mapstats bruteforce(genstate g, int32_t seed) { return measureseed(g, seed, passtable(g)); }

}  // namespace

TEST(Search, MatchesABruteForceCheckOverTheRange) {
  kvtest::bundledtypes b;
  genstate& g = b.g;
  g.maptype = 1;
  g.mapwidth = 60;
  g.mapheight = 50;
  g.islandcount = 10;
  searchsettings s;
  s.seeds = parseseedrange("-20+200");
  // Commas and spaces both separate conditions. Land stands first on purpose: with no ranking
  // given, the first condition's statistic ranks the hits.
  s.where = parseconditions("land>=25, islands>=3 lakes>=1 largest<=80");
  // More than the 200 seeds of the range, so the limit drops no match and the lists can be
  // compared whole.
  s.top = 1000;
  s.jobs = 2;
  const searchresult r = runsearch(g, s, nullptr, nostop);

  std::vector<searchhit> expected;
  for (int64_t k = 0; k < s.seeds.size(); ++k) {
    const int32_t seed = s.seeds.seed(k);
    const mapstats m = bruteforce(g, seed);
    // The parsed conditions again, written by hand so that the parser is tested too. Land and
    // largest are compared as percentages, islands and lakes as counts.
    if (m.landshare() >= 25 && m.islands >= 3 && m.lakes >= 1 && m.largestshare() <= 80)
      expected.push_back({seed, m});
  }
  // Between 6 and 189 of the 200 seeds must match; otherwise a search that keeps everything or
  // nothing could pass.
  ASSERT_GT(expected.size(), 5u);
  ASSERT_LT(expected.size(), 190u);
  // Ranked by the first condition's statistic, highest first, ties by seed.
  std::stable_sort(expected.begin(), expected.end(), [](const searchhit& a, const searchhit& c) {
    // Equal shares compare as false both ways, and the stable sort then leaves them in the
    // ascending seed order in which the list was filled.
    return a.stats.landshare() > c.stats.landshare();
  });
  EXPECT_EQ(r.searched, 200);
  EXPECT_EQ(r.matched, static_cast<int64_t>(expected.size()));
  ASSERT_EQ(r.hits.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.hits[i].seed, expected[i].seed);
    EXPECT_EQ(r.hits[i].stats.islands, expected[i].stats.islands);
    // Neither coast nor obstacles is in the conditions, so a hit must carry figures beyond those
    // that decided the match.
    EXPECT_EQ(r.hits[i].stats.coast, expected[i].stats.coast);
    EXPECT_EQ(r.hits[i].stats.obstacles, expected[i].stats.obstacles);
  }

  // The first three matches in seed order, whatever the jobs, and top with --by.
  s.first = 3;
  for (int jobs : {1, 2}) {
    s.jobs = jobs;
    const searchresult f = runsearch(g, s, nullptr, nostop);
    std::vector<int32_t> seeds;
    for (const searchhit& h : f.hits) seeds.push_back(h.seed);
    std::vector<int32_t> want;
    // Expected is sorted by land by now, so the range is walked again to find the three earliest
    // matching seeds.
    for (int64_t k = 0; k < s.seeds.size() && want.size() < 3; ++k)
      if (std::any_of(expected.begin(), expected.end(), [&](const searchhit& h) { return h.seed == s.seeds.seed(k); }))
        want.push_back(s.seeds.seed(k));
    EXPECT_EQ(seeds, want) << jobs;
  }
  // Zero turns the limit on first matches off again, and the ranking over the whole range counts
  // once more.
  s.first = 0;
  s.top = 2;
  s.by = statkey::lakes;
  s.ascending = true;
  const searchresult t = runsearch(g, s, nullptr, nostop);
  ASSERT_EQ(t.hits.size(), 2u);
  // Seeds may tie on the fewest lakes, so the lake count of the top hit is checked and not its
  // seed. The list is not empty here, as asserted above.
  const int64_t fewest = std::min_element(expected.begin(), expected.end(), [](const searchhit& a, const searchhit& c) {
                           return a.stats.lakes < c.stats.lakes;
                         })->stats.lakes;
  EXPECT_EQ(t.hits[0].stats.lakes, fewest);
}

TEST(Search, MeasuringOnlyTheLandGivesTheWholeMapsLandStatistics) {
  kvtest::bundledtypes b;
  genstate& g = b.g;
  g.maptype = 0;
  for (int32_t seed : {0, 7, -3}) {
    genstate h = g;
    // Negative seeds wrap modulo 2^32: -3 becomes 4294967293.
    h.randseed = static_cast<uint32_t>(seed);
    preparegrids(h);
    const mapstats land = buildmeasured(h, statlevel::land);
    // Built from g, which the land-only build of the copy h has not touched, so the two
    // measurements share no grids.
    const mapstats whole = bruteforce(g, seed);
    EXPECT_EQ(land.land, whole.land);
    EXPECT_EQ(land.islands, whole.islands);
    EXPECT_EQ(land.lakes, whole.lakes);
    EXPECT_EQ(land.largestisland, whole.largestisland);
    EXPECT_EQ(land.coast, -1);  // not measured at this level
  }
}

TEST(Search, ConditionsAndRanges) {
  // Mixes a space, a comma and a double space as separators, and uses each of the six operators
  // once.
  const std::vector<condition> c = parseconditions("land>=30 islands>8,largest<=40  lakes=2 coast!=0 obstacles<3");
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[1].key, statkey::islands);
  EXPECT_EQ(c[1].op, condition::gt);
  EXPECT_EQ(c[3].op, condition::eq);
  EXPECT_DOUBLE_EQ(c[0].value, 30);
  // Besides missing parts, unknown names and trailing text, values that are not finite are
  // refused: nothing is >= NaN, and every count differs from infinity, so such a condition would
  // keep no seed or all of them.
  for (const char* bad : {"land", "land>=", "sea>=3", ">=3", "land>=3x", "land=>3", "land>=nan", "land>=NaN",
                          "land>=inf", "land<-inf", "lakes!=infinity"})
    EXPECT_THROW(parseconditions(bad), refusal) << bad;

  // The first minus is a sign and the second the dash of the range: -5 to 4, both ends included,
  // is 10 seeds.
  seedrange r = parseseedrange("-5-4");
  EXPECT_EQ(r.first, -5);
  EXPECT_EQ(r.size(), 10);
  // Narrows r in place to the second of every three seeds, so seed(2) is -4 + 2 * 3 = 2.
  parseshard("2/3", r);
  EXPECT_EQ(r.size(), 3);  // -4, -1, 2
  EXPECT_EQ(r.seed(0), -4);
  EXPECT_EQ(r.seed(2), 2);
  // The other form, start and count. Its second seed is 2147483647, the largest allowed, so this
  // range just fits.
  r = parseseedrange("2147483646+2");
  EXPECT_EQ(r.seed(1), INT32_MAX);
  // Seeds are 32-bit: a range past the largest seed would wrap.
  for (const char* bad : {"5-4", "1-", "x", "1+0", "3000000000-3000000001", "2147483647+2", "0+4294967296"})
    EXPECT_THROW(parseseedrange(bad), refusal) << bad;
  // Shards are numbered from 1 up to their count, so 0/3 and 4/3 fall outside.
  for (const char* bad : {"0/3", "4/3", "1/0", "1"}) EXPECT_THROW(parseshard(bad, r), refusal) << bad;
}

// search, stats and the map packs measure one map alike: every figure of
// every seed, exactly, on sizes whose grids have no whole rows to spare.
TEST(Search, FiguresEqualThoseOfWholeMapsForEverySeed) {
  kvtest::bundledtypes b;
  genstate& g = b.g;
  for (auto [width, height, type] : {std::tuple{37, 23, 0}, std::tuple{61, 9, 1}}) {
    SCOPED_TRACE(width);
    g.maptype = static_cast<uint8_t>(type);
    g.mapwidth = width;
    g.mapheight = height;
    g.islandcount = 6;
    searchsettings s;
    s.seeds = parseseedrange("86600+150");
    s.top = 1000;
    s.jobs = 2;
    // True of every map, so all 150 seeds come back as hits, each with its passability measured.
    s.where = parseconditions("passable>=0");
    const searchresult found = runsearch(g, s, nullptr, nostop);
    batchsettings pack;
    pack.seeds = s.seeds;
    pack.jobs = 2;
    const std::vector<batchitem> made = runbatch(g, pack, nullptr, nostop);
    ASSERT_EQ(found.hits.size(), 150u);
    ASSERT_EQ(made.size(), 150u);
    for (const searchhit& h : found.hits) {
      // The pack's maps stand in seed order while the hits are ranked, so a hit finds its partner
      // by its distance from the first seed: 86607 is at index 7.
      const batchitem& m = made[static_cast<size_t>(h.seed - 86600)];
      ASSERT_EQ(m.seed, h.seed);
      EXPECT_EQ(h.stats.width, m.stats.width);
      EXPECT_EQ(h.stats.height, m.stats.height);
      for (statkey key : {statkey::land, statkey::water, statkey::islands, statkey::lakes, statkey::largest,
                          statkey::coast, statkey::fallbacks, statkey::obstacles, statkey::passable})
        EXPECT_EQ(statvalue(h.stats, key), statvalue(m.stats, key)) << h.seed << " " << statname(key);
    }
  }
}

// The figures of symmetric, masked and bordered maps, searched, equal those
// measured map by map.
TEST(Search, NewFiguresMatchABruteForceMeasurement) {
  kvtest::bundledtypes b;
  genstate& g = b.g;
  g.maptype = 0;
  g.mapwidth = 48;
  g.mapheight = 40;
  g.islandcount = 12;
  for (symmetry sym : {symmetry::none, symmetry::mirrorx}) {
    SCOPED_TRACE(symmetryname(sym));
    g.plan.sym = sym;
    g.plan.margin = sym == symmetry::none ? 0 : 2;
    searchsettings s;
    s.seeds = parseseedrange("500+300");
    s.where = parseconditions("parts<=12 bigislands>=1 edgeland<=110 smallest>=2 reachable>=95");
    // The same figures go to measureseed below; with another value there the two sides could count
    // bigislands differently.
    s.figures.big = 40;
    s.top = 1000;
    s.jobs = 2;
    const searchresult r = runsearch(g, s, nullptr, nostop);
    std::vector<int32_t> expected;
    for (int64_t k = 0; k < s.seeds.size(); ++k) {
      const int32_t seed = s.seeds.seed(k);
      const mapstats m = measureseed(g, seed, passtable(g), s.figures);
      if (m.partspread() <= 12 && m.bigislands >= 1 && m.edgeland <= 110 && m.smallestisland >= 2 &&
          m.reachable >= 95)
        expected.push_back(seed);
      // Checked for every seed, matching or not: the margin keeps land off the edge, and mirrored
      // parts hold equal land, so their spread is exactly 0.
      if (sym != symmetry::none) {
        EXPECT_EQ(m.edgeland, 0) << seed;
        EXPECT_DOUBLE_EQ(m.partspread(), 0.0) << seed;
      }
    }
    ASSERT_GT(expected.size(), 3u);
    ASSERT_LT(expected.size(), 297u);
    std::vector<int32_t> found;
    for (const searchhit& h : r.hits) found.push_back(h.seed);
    // Only which seeds were found matters here, so the ranking is undone before comparing.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
  }
}

// Whatever the conditions and the ranking, the search keeps and orders the
// seeds a check of every whole map would, though it stops measuring a map at
// its first failed condition and builds no more of it than it measures.
TEST(Search, EveryStepOfMeasuringKeepsWhatWholeMapsWould) {
  kvtest::bundledtypes b;
  genstate& g = b.g;
  g.mapwidth = 64;
  g.mapheight = 48;
  g.islandcount = 9;
  g.lakecount = 5;
  struct searchcase {
    const char* where;
    const char* by;  // "" for the default ranking
    uint8_t type;
  };
  const std::vector<searchcase> cases = {
      {"land>=30 islands>=4 largest<=70 lakes>=1", "", 0},
      {"lakes>=1", "coast", 0},
      {"land>=50, coast>=250 passable>=40", "-obstacles", 1},
      {"obstacles>=10 land<=40", "", 0},
      {"", "-passable", 1},
      {"water>=60 fallbacks=0", "islands", 0},
      {"edgeland<=40 smallest>=2", "-parts", 0},
      {"bigislands>=1 reachable>=90", "smallest", 1},
  };
  for (const searchcase& c : cases) {
    SCOPED_TRACE(std::string(c.where) + " by " + c.by);
    g.maptype = c.type;
    searchsettings s;
    s.seeds = parseseedrange("500+300");
    s.where = parseconditions(c.where);
    // An empty text leaves the default ranking in place; otherwise parseby returns the key and
    // sets the direction through its second argument.
    if (*c.by) s.by = parseby(c.by, s.ascending);
    s.top = 1000;
    s.jobs = 2;
    const searchresult r = runsearch(g, s, nullptr, nostop);

    // The expected order takes its key and direction from the search's own rule. Each case has a
    // condition or a ranking, so there is a key to read.
    const searchranking order = rankingof(s);
    std::vector<searchhit> expected;
    for (int64_t k = 0; k < s.seeds.size(); ++k) {
      const mapstats m = bruteforce(g, s.seeds.seed(k));
      // With no conditions all_of is true, and every seed is expected.
      if (std::all_of(s.where.begin(), s.where.end(), [&](const condition& w) { return w.holds(m); }))
        expected.push_back({s.seeds.seed(k), m});
    }
    ASSERT_GT(expected.size(), 3u);
    // With conditions at least one seed must be rejected; without them all 300 match, so the bound
    // is doubled to 600 to let them through.
    ASSERT_LT(expected.size(), 300u * (*c.where ? 1 : 2));
    std::stable_sort(expected.begin(), expected.end(), [&](const searchhit& a, const searchhit& h) {
      const double va = statvalue(a.stats, *order.key), vh = statvalue(h.stats, *order.key);
      return order.ascending ? va < vh : va > vh;
    });
    EXPECT_EQ(r.searched, 300);
    EXPECT_EQ(r.matched, static_cast<int64_t>(expected.size()));
    ASSERT_EQ(r.hits.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(r.hits[i].seed, expected[i].seed) << i;
      // Holds even where neither condition nor ranking asks for passability: a kept hit ends up
      // fully measured.
      EXPECT_EQ(r.hits[i].stats.passable, expected[i].stats.passable) << i;
    }
  }
}
