// The coast measurement: maps built by the real pipeline with the bundled
// types. Every shore cell gets a coast tile from the shore rules (none falls
// back to a water tile), and no two neighbouring tiles put plain ground
// against open water along their common edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "bundled.h"
#include "generation/buildmap.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

struct sheet {
  int height = 0;
  std::vector<uint8_t> bytes;
  // Palette index of pixel (x, y) of tile n (y from the top of the tile).
  uint8_t at(int n, int x, int y) const {
    const int row = height - 1 - ((n / 10) * 64 + y);
    return bytes[1078 + static_cast<size_t>(row) * 640 + (n % 10) * 64 + x];
  }
};

sheet readsheet(const kv::genstate& g, const kv::mapsdbtyp& t) {
  sheet s;
  s.bytes = kv::readwholefile(g.mapsdir + t.blocksfile);
  s.height = static_cast<int>(s.bytes[22] | (s.bytes[23] << 8));
  return s;
}

// The palette indices used by a run of tiles.
std::set<uint8_t> colours(const sheet& s, int first, int count) {
  std::set<uint8_t> out;
  for (int n = first; n < first + count; ++n) {
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) out.insert(s.at(n, x, y));
    }
  }
  return out;
}

struct measure {
  int32_t width, height, islands;
};

}  // namespace

TEST(BundledMapTypes, EveryShoreCellGetsACoastTileAndCoastsJoin) {
  kvtest::bundledtypes b;
  kv::genstate& g = b.g;
  for (uint8_t type = 0; type < kv::maptypecount(g); ++type) {
    const kv::mapsdbtyp& t = g.maptypes[type];
    SCOPED_TRACE(kv::toutf8(t.name));
    std::set<int> coast;
    for (int k = 0; k < t.shorerulecount; ++k) coast.insert(t.shoretile[k]);
    const uint8_t shorecolour[2] = {t.minicolors[4], t.minicolors[5]};

    // Tiles met side by side (left, right) and one above the other (top, bottom).
    std::vector<uint8_t> across(static_cast<size_t>(t.tilecount) * t.tilecount, 0);
    std::vector<uint8_t> down(across.size(), 0);
    long shorecells = 0;

    for (const measure m : {measure{112, 112, 24}, measure{256, 256, 100}}) {
      for (int32_t seed = 0; seed < 100; ++seed) {
        kv::setdefaults(g);
        g.mapwidth = m.width;
        g.mapheight = m.height;
        g.islandcount = m.islands;
        g.maptype = type;
        kv::preparegrids(g);
        g.randseed = static_cast<uint32_t>(seed);
        kv::buildmap(g);

        for (int32_t y = 0; y < m.height; ++y) {
          for (int32_t x = 0; x < m.width; ++x) {
            const size_t i = static_cast<size_t>(y) * m.width + x;
            const uint16_t tile = g.tilemap[i];
            const bool shore = g.classmap[i] == shorecolour[0] || g.classmap[i] == shorecolour[1];
            ASSERT_EQ(shore, coast.count(tile) > 0)
                << "seed " << seed << " " << m.width << "x" << m.height << " cell " << x << "," << y
                << " tile " << tile;
            shorecells += shore;
            ASSERT_LT(tile, t.tilecount);
            if (x + 1 < m.width) across[tile * t.tilecount + g.tilemap[i + 1]] = 1;
            if (y + 1 < m.height) down[tile * t.tilecount + g.tilemap[i + m.width]] = 1;
          }
        }
      }
    }
    EXPECT_GT(shorecells, 100000);

    // Plain ground and open water never meet at a tile edge: a coast tile
    // always brings its beach and shallows to the edge it shares.
    const sheet s = readsheet(g, t);
    const std::set<uint8_t> ground = colours(s, t.landfirst, t.landrange);
    const std::set<uint8_t> sea = colours(s, t.waterfirst, t.waterrange);
    for (uint8_t c : ground) ASSERT_EQ(sea.count(c), 0u) << int(c);
    auto clash = [&](uint8_t a, uint8_t c) {
      return (ground.count(a) && sea.count(c)) || (sea.count(a) && ground.count(c));
    };
    int pairs = 0;
    for (int a = 0; a < t.tilecount; ++a) {
      for (int c = 0; c < t.tilecount; ++c) {
        const size_t k = static_cast<size_t>(a) * t.tilecount + c;
        if (across[k]) {
          ++pairs;
          int clashes = 0;
          for (int y = 0; y < 64; ++y) clashes += clash(s.at(a, 63, y), s.at(c, 0, y));
          EXPECT_EQ(clashes, 0) << "tiles " << a << " | " << c << " side by side";
        }
        if (down[k]) {
          ++pairs;
          int clashes = 0;
          for (int x = 0; x < 64; ++x) clashes += clash(s.at(a, x, 63), s.at(c, x, 0));
          EXPECT_EQ(clashes, 0) << "tiles " << a << " / " << c << " one above the other";
        }
      }
    }
    EXPECT_GT(pairs, 500);
  }
}
