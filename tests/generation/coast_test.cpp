/*
 * Checks how land spreads by a type's rules and where the coast is marked, mostly on maps drawn as
 * text. drawn() turns rows of characters into a classmap, landrulepasses() changes water cells
 * pass after pass until one makes no new land, markshore() turns the water still touching land
 * into shore, and picture() gives the result back as text. The order matters: shore is no longer
 * water, so the land rules would pass over cells already marked. Random maps are compared with a
 * literal version of the rules.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "generation/buildmap.h"
#include "generation/pipeline.h"
#include "genfixture.h"
#include "reference.h"

using namespace kv;
using gentest::makestate;

namespace {

// A state whose classmap is drawn row by row: '.' water, '#' land, digits as themselves.
genstate drawn(const std::vector<std::string>& rows, const mapsdbtyp& type) {
  // The first row sets the width for the whole map, so there must be at least one row and all must
  // be equally long.
  genstate g = makestate(int32_t(rows[0].size()), int32_t(rows.size()), type);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) {
      const char c = rows[y][x];
      // A digit stands for its value: '3' is shore, and '1' is the same as '.'.
      g.classmap[y * rows[0].size() + x] = c == '.' ? uint8_t{water} : c == '#' ? uint8_t{land} : uint8_t(c - '0');
    }
  return g;
}

// The way back from drawn(), with '/' closing each row. It is meant for values up to 9; a higher
// one comes out as some character after '9'.
std::string picture(const genstate& g) {
  std::string out;
  for (int32_t y = 0; y < g.mapheight; ++y) {
    for (int32_t x = 0; x < g.mapwidth; ++x) {
      const uint8_t c = g.classmap[size_t(y) * g.mapwidth + x];
      out += c == water ? '.' : c == land ? '#' : char('0' + c);
    }
    out += '/';
  }
  return out;
}

// The rules keep the order of the list, which counts: of two with the same mask, the later one
// decides.
mapsdbtyp withlandrules(std::vector<std::pair<uint8_t, uint16_t>> rules) {
  mapsdbtyp t = gentest::emptytype();
  for (const auto& [mask, result] : rules) {
    t.landmask[size_t(t.landrulecount)] = mask;
    t.landresult[size_t(t.landrulecount)] = result;
    ++t.landrulecount;
  }
  return t;
}

}  // namespace

// The bits run in reading order round the cell: 1, 2, 4 for the row above, 8 left, 16 right, 32,
// 64, 128 for the row below. Land above, above left and to the left gives 1 + 2 + 8 = 11.
TEST(NeighbourMask, BitsByPosition) {
  struct row {
    std::vector<std::string> map;
    int32_t x, y;
    uint8_t c;
    int mask;
  };
  const row rows[] = {
      {{"...", "..#", "..."}, 1, 1, land, 16},
      {{"##.", "#..", "..."}, 1, 1, land, 1 + 2 + 8},
      {{"..#", "...", "..."}, 1, 1, land, 4},
      {{"###", "#.#", "###"}, 1, 1, land, 255},
      {{"...", "...", "#.#"}, 1, 1, land, 32 + 128},
      {{"###", "###", "###"}, 0, 0, land, 16 + 64 + 128},  // top-left: nothing above or left
      {{"###", "###", "###"}, 2, 2, land, 1 + 2 + 8},      // bottom-right
      {{"###", "###", "###"}, 2, 0, land, 8 + 32 + 64},    // top-right
      {{"###", "###", "###"}, 0, 2, land, 2 + 4 + 16},     // bottom-left
      {{"1#3", "3.3", "#2#"}, 1, 1, shore, 4 + 8 + 16},    // any value, not only land
      {{".#.", "#.#", ".#."}, 1, 1, water, 1 + 4 + 32 + 128},  // the cell itself never counts
      {{"#.#"}, 1, 0, land, 8 + 16},                       // a single row
      {{"##", "##"}, 5, 0, land, 0},                       // outside the grid
  };
  for (const row& r : rows) {
    const genstate g = drawn(r.map, gentest::emptytype());
    EXPECT_EQ(reference::neighbourmask(g, r.x, r.y, r.c), r.mask)
        << r.map[0] << " (" << r.x << "," << r.y << ")";
    // The running passes take the mask of a cell from its row and the rows around it.
    if (r.x >= g.mapwidth) continue;
    // A row pointer needs a real cell, so the case outside the grid has been skipped. A missing
    // row above or below is passed as null and must count as no neighbours.
    const uint8_t* row = g.classmap.data() + size_t(r.y) * size_t(g.mapwidth);
    const uint8_t* up = r.y > 0 ? row - g.mapwidth : nullptr;
    const uint8_t* down = r.y + 1 < g.mapheight ? row + g.mapwidth : nullptr;
    EXPECT_EQ(rowmask(up, row, down, r.x, g.mapwidth, r.c), r.mask)
        << r.map[0] << " (" << r.x << "," << r.y << ")";
  }
}

TEST(LandRules, PassesAndResults) {
  struct row {
    const char* what;
    std::vector<std::string> map;
    std::vector<std::pair<uint8_t, uint16_t>> rules;
    // Includes the last pass, which makes no new land, so a map that nothing changes gives 1.
    int32_t passes;
    std::string after;  // after the land rules and the shore marking
  };
  // Cells change in place, left to right. With mask 8 in "#.....", cell 1 turns to land and cell 2
  // sees it in the same pass, so pass 2 finds nothing to do. With mask 16 in ".....#", only cell 4
  // changes in pass 1, then cell 3 and so on: five passes of growth and a sixth without.
  const row rows[] = {
      {"each cell sees its left neighbour changed: one pass does it all", {"#....."},
       {{8, 2}}, 2, "######/"},
      {"the land grows one cell a pass against the grid order", {".....#"}, {{16, 2}}, 6,
       "######/"},
      {"no rules: one pass, then the shore", {"#....."}, {}, 1, "#3..../"},
      {"contradicting rules: the later (water) wins, no second pass", {"#....."},
       {{8, 2}, {8, 1}}, 1, "#3..../"},
      {"contradicting rules: the later (land) wins", {"#....."}, {{8, 1}, {8, 2}}, 2,
       "######/"},
      {"a rule result 3 makes shore at once", {"#....."}, {{8, 3}}, 1, "#3..../"},
      {"a rule result outside the classes stays to the end", {"#...."}, {{8, 7}}, 1,
       "#7.../"},
      {"a result is written as its low 8 bits", {"#...."}, {{8, 258}}, 2, "#####/"},
      {"touching land only diagonally takes part in the rules", {".#", ".."}, {{4, 2}}, 2,
       "3#/#3/"},
      {"touching land only diagonally becomes shore", {".#", ".."}, {}, 1, "3#/33/"},
      {"a mask-0 rule never applies", {"....", "...."}, {{0, 2}}, 1, "..../..../"},
      {"no land at all: nothing to mark", {"...", "..."}, {{8, 2}}, 1, ".../.../"},
  };
  for (const row& r : rows) {
    genstate g = drawn(r.map, withlandrules(r.rules));
    EXPECT_EQ(landrulepasses(g), r.passes) << r.what;
    markshore(g);
    EXPECT_EQ(picture(g), r.after) << r.what;
  }

  // The rules of a real type close a channel one cell wide, not a wider one.
  genstate g = drawn({"#.#..#", "#.#..#", "######"}, gentest::realtype());
  // Column 1 has land on both sides (8 and 16) and fills in pass 1; pass 2 changes nothing. In
  // columns 3 and 4 each cell has land on one side only, so they stay water and become shore.
  EXPECT_EQ(landrulepasses(g), 2);
  markshore(g);
  EXPECT_EQ(picture(g), "###33#/###33#/######/");
}

TEST(LandRules, RealRulesLeaveNoWaterBesideLand) {
  genstate g = makestate(112, 112, gentest::realtype());
  g.randseed = 42;
  gridbox box = gridbox::whole(g);
  islandphase(g, box);
  lakephase(g, box);
  // Counted after the lakes, so the growth below comes from the land rules alone. More than one
  // pass means that at least one made new land.
  const int64_t before = gentest::countvalue(g.classmap, land);
  EXPECT_GT(landrulepasses(g), 1);
  EXPECT_GT(gentest::countvalue(g.classmap, land), before);
  markshore(g);
  for (int32_t y = 0; y < g.mapheight; ++y)
    for (int32_t x = 0; x < g.mapwidth; ++x) {
      const uint8_t c = g.classmap[size_t(y) * g.mapwidth + x];
      const uint8_t m = reference::neighbourmask(g, x, y, land);
      // Water left after the marking touches no land, not even at a corner.
      if (c == water) {
        EXPECT_EQ(m, 0) << x << "," << y;
      }
      if (c == shore) {
        // Bits 8 and 16 are left and right, 2 and 64 above and below. The marking adds no land, so
        // what the last rule pass left still holds here.
        EXPECT_NE(m, 0);
        // The rules of this type leave no water between land on opposite sides.
        EXPECT_FALSE((m & 8) && (m & 16)) << x << "," << y;
        EXPECT_FALSE((m & 2) && (m & 64)) << x << "," << y;
      }
    }
}

TEST(LandRules, SkippingUnchangedCoastsGivesTheLiteralResult) {
  // The literal phase: every cell of every pass, every rule in table order.
  auto literal = [](genstate& g) {
    const mapsdbtyp& t = g.maptypes[0];
    int32_t passes = 0;
    bool again = true;
    // This ends: a repeat needs a water cell turned into land, and land is never turned back.
    while (again) {
      ++passes;
      again = false;
      for (int32_t y = 0; y < g.mapheight; ++y)
        for (int32_t x = 0; x < g.mapwidth; ++x) {
          // A reference, so a change is seen by the cells that come later in the same pass.
          uint8_t& c = g.classmap[size_t(y) * g.mapwidth + x];
          if (c != water) continue;
          // Read once, before the rules: what one rule writes does not alter which later rules
          // match.
          const uint8_t m = reference::neighbourmask(g, x, y, land);
          if (m == 0) continue;
          int32_t last = -1;
          // There is no break on a match, so the last matching rule has the final word.
          for (int32_t k = 0; k < t.landrulecount; ++k)
            if (t.landmask[size_t(k)] == m) {
              c = uint8_t(t.landresult[size_t(k)]);
              last = k;
            }
          // Only new land asks for another pass, as masks count land alone; a cell turned into
          // shore or 7 changes no neighbour's mask.
          if (last >= 0 && c == land) again = true;
        }
    }
    return passes;
  };
  // The fixed seed makes a failing round come out the same on the next run.
  std::mt19937 rng(777);
  for (int round = 0; round < 300; ++round) {
    // Some rows wider than a word of 64 cells, where a candidate run crosses words.
    const int32_t w = 1 + int32_t(rng() % (round % 3 == 0 ? 200 : 40)), h = 1 + int32_t(rng() % 30);
    mapsdbtyp t = gentest::emptytype();
    // From 0 to 119 rules with random masks, so empty tables, repeated masks and mask 0 can all
    // occur.
    t.landrulecount = int32_t(rng() % 120);
    const uint16_t results[] = {land, land, land, water, shore, 7};
    for (int32_t k = 0; k < t.landrulecount; ++k) {
      t.landmask[size_t(k)] = uint8_t(rng());
      t.landresult[size_t(k)] = results[rng() % 6];
    }
    genstate a = makestate(w, h, t);
    // Between 0 and 39 per cent land; at 0 there is no coast for the rules to work on.
    const unsigned landshare = rng() % 40;
    for (int64_t i = 0; i < int64_t{w} * h; ++i)
      a.classmap[size_t(i)] = rng() % 100 < landshare ? land : water;
    // Copied before the rules run, so both versions start from the same cells.
    genstate b = a;
    const int32_t passes = landrulepasses(a);
    EXPECT_EQ(passes, literal(b)) << round;
    ASSERT_EQ(a.classmap, b.classmap) << round;
    // A few cells changed from outside afterwards (as a symmetric map's
    // join does): the rules again around them alone, as whole passes would.
    std::vector<int64_t> around;
    // Up to five cells, possibly the same one twice. With none the list is empty, and the count
    // must still match a whole pass that finds nothing.
    for (int k = 0, n = int(rng() % 6); k < n; ++k) {
      const auto i = static_cast<int64_t>(rng() % (uint32_t(w) * uint32_t(h)));
      const uint8_t values[] = {land, water, shore, 7};
      // Both grids get the same value, which may also take land away or put water back.
      a.classmap[size_t(i)] = b.classmap[size_t(i)] = values[rng() % 4];
      around.push_back(i);
    }
    // The first run ended with a pass that made no land, so water away from the edits still has
    // the mask it was last judged by and would stay as it is. Starting from the listed cells must
    // therefore give the grid and the pass count of a full run.
    EXPECT_EQ(landrulepasses(a, nullptr, &around), literal(b)) << round;
    ASSERT_EQ(a.classmap, b.classmap) << "again " << round;
  }
}
