// The bundled map types as the catalogue reads them: complete, consistent with
// their tile sheets, and with a coast table that leaves no mask uncovered.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <set>
#include <vector>

#include "bundled.h"
#include "platform/files.h"
#include "platform/text.h"
#include "testsupport.h"

using kv::mapsdbtyp;

namespace {


std::set<int> range(int first, int count) {
  std::set<int> out;
  for (int i = 0; i < count; ++i) out.insert(first + i);
  return out;
}

std::set<int> shoretiles(const mapsdbtyp& t) {
  std::set<int> out;
  for (int k = 0; k < t.shorerulecount; ++k) out.insert(t.shoretile[k]);
  return out;
}

std::set<int> obstacletiles(const mapsdbtyp& t) {
  std::set<int> out;
  for (const kv::obstyp& o : t.obstacles) out.insert(o.tiles.begin(), o.tiles.end());
  return out;
}

bool disjoint(const std::set<int>& a, const std::set<int>& b) {
  return std::none_of(a.begin(), a.end(), [&](int x) { return b.count(x) > 0; });
}

}  // namespace

TEST(BundledMapTypes, LoadWithTheirNamesInFileOrder) {
  kvtest::bundledtypes b;
  ASSERT_EQ(kv::maptypecount(b.g), 2);
  EXPECT_EQ(b.g.maptypes[0].name, kv::w1251("Умеренный"));
  EXPECT_EQ(b.g.maptypes[1].name, kv::w1251("Зимний"));
  EXPECT_EQ(b.g.maptypes[0].listname, b.g.maptypes[0].name);
  EXPECT_EQ(b.g.maptypes[1].listname, b.g.maptypes[1].name);
}

// Every non-zero mask of land around a water cell is either turned into land
// or drawn by a coast tile, never both: after the land rules every cell that
// stays water beside land has its coast tile.
TEST(BundledMapTypes, LandAndShoreRulesCoverEveryMaskOnce) {
  kvtest::bundledtypes b;
  for (const mapsdbtyp& t : b.g.maptypes) {
    SCOPED_TRACE(kv::toutf8(t.name));
    std::vector<int> seen(256, 0);
    for (int k = 0; k < t.landrulecount; ++k) {
      EXPECT_EQ(t.landresult[k], kv::land);
      ++seen[t.landmask[k]];
    }
    for (int k = 0; k < t.shorerulecount; ++k) {
      EXPECT_EQ(t.shoreclass[k], kv::shore);
      EXPECT_EQ(t.shorenear[k], kv::land);
      ++seen[t.shoremask[k]];
    }
    EXPECT_EQ(seen[0], 0);
    for (int m = 1; m < 256; ++m) EXPECT_EQ(seen[m], 1) << "mask " << m;
    // Land on two opposite sides cannot be drawn: such cells become land.
    for (int k = 0; k < t.shorerulecount; ++k) {
      const int m = t.shoremask[k];
      EXPECT_FALSE((m & 2) && (m & 64)) << m;
      EXPECT_FALSE((m & 8) && (m & 16)) << m;
    }
  }
}

