// Tiled's own sample tilesets and maps, as Tiled users have them (copied from
// the installed Debian package tiled; skipped where it is absent): two colours
// out of a set of four make types that check clean, whose maps follow Tiled's
// tile probabilities and stand multi-tile objects whole; tilesets for other
// grids are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clirun.h"
#include "testsupport.h"

namespace fs = std::filesystem;
using kvtest::kvrand;
using kvtest::slurp;

namespace {

const fs::path examples = "/usr/share/doc/tiled/examples";

// Copies the samples into the work folder; false when the package is absent.
bool copysamples(const std::vector<std::string>& names) {
  for (const std::string& n : names)
    if (!fs::exists(examples / n)) return false;
  for (const std::string& n : names) fs::copy_file(examples / n, fs::path(n).filename());
  fs::create_directories("maps/randomizer");
  fs::create_directories("temp");
  return true;
}

#define SAMPLES(...)                                                                                  \
  if (!copysamples({__VA_ARGS__}))                                                                    \
  GTEST_SKIP() << "Tiled's samples (Debian package tiled, " << examples.string() << ") are not installed"

// The tile numbers of the cells of a map generate --tmx wrote (global id - 1).
std::vector<int> cellsof(const std::string& tmx) {
  const size_t from = tmx.find("<data encoding=\"csv\">") + 21, to = tmx.find("</data>");
  std::vector<int> out;
  int n = -1;
  for (char c : tmx.substr(from, to - from)) {
    if (c >= '0' && c <= '9') {
      n = (n < 0 ? 0 : n * 10) + (c - '0');
    } else if (n >= 0) {
      out.push_back(n - 1);
      n = -1;
    }
  }
  if (n >= 0) out.push_back(n - 1);
  return out;
}

// The share, in per cent, of the cells of tiles [some, somend) among those of
// tiles [first, end).
double share(const std::vector<int>& cells, int some, int somend, int first, int end) {
  double in = 0, of = 0;
  for (int t : cells) {
    if (t >= first && t < end) ++of;
    if (t >= some && t < somend) ++in;
  }
  EXPECT_GT(of, 5000);
  return 100 * in / of;
}

// A 256 x 256 map of the type, through its Tiled export.
std::vector<int> bigmap(const std::string& type) {
  const kvtest::runresult r = kvrand({"generate", "--type", type, "--width", "256", "--height", "256", "--seed", "5",
                                      "--save", "compact", "--name", "big", "--tmx", "big.tmx"});
  EXPECT_EQ(r.status, 0) << r.err;
  return cellsof(slurp("big.tmx"));
}

TEST(tiledsamples, DesertsDirtAndDesertFollowTiledsProbabilities) {
  kvtest::workfolder wf;
  SAMPLES("desert.tsx", "tmw_desert_spacing.png", "desert.tmx");
  std::vector<std::string> args = {"make-type", "--from-tsx", "desert.tsx", "--land", "Dirt", "--water", "Desert",
                                   "--name", "Desert", "--files", "desert"};
  // Dirt has no tiles of the two diagonal coasts, and Tiled may not turn its tiles.
  kvtest::runresult r = kvrand(args);
  ASSERT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--allow-gaps"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("desert.tsx"), std::string::npos) << r.err;
  // Colour 4 is Dirt: land and water one colour, named.
  args[6] = "4";
  r = kvrand(args);
  ASSERT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("один и тот же цвет «Dirt»"), std::string::npos) << r.err;

  args[6] = "Desert";
  args.push_back("--allow-gaps");
  r = kvrand(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("left out: 0, 1, 2"), std::string::npos) << r.err;  // Brick and Cobblestone
  EXPECT_NE(r.err.find("probability 0, which Tiled places only by hand, are left out: 45"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("8 plain water tiles follow Tiled's probabilities as 107 sheet tiles"), std::string::npos)
      << r.err;
  const kvtest::runresult check = kvrand({"check"});
  EXPECT_EQ(check.status, 0) << check.out;
  // The sample map names the tileset: the same type from it.
  args[2] = "desert.tmx";
  args[8] = "Desert2";
  args[10] = "desert2";
  ASSERT_EQ(kvrand(args).status, 0);
  EXPECT_EQ(slurp("maps/desert2/blocks.bmp"), slurp("maps/desert/blocks.bmp"));

  // Tiled's weights: the sand 1, each of its seven decorations 0.01; the
  // water range holds the sand 100 times, then the decorations once each.
  const std::vector<int> cells = bigmap("Desert");
  EXPECT_NEAR(share(cells, 100, 107, 0, 107), 100 * 0.07 / 1.07, 1.0);
}

TEST(tiledsamples, TheOutdoorMapsGrassAndWaterStandTreesWhole) {
  kvtest::workfolder wf;
  SAMPLES("orthogonal-outside.tmx.gz", "buch-outdoor.png");
  kvtest::runresult r = kvrand({"make-type", "--from-tsx", "orthogonal-outside.tmx.gz", "--land", "Grass", "--water",
                                "Water", "--name", "Outdoor", "--files", "outdoor"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("12 plain land tiles follow Tiled's probabilities as 66 sheet tiles"), std::string::npos)
      << r.err;
  // The large trees, 4 x 4 tiles of the picture, each one obstacle; a log across two.
  EXPECT_NE(r.err.find("one obstacle of 4 x 4 cells from tile 159"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("one obstacle of 4 x 4 cells from tile 163"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("one obstacle of 2 x 1 cells from tile 253"), std::string::npos) << r.err;
  const kvtest::runresult check = kvrand({"check"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("no problems"), std::string::npos) << check.out;

  // The sprouts, 0.1 each of six, before the plain grass, 1 each of six: the
  // land range after the 16 water tiles holds each sprout once, then each
  // grass ten times.
  const std::vector<int> cells = bigmap("Outdoor");
  EXPECT_NEAR(share(cells, 16, 22, 16, 82), 100 * 0.6 / 6.6, 1.0);
}

TEST(tiledsamples, TilesetsForOtherGridsAreRefused) {
  kvtest::workfolder wf;
  SAMPLES("isometric_grass_and_water.tmx", "isometric_grass_and_water.png",
          "isometric_staggered_grass_and_water.tmx.gz", "hexagonal-mini.tmx", "hexmini.png");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"isometric_grass_and_water.tmx", "«isometric»"},
      {"isometric_staggered_grass_and_water.tmx.gz", "«staggered»"},
      {"hexagonal-mini.tmx", "«hexagonal»"},
  };
  for (const auto& [file, says] : cases) {
    SCOPED_TRACE(file);
    const std::vector<std::string> before = kvtest::mapsfolder();
    const kvtest::runresult r = kvrand({"make-type", "--from-tsx", file, "--land", "Grass", "--water", "Water",
                                        "--name", "Iso", "--files", "iso"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    EXPECT_EQ(kvtest::mapsfolder(), before);
  }
  // The isometric map's tileset on its own: refused for its grid.
  std::string tmx = slurp("isometric_grass_and_water.tmx");
  const size_t from = tmx.find("<tileset"), to = tmx.find("</tileset>") + 10;
  kvtest::writefile("iso.tsx", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + tmx.substr(from, to - from));
  const kvtest::runresult r = kvrand({"make-type", "--from-tsx", "iso.tsx", "--land", "Grass", "--water", "Water",
                                      "--name", "Iso", "--files", "iso"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("iso.tsx"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("«isometric»"), std::string::npos) << r.err;
}

}  // namespace
