#include <gtest/gtest.h>

#include <vector>

#include "generation/random.h"

using namespace kv;

TEST(RandInt, SequencesFromSeedZero) {
  struct row {
    int32_t range;
    std::vector<int32_t> draws;
  };
  const row rows[] = {
      {10, {0, 0, 8, 2, 2, 6, 3, 1}},
      {112, {0, 3, 96, 22}},
      {0, {0, 0, 0}},
      // A negative range counts as 2^32 + range: -1 gives randseed - 1, the
      // lowest range gives randseed / 2.
      {-1, {0, 134775813}},
      {INT32_MIN, {0, 67387907}},
  };
  for (const row& r : rows) {
    genstate g;
    std::vector<int32_t> got;
    for (size_t i = 0; i < r.draws.size(); ++i) got.push_back(randint(g, r.range));
    EXPECT_EQ(got, r.draws) << "range " << r.range;
  }
}

TEST(RandInt, EveryCallAdvancesTheState) {
  genstate g;
  randint(g, 0);
  EXPECT_EQ(g.randseed, 1u);
  randint(g, 5);
  EXPECT_EQ(g.randseed, 134775813u + 1u);
  // The state wraps modulo 2^32 and is read as unsigned: results stay in range.
  g.randseed = 0xFFFFFFFFu;
  for (int i = 0; i < 1000; ++i) {
    const int32_t r = randint(g, 7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
  }
}

TEST(RandInt, JumpingAheadLandsWhereTheDrawsWould) {
  for (uint32_t start : {0u, 1u, 0xFFFFFFFFu, 2463534242u}) {
    uint32_t state = start;
    for (uint64_t count = 0; count <= 70000; ++count) {
      if (count < 40 || count % 997 == 0 || count == 65536) {
        ASSERT_EQ(jumpahead(start, count), state) << start << " + " << count;
      }
      randint(state, 1);
    }
  }
  // The period is 2^32: a full turn comes back to the start.
  EXPECT_EQ(jumpahead(12345u, uint64_t{1} << 32), 12345u);
  EXPECT_EQ(jumpahead(12345u, (uint64_t{1} << 32) + 3), jumpahead(12345u, 3));
}