TEST(BundledMapTypes, TileRangesObstaclesAndPassability) {
  kvtest::bundledtypes b;
  for (const mapsdbtyp& t : b.g.maptypes) {
    SCOPED_TRACE(kv::toutf8(t.name));
    const std::set<int> water = range(t.waterfirst, t.waterrange);
    const std::set<int> land = range(t.landfirst, t.landrange);
    const std::set<int> coast = shoretiles(t);
    const std::set<int> obstacles = obstacletiles(t);
    EXPECT_GE(water.size(), 3u);
    EXPECT_GE(land.size(), 3u);
    EXPECT_GE(coast.size(), 10u);
    EXPECT_TRUE(disjoint(water, land) && disjoint(water, coast) && disjoint(land, coast));
    EXPECT_TRUE(disjoint(obstacles, water) && disjoint(obstacles, land) && disjoint(obstacles, coast));
    for (const std::set<int>* s : {&water, &land, &coast, &obstacles}) {
      EXPECT_GE(*s->begin(), 0);
      EXPECT_LT(*s->rbegin(), t.tilecount);
    }

    // At least six obstacles from 1 x 1 to 3 x 3, each with tiles of its own.
    ASSERT_GE(t.obstaclecount, 6);
    ASSERT_EQ(t.obstacles.size(), static_cast<size_t>(t.obstaclecount));
    size_t tiles = 0;
    bool single = false, large = false;
    for (const kv::obstyp& o : t.obstacles) {
      EXPECT_TRUE(o.width >= 1 && o.width <= 3 && o.height >= 1 && o.height <= 3);
      single = single || (o.width == 1 && o.height == 1);
      large = large || (o.width == 3 && o.height == 3);
      tiles += o.tiles.size();
    }
    EXPECT_TRUE(single && large);
    EXPECT_EQ(obstacles.size(), tiles) << "obstacles share tiles";

    const std::vector<uint8_t> pass = kv::readwholefile(b.g.mapsdir + t.passfile);
    ASSERT_EQ(pass.size(), static_cast<size_t>(t.tilecount));
    for (int n : water) EXPECT_EQ(pass[n], 0) << n;
    for (int n : land) EXPECT_EQ(pass[n], 1) << n;
    for (int n : obstacles) EXPECT_EQ(pass[n], 0) << n;
    for (int n : coast) EXPECT_LE(pass[n], 1) << n;
  }
}

TEST(BundledMapTypes, TileSheetHasTheCutterLayoutAndTheTypePalette) {
  kvtest::bundledtypes b;
  for (const mapsdbtyp& t : b.g.maptypes) {
    SCOPED_TRACE(kv::toutf8(t.name));
    const std::vector<uint8_t> bmp = kv::readwholefile(b.g.mapsdir + t.blocksfile);
    ASSERT_GE(bmp.size(), 1078u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(kvtest::u32at(bmp, 10), 1078u);
    EXPECT_EQ(kvtest::u32at(bmp, 14), 40u);
    EXPECT_EQ(kvtest::u32at(bmp, 18), 640u);
    const uint32_t height = kvtest::u32at(bmp, 22);
    EXPECT_EQ(kvtest::u16at(bmp, 28), 8);
    EXPECT_EQ(kvtest::u32at(bmp, 30), 0u);
    ASSERT_GT(height, 0u);
    EXPECT_EQ(height % 64, 0u);
    EXPECT_EQ(bmp.size(), 1078u + 640u * height);
    EXPECT_EQ(kvtest::u32at(bmp, 2), bmp.size());
    EXPECT_EQ(t.tilecount, static_cast<int32_t>(height / 64 * 10));
    // The world file carries the type's palette with the tile pictures.
    for (int i = 0; i < 256; ++i) {
      EXPECT_EQ(bmp[54 + 4 * i + 2], t.palette[3 * i]) << i;
      EXPECT_EQ(bmp[54 + 4 * i + 1], t.palette[3 * i + 1]) << i;
      EXPECT_EQ(bmp[54 + 4 * i + 0], t.palette[3 * i + 2]) << i;
    }
  }
}

// The colour pass tests a colour again when it equals a later class number, so
// the minimap colours keep clear of 1 to 4; and the classes look apart.
TEST(BundledMapTypes, MinimapColoursSetTheClassesApart) {
  kvtest::bundledtypes b;
  for (const mapsdbtyp& t : b.g.maptypes) {
    SCOPED_TRACE(kv::toutf8(t.name));
    for (uint8_t c : t.minicolors) EXPECT_FALSE(c >= 1 && c <= 4) << int(c);
    auto colour = [&](int i) {
      const int e = t.minicolors[i];
      return std::array<int, 3>{t.palette[3 * e], t.palette[3 * e + 1], t.palette[3 * e + 2]};
    };
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 8; ++j) {
        if (i / 2 == j / 2) continue;
        const auto a = colour(i), c = colour(j);
        const int distance = std::abs(a[0] - c[0]) + std::abs(a[1] - c[1]) + std::abs(a[2] - c[2]);
        EXPECT_GE(distance, 60) << "classes " << i / 2 << " and " << j / 2;
      }
    }
  }
}
