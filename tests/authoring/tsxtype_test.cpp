// A map type from a Tiled tileset: which tiles become what, the coast
// patterns filled by flips and turns, passability from a tile property, the
// scaling of tiles to 64 pixels, and what is refused.
#include "authoring/tsxtype.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "authoring/coastmodel.h"
#include "authoring/tilepicture.h"
#include "authoring/tsxparts.h"
#include "output/tilesheet.h"
#include "platform/errors.h"
#include "tsxfixture.h"

using namespace kv;

namespace {

using rgb = std::array<int, 3>;
using kvtest::tsxtilespec;
const rgb landrgb = {40, 160, 40};

struct fixture {
  tsxdefinition d;
  rgbaimage picture;
};

fixture tileset(const std::vector<tsxtilespec>& tiles) {
  return {parsetsxdefinition(kvtest::tsxdocument(tiles), "set.tsx"), kvtest::tsxpicture(tiles)};
}

std::vector<tsxtilespec> allpatterns() { return kvtest::tsxallpatterns(); }
int markof(uint32_t id) { return kvtest::tsxmark(id); }

tsxtypeoptions options() { return {"set.tsx", "Land", "Water", "Tiled", "tiled", std::nullopt, false}; }

// The colour of pixel (x, y) of sheet tile n.
rgb pixel(const typeplan& p, int n, int x, int y) {
  const size_t at =
      static_cast<size_t>((n / sheetcolumns * tileside + y) * sheetrowbytes + n % sheetcolumns * tileside + x);
  const size_t e = p.pixels.at(at);
  return {p.palette[3 * e], p.palette[3 * e + 1], p.palette[3 * e + 2]};
}

bool near(const rgb& a, const rgb& b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) <= 6;
}

// The tile of the tileset sheet tile n was made of, by its mark.
int madeof(const typeplan& p, int n) {
  const rgb c = pixel(p, n, 32, 32);
  for (int id = 0; id < 32; ++id)
    if (near(c, {markof(id), markof(id), markof(id)})) return id;
  return -1;
}

// The land corners sheet tile n shows, by the quarters' colours.
int cornersshown(const typeplan& p, int n) {
  int corners = 0;
  for (int k = 0; k < 4; ++k)
    if (near(pixel(p, n, k & 1 ? 52 : 12, k & 2 ? 52 : 12), landrgb)) corners |= 1 << k;
  return corners;
}

TEST(tsxtype, laysoutbasevariantscoastsandobstacles) {
  std::vector<tsxtilespec> tiles = allpatterns();
  tiles.push_back({0});                                 // 17: a second water tile
  tiles.push_back({cornerupleft | cornerupright, 2});   // 18: outweighs tile 3
  tiles.push_back({cornerupleft | cornerdownleft, 1});  // 19: as likely as tile 5, which comes first
  tiles.push_back({-2});                                // 20: nothing
  const fixture f = tileset(tiles);
  const tsxtype t = plantsxtype(f.d, f.picture, options());
  const typeplan& p = t.plan;
  EXPECT_EQ(p.waterfirst, 0);
  EXPECT_EQ(p.watercount, 2);
  EXPECT_EQ(p.landfirst, 2);
  EXPECT_EQ(p.landcount, 1);
  EXPECT_EQ(p.coastfirst, 3);
  EXPECT_EQ(p.nocoast, 0);
  EXPECT_EQ(madeof(p, 0), 0);
  EXPECT_EQ(madeof(p, 1), 17);
  EXPECT_EQ(madeof(p, 2), 15);
  const std::vector<int> patterns = coastpatterns();
  for (size_t c = 0; c < patterns.size(); ++c) {
    SCOPED_TRACE(patterns[c]);
    const int n = p.coastfirst + static_cast<int>(c);
    EXPECT_EQ(madeof(p, n), patterns[c] == 3 ? 18 : patterns[c]);
    EXPECT_EQ(cornersshown(p, n), patterns[c]);
  }
  // The obstacle, and nothing of the transparent tile; the rock stands on land.
  ASSERT_EQ(p.obstacles.size(), 1u);
  EXPECT_EQ(p.obstacles[0].tiles, std::vector<uint16_t>{17});
  EXPECT_EQ(madeof(p, 17), 16);
  EXPECT_TRUE(near(pixel(p, 17, 20, 20), {0, 0, 0}));
  EXPECT_TRUE(near(pixel(p, 17, 2, 2), landrgb));
  EXPECT_EQ(p.tilecount(), 20);
  // Land and the bays passable, water, the other coasts and the obstacle not.
  EXPECT_EQ(p.passable[2], 1);
  EXPECT_EQ(p.passable[0] + p.passable[1] + p.passable[17], 0);
}

