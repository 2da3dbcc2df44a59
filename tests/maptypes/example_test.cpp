// The worked example of docs/map-types.md: the map type "Осень" made by kvrand make-type
// from the painted tile set and description in docs/example. It checks clean,
// loads, and over 100 seeds at the start-up settings and 100 at 256 x 256
// with 100 islands every shore cell gets a coast tile and plain ground never
// meets open water at a tile edge.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "catalogue/maptypes.h"
#include "generation/buildmap.h"
#include "platform/files.h"
#include "testsupport.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  const std::vector<uint8_t> b = kvtest::readfile(p);
  return std::string(b.begin(), b.end());
}

// Runs kvrand through the shell with both streams sent to out.txt and err.txt in the current
// folder. Each run overwrites the two files, so read them before the next call. WEXITSTATUS takes
// the program's exit code out of the wait status that std::system returns.
int run(const std::string& args) {
  const std::string command = std::string("\"") + KV_BIN_DIR + "/kvrand\" " + args + " >out.txt 2>err.txt";
  return WEXITSTATUS(std::system(command.c_str()));
}

struct measure {
  int32_t width, height, islands;
};

}  // namespace

TEST(WorkedExample, MadeFromTheRepositoryFilesItChecksCleanAndItsCoastsJoin) {
  kvtest::workfolder wf;
  fs::create_directories("maps/randomizer");
  const fs::path example = fs::path(KV_SOURCE_DIR) / "docs" / "example";
  ASSERT_EQ(run("make-type \"" + (example / "autumn.txt").string() + "\" \"" +
                (example / "autumn.png").string() + "\""),
            0)
      << slurp("err.txt");
  EXPECT_NE(slurp("out.txt").find("wrote\tmaps/autumn/blocks.bmp\n"), std::string::npos);
  ASSERT_EQ(run("check"), 0) << slurp("out.txt");
  EXPECT_EQ(slurp("out.txt"), "maps/randomizer/autumn.nfo: type 0 \"Осень\": no problems\n");

  kv::genstate g;
  kv::setdefaults(g);
  kv::loadmaptypes(g.mapsdir, g.maptypes);
  ASSERT_EQ(g.maptypes.size(), 1u);
  const kv::mapsdbtyp& t = g.maptypes[0];
  EXPECT_EQ(t.tilecount, 90);
  EXPECT_EQ(t.obstaclecount, 8);
  std::set<int> coast;
  // Several shore rules may name the same tile, so the set counts distinct tiles, not rules.
  for (int k = 0; k < t.shorerulecount; ++k) coast.insert(t.shoretile[k]);
  EXPECT_EQ(coast.size(), 14u);

  // The sheet's pixels: palette index of pixel (x, y) of tile n.
  const std::vector<uint8_t> sheet = kv::readwholefile(g.mapsdir + t.blocksfile);
  // A BMP header keeps the height little-endian from byte 22; the low two bytes suffice for a
  // sheet under 65,536 rows.
  const int height = sheet[22] | sheet[23] << 8;
  auto at = [&](int n, int x, int y) {
    // BMP rows are stored bottom up and the sheet holds ten tiles per row. In a sheet 576 pixels
    // high, tile 13 at y = 0 lies in stored row 575 - 64 = 511, from column 192.
    const int row = height - 1 - ((n / 10) * 64 + y);
    return sheet[1078 + static_cast<size_t>(row) * 640 + static_cast<size_t>((n % 10) * 64 + x)];
  };
  auto colours = [&](int first, int count) {
    std::set<uint8_t> out;
    for (int n = first; n < first + count; ++n)
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) out.insert(at(n, x, y));
    return out;
  };
  const std::set<uint8_t> ground = colours(t.landfirst, t.landrange);
  const std::set<uint8_t> sea = colours(t.waterfirst, t.waterrange);
  // clash can only tell land from water while the two palettes share no colour.
  for (uint8_t c : ground) ASSERT_EQ(sea.count(c), 0u) << int(c);
  auto clash = [&](uint8_t a, uint8_t c) {
    return (ground.count(a) && sea.count(c)) || (sea.count(a) && ground.count(c));
  };

  // Ordered pairs, (left, right) and (top, bottom). A pair met on many maps is stored once, so its
  // pixels are compared once.
  std::set<std::pair<int, int>> across, down;
  long shorecells = 0;
  for (const measure m : {measure{112, 112, 24}, measure{256, 256, 100}}) {
    for (int32_t seed = 0; seed < 100; ++seed) {
      // The defaults overwrite the map settings, so they come before the assignments below. t
      // refers into g.maptypes and is read again after this call, so the reset must leave that
      // list alone.
      kv::setdefaults(g);
      g.mapwidth = m.width;
      g.mapheight = m.height;
      g.islandcount = m.islands;
      g.maptype = 0;
      kv::preparegrids(g);
      g.randseed = static_cast<uint32_t>(seed);
      kv::buildmap(g);
      for (int32_t y = 0; y < m.height; ++y)
        for (int32_t x = 0; x < m.width; ++x) {
          const size_t i = static_cast<size_t>(y) * m.width + x;
          const uint16_t tile = g.tilemap[i];
          const bool shore = g.classmap[i] == t.minicolors[4] || g.classmap[i] == t.minicolors[5];
          // Fails both ways: a shore cell without a coast tile, and a coast tile on a cell that is
          // no shore.
          ASSERT_EQ(shore, coast.count(tile) > 0) << "seed " << seed << " cell " << x << "," << y;
          shorecells += shore;
          // Without the bound, i + 1 in the last column would be the first cell of the next row.
          if (x + 1 < m.width) across.emplace(tile, g.tilemap[i + 1]);
          if (y + 1 < m.height) down.emplace(tile, g.tilemap[i + m.width]);
        }
    }
  }
  // Keeps the per-cell check from passing on maps with hardly any shore.
  EXPECT_GT(shorecells, 100000);
  for (const auto& [a, c] : across) {
    int clashes = 0;
    for (int y = 0; y < 64; ++y) clashes += clash(at(a, 63, y), at(c, 0, y));
    EXPECT_EQ(clashes, 0) << "tiles " << a << " | " << c;
  }
  for (const auto& [a, c] : down) {
    int clashes = 0;
    for (int x = 0; x < 64; ++x) clashes += clash(at(a, x, 63), at(c, x, 0));
    EXPECT_EQ(clashes, 0) << "tiles " << a << " / " << c;
  }
  EXPECT_GT(across.size() + down.size(), 500u);
}