TEST(tsxtype, fillsmissingcoastpatternsbytheturnsallowed) {
  struct turncase {
    const char* what;
    bool hflip, vflip, rotate;
    std::vector<int> removed;
    bool made;
  };
  const std::vector<turncase> cases = {
      {"flipped horizontally", true, false, false, {cornerupright, cornerupright | cornerdownright}, true},
      {"flipped vertically",
       false,
       true,
       false,
       {cornerdownleft, cornerupright | cornerdownleft | cornerdownright},
       true},
      {"turned",
       false,
       false,
       true,
       {cornerupright, cornerdownleft, cornerdownright, cornerupleft | cornerdownright},
       true},
      {"both flips, and so a half turn", true, true, false, {cornerupright, cornerdownleft, cornerdownright}, true},
      {"a flip that cannot make it", true, false, false, {cornerupleft | cornerupright}, false},
      {"nothing allowed", false, false, false, {cornerupright}, false},
  };
  for (const turncase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<tsxtilespec> tiles = allpatterns();
    for (int r : c.removed) tiles[static_cast<size_t>(r)] = {-2};
    fixture f = tileset(tiles);
    f.d.hflip = c.hflip;
    f.d.vflip = c.vflip;
    f.d.rotate = c.rotate;
    if (!c.made) {
      try {
        plantsxtype(f.d, f.picture, options());
        ADD_FAILURE() << "made";
      } catch (const refusal& e) {
        EXPECT_NE(std::string(e.what()).find("transformations"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("--allow-gaps"), std::string::npos) << e.what();
      }
      continue;
    }
    const typeplan p = plantsxtype(f.d, f.picture, options()).plan;
    const std::vector<int> patterns = coastpatterns();
    for (size_t k = 0; k < patterns.size(); ++k) {
      SCOPED_TRACE(patterns[k]);
      const int n = p.coastfirst + static_cast<int>(k);
      EXPECT_EQ(cornersshown(p, n), patterns[k]);
      const bool removed = std::find(c.removed.begin(), c.removed.end(), patterns[k]) != c.removed.end();
      if (!removed) {
        EXPECT_EQ(madeof(p, n), patterns[k]);  // a tile of its own stays as it is
      }
    }
  }
}

// Without a way to make them, missing coasts are left to the shore fallback
// when asked: no shore rule draws them, so kvrand check lists the gaps.
TEST(tsxtype, gapsleftwhenaskedhavenoshorerules) {
  std::vector<tsxtilespec> tiles = allpatterns();
  tiles[cornerupright] = {-2};
  const fixture f = tileset(tiles);
  tsxtypeoptions o = options();
  o.allowgaps = true;
  const typeplan p = plantsxtype(f.d, f.picture, o).plan;
  EXPECT_EQ(p.nocoast, 1 << cornerupright);
  const mapsdbtyp t = planrecord(p);
  int rules = 0;
  for (int k = 0; k < t.shorerulecount; ++k) {
    EXPECT_NE(cornerpattern(t.shoremask[static_cast<size_t>(k)]), cornerupright);
    ++rules;
  }
  int masks = 0;
  for (const maskrule& r : shorerulemasks()) masks += r.corners != cornerupright;
  EXPECT_EQ(rules, masks);
}

TEST(tsxtype, passabilityfromaboolproperty) {
  fixture f = tileset(allpatterns());
  f.d.tiles.push_back({0, 1, {{"walk", "bool", "true"}}});
  f.d.tiles.push_back({15, 1, {{"walk", "bool", "false"}}});
  tsxtypeoptions o = options();
  o.passableproperty = "walk";
  const typeplan p = plantsxtype(f.d, f.picture, o).plan;
  EXPECT_EQ(p.passable[0], 1);  // water, said passable
  EXPECT_EQ(p.passable[1], 0);  // land, said not
  // Tiles without the property keep the usual: a bay passable, a tip not.
  const std::vector<int> patterns = coastpatterns();
  for (size_t k = 0; k < patterns.size(); ++k)
    EXPECT_EQ(p.passable[2 + k], std::popcount(static_cast<unsigned>(patterns[k])) == 3) << patterns[k];
}

TEST(tsxtype, refuseswhatmakesnosoundtype) {
  struct refused {
    const char* what;
    void (*change)(fixture&, tsxtypeoptions&);
    std::string says;
  };
  const std::vector<refused> cases = {
      {"a third colour on the only tile of a coast",
       [](fixture& f, tsxtypeoptions&) {
         f.d.wangsets[0].colours.push_back("Sand");
         f.d.wangsets[0].tiles[3].wangid[1] = 3;
       },
       "--allow-gaps"},
      {"only a tile of probability 0 for land",
       [](fixture& f, tsxtypeoptions&) { f.d.tiles.push_back({15, 0, {}}); }, "нет тайла суши"},
      {"an open corner", [](fixture& f, tsxtypeoptions&) { f.d.wangsets[0].tiles[3].wangid[7] = 0; }, "угол без цвета"},
      {"an edge colour", [](fixture& f, tsxtypeoptions&) { f.d.wangsets[0].tiles[3].wangid[0] = 1; }, "на стороне"},
      {"no water tile", [](fixture& f, tsxtypeoptions&) { f.d.wangsets[0].tiles.erase(f.d.wangsets[0].tiles.begin()); },
       "нет тайла воды"},
      {"land and water one colour", [](fixture&, tsxtypeoptions& o) { o.water = "1"; }, "«Land»; назовите"},
      {"an edge set", [](fixture& f, tsxtypeoptions&) { f.d.wangsets[0].type = "edge"; }, "corner"},
      {"a mixed set whose edges disagree with the corners",
       [](fixture& f, tsxtypeoptions&) {
         f.d.wangsets[0].type = "mixed";
         for (tsxwangset::wangtile& t : f.d.wangsets[0].tiles) t.wangid[0] = 3 - t.wangid[1];
       },
       "нет тайла"},
      {"a property no tile has", [](fixture&, tsxtypeoptions& o) { o.passableproperty = "walk"; }, "«walk»"},
      {"a property not bool",
       [](fixture& f, tsxtypeoptions& o) {
         o.passableproperty = "walk";
         f.d.tiles.push_back({2, 1, {{"walk", "int", "1"}}});
       },
       "bool"},
      {"tiles beyond the picture", [](fixture& f, tsxtypeoptions&) { f.d.tilecount = 30; }, "не умещаются"},
      {"a name with a space", [](fixture&, tsxtypeoptions& o) { o.name = "my type"; }, "--name"},
  };
  for (const refused& c : cases) {
    SCOPED_TRACE(c.what);
    fixture f = tileset(allpatterns());
    tsxtypeoptions o = options();
    c.change(f, o);
    try {
      plantsxtype(f.d, f.picture, o);
      ADD_FAILURE() << "made";
    } catch (const refusal& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

// A colour given by its number works as its name does.
TEST(tsxtype, acolourbyitsnumber) {
  const fixture f = tileset(allpatterns());
  tsxtypeoptions o = options();
  o.land = "1";
  o.water = "2";
  EXPECT_EQ(plantsxtype(f.d, f.picture, o).plan.pixels, plantsxtype(f.d, f.picture, options()).plan.pixels);
}

// Two colours out of a set of three: the tiles that touch the third are left
// out, the rest make the type as a set of two would; a mixed set reads the
// same where its edges agree with its corners.
TEST(tsxtype, takestwocoloursoutofaset) {
  std::vector<tsxtilespec> tiles = allpatterns();
  tiles.push_back({cornerupleft});  // 17: a second tip, to touch the third colour
  tiles.push_back({0});             // 18: a sand tile, all four corners sand
  const fixture plain = tileset(allpatterns());
  fixture f = tileset(tiles);
  tsxwangset& w = f.d.wangsets[0];
  w.colours.push_back("Sand");
  for (tsxwangset::wangtile& t : w.tiles) {
    if (t.tileid == 17) t.wangid[3] = 3;
    if (t.tileid == 18) t.wangid = {0, 3, 0, 3, 0, 3, 0, 3};
  }
  const tsxtype t = plantsxtype(f.d, f.picture, options());
  const typeplan want = plantsxtype(plain.d, plain.picture, options()).plan;
  EXPECT_EQ(t.plan.watercount, 1);
  EXPECT_EQ(t.plan.pixels, want.pixels);
  ASSERT_FALSE(t.notes.empty());
  EXPECT_NE(t.notes[0].find("left out: 17, 18"), std::string::npos) << t.notes[0];

  fixture mixed = tileset(allpatterns());
  mixed.d.wangsets[0].type = "mixed";
  for (tsxwangset::wangtile& m : mixed.d.wangsets[0].tiles)
    for (size_t k = 0; k < 8; k += 2)
      if (m.wangid[(k + 7) % 8] == m.wangid[k + 1]) m.wangid[k] = m.wangid[k + 1];
  EXPECT_EQ(plantsxtype(mixed.d, mixed.picture, options()).plan.pixels, want.pixels);
}

// The plain tiles stand in the sheet as often as their probabilities say;
// a tile of probability 0 not at all.
TEST(tsxtype, plaintilesrepeatedaftertheirprobability) {
  std::vector<tsxtilespec> tiles = allpatterns();
  tiles[0].probability = 0.25;
  tiles.push_back({0});               // 17: water of probability 1
  tiles.push_back({allcorners, 0});   // 18: land that Tiled never places by itself
  const fixture f = tileset(tiles);
  const tsxtype t = plantsxtype(f.d, f.picture, options());
  const typeplan& p = t.plan;
  EXPECT_EQ(p.watercount, 5);
  EXPECT_EQ(madeof(p, 0), 0);
  for (int n = 1; n < 5; ++n) EXPECT_EQ(madeof(p, n), 17) << n;
  EXPECT_EQ(p.landcount, 1);
  EXPECT_EQ(madeof(p, 5), 15);
  std::string notes;
  for (const std::string& n : t.notes) notes += n + "\n";
  EXPECT_NE(notes.find("as 5 sheet tiles"), std::string::npos) << notes;
  EXPECT_NE(notes.find("probability 0, which Tiled places only by hand, are left out: 18"), std::string::npos) << notes;
}

TEST(tsxtype, variantcopiesfollowtheweightswithinthebound) {
  struct weightcase {
    std::vector<double> weights;
    std::vector<int> copies;
  };
  std::vector<double> desert = {1, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01};
  std::vector<int> desertcopies = {100, 1, 1, 1, 1, 1, 1, 1};
  const std::vector<weightcase> cases = {
      {{1, 1, 1}, {1, 1, 1}},                                 // equal: once each, as a painted sheet
      {{0.5, 0.5}, {1, 1}},                                   // equal, whatever the value
      {{2, 1}, {2, 1}},                                       // exact
      {{0.1, 0.1, 1}, {1, 1, 10}},                            // exact, lightest once
      {desert, desertcopies},                                 // Tiled's desert: 107 tiles
      {{0.001, 1}, {1, 255}},                                 // 1:1000 does not fit: the closest within 256
      {std::vector<double>(300, 1.0), std::vector<int>(300, 1)},  // more tiles than the bound: once each
  };
  for (const weightcase& c : cases) {
    SCOPED_TRACE(c.weights.size());
    const std::vector<int> got = variantcopies(c.weights);
    EXPECT_EQ(got, c.copies);
  }
  // Weights that no small count gives exactly come within a point.
  const std::vector<double> odd = {0.3, 1, 0.7};
  const std::vector<int> got = variantcopies(odd);
  EXPECT_LE(std::accumulate(got.begin(), got.end(), 0), maxvariantslots);
  EXPECT_LT(shareerror(odd, got), 1.0);
}

// Tiles drawn across their touching edges are one obstacle of their
// rectangle, laid out as one in the sheet; a lone one and one that only
// touches another at a corner are obstacles of one cell.
TEST(tsxtype, tilesdrawnacrosstheiredgesareoneobstacle) {
  std::vector<tsxtilespec> tiles = allpatterns();  // 0-15 terrain, 16 a rock in its tile; five to a row
  tiles.resize(30, {-2});
  for (size_t id : {17, 18, 22}) tiles[id] = {-3};  // an L: 17 and 18 side by side, 22 below 17
  tiles[24] = {-3};                                 // below 19 and beside 23, both empty: alone
  const fixture f = tileset(tiles);
  const tsxtype t = plantsxtype(f.d, f.picture, options());
  const typeplan& p = t.plan;
  // The 16 terrain tiles, the two of one cell after them, the L from the next whole row.
  ASSERT_EQ(p.obstacles.size(), 3u);
  EXPECT_EQ(p.obstacles[0].tiles, std::vector<uint16_t>{16});
  EXPECT_EQ(madeof(p, 16), 16);
  EXPECT_EQ(p.obstacles[1].tiles, std::vector<uint16_t>{17});
  EXPECT_EQ(madeof(p, 17), 24);
  const obstyp& l = p.obstacles[2];
  ASSERT_EQ(l.width, 2);
  ASSERT_EQ(l.height, 2);
  EXPECT_EQ(l.tiles, (std::vector<uint16_t>{20, 21, 30, 31}));
  EXPECT_EQ(madeof(p, 20), 17);
  EXPECT_EQ(madeof(p, 21), 18);
  EXPECT_EQ(madeof(p, 30), 22);
  EXPECT_EQ(madeof(p, 31), 15);  // no part of it: the land it stands on
  EXPECT_TRUE(near(pixel(p, 20, 63, 32), {120, 80, 40}));  // the rock runs across the edge
  EXPECT_TRUE(near(pixel(p, 18, 2, 2), {30, 60, 200}));    // spare tiles plain water
  EXPECT_EQ(p.tilecount(), 40);
  EXPECT_EQ(p.passable[20] + p.passable[31], 0);
}

// Whole-cell pictures side by side, as in a tileset an export wrote, are no
// object drawn across them: each is an obstacle of one cell.
TEST(tsxtype, solidtilessidebysideareobstaclesofonecell) {
  std::vector<tsxtilespec> tiles = allpatterns();  // 16 a rock in its tile; five to a row
  tiles.resize(30, {-2});
  for (size_t id : {17, 18, 22, 23}) tiles[id] = {-4};  // a square of four
  const fixture f = tileset(tiles);
  const tsxtype t = plantsxtype(f.d, f.picture, options());
  ASSERT_EQ(t.plan.obstacles.size(), 5u);
  for (const obstyp& o : t.plan.obstacles) {
    EXPECT_EQ(o.width, 1);
    EXPECT_EQ(o.height, 1);
  }
  for (const std::string& note : t.notes) EXPECT_EQ(note.find("8 x 8"), std::string::npos) << note;
}

TEST(tsxtype, tilesetsforothergridsarerefused) {
  const std::string base = kvtest::tsxdocument(allpatterns());
  const std::string at = " <image";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {" <grid orientation=\"isometric\" width=\"64\" height=\"32\"/>\n", "«isometric»"},
      {" <grid orientation=\"orthogonal\" width=\"32\" height=\"32\"/>\n", ""},
      {" <tileoffset x=\"0\" y=\"16\"/>\n", "tileoffset x=\"0\" y=\"16\""},
      {" <tileoffset x=\"0\" y=\"0\"/>\n", ""},
  };
  for (const auto& [element, says] : cases) {
    SCOPED_TRACE(element);
    std::string doc = base;
    doc.insert(doc.find(at), element);
    if (says.empty()) {
      EXPECT_NO_THROW(parsetsxdefinition(doc, "set.tsx"));
      continue;
    }
    try {
      parsetsxdefinition(doc, "dir/set.tsx");
      ADD_FAILURE() << "read";
    } catch (const refusal& e) {
      EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("dir/set.tsx"), std::string::npos) << e.what();
    }
  }
}

// Tiled's JSON tileset reads as its XML one does.
TEST(tsxtype, ajsontilesetmakesthesametype) {
  std::vector<tsxtilespec> tiles = allpatterns();
  tiles.push_back({0, 0.5});
  const fixture f = tileset(tiles);
  const tsxdefinition json = parsetsjdefinition(kvtest::tsjdocument(tiles), "set.tsj");
  EXPECT_EQ(plantsxtype(json, f.picture, options()).plan.pixels, plantsxtype(f.d, f.picture, options()).plan.pixels);
  EXPECT_EQ(json.tiles.size(), 1u);
  EXPECT_EQ(json.tilecount, f.d.tilecount);
}

TEST(tilepicture, shrinksbyareaandenlargesbynearest) {
  struct scalecase {
    int width, height;
    std::vector<uint8_t> want;  // red of the first pixels of the first row of the result
  };
  // A picture whose red is 0 and 255 in turn along each row, and column
  // index in green.
  const std::vector<scalecase> cases = {
      {64, 64, {0, 255, 0, 255}},       // as it is
      {128, 64, {128, 128, 128, 128}},  // two pixels a pixel: the mean
      {96, 64, {85, 85, 170, 170}},     // one and a half: (0 + 255 / 2) / 1.5, (255 / 2 + 0) / 1.5, ...
      {32, 64, {0, 0, 255, 255}},       // each pixel twice
      {16, 16, {0, 0, 0, 0, 255}},      // each four times
  };
  for (const scalecase& c : cases) {
    SCOPED_TRACE(c.width);
    rgbaimage picture{c.width + 3, c.height, {}};
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        const int tx = x - 3;
        picture.rgba.insert(picture.rgba.end(), {static_cast<uint8_t>(tx % 2 ? 255 : 0), 7, 9, 255});
      }
    const std::vector<uint8_t> tile = cuttile(picture, 3, 0, c.width, c.height);
    ASSERT_EQ(tile.size(), size_t{64} * 64 * 4);
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(tile[4 * i], c.want[i]) << i;
    EXPECT_EQ(tile[1], 7);
    EXPECT_EQ(tile[64 * 64 * 4 - 2], 9);
  }
}

}  // namespace
