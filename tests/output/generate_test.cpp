#include <gtest/gtest.h>

#include <filesystem>

#include "kvmapreader.h"
#include "output/commands.h"
#include "outputfixture.h"
#include "platform/errors.h"
#include "testsupport.h"

using namespace kv;
using namespace outtest;
using kvtest::cp;
using kvtest::readfile;
using kvtest::writefile;
namespace fs = std::filesystem;

namespace {

struct yes : userchoices {
  bool confirmclassicsize(const text&) override { return true; }
};

// The defaults with the small map type and no map yet.
genstate freshstate(int32_t width, int32_t height) {
  genstate g;
  setdefaults(g);
  g.maptypes = {smalltype()};
  g.maptypenames = {"Small"};
  g.maptypecount = 1;
  g.mapwidth = width;
  g.mapheight = height;
  g.islandcount = 3;
  g.lakecount = 1;
  g.islandsize = 4;
  g.lakesize = 2;
  g.objectcount = 10;
  return g;
}

}  // namespace

TEST(GenerateMap, PreviewGridsAndEmptyWorkspace) {
  kvtest::workfolder wf;
  makefolders();
  writefile("temp/leftover", "x");
  genstate g = freshstate(40, 30);
  g.randseed = 7;
  generatemap(g);
  EXPECT_TRUE(g.generated);
  EXPECT_EQ(g.gridwidth, 40);
  EXPECT_EQ(g.gridheight, 30);
  EXPECT_EQ(g.gridmaptype, 0);
  EXPECT_TRUE(filesin("temp").empty());
  ASSERT_EQ(g.classmap.size(), 1201u);
  ASSERT_EQ(g.drawmap.size(), 1201u);
  ASSERT_EQ(g.tilemap.size(), 1201u);
  EXPECT_EQ(g.classmap[1200], 0);
  EXPECT_EQ(g.drawmap[1200], 0);
  EXPECT_EQ(g.tilemap[1200], 0);
  const auto b = readfile("maps/randomizer/tmpminimap.bmp");
  ASSERT_EQ(b.size(), 1078u + 40 * 30);
  EXPECT_EQ(b[1078], g.classmap[29 * 40]);
  EXPECT_EQ(b.back(), g.classmap[39]);

  // The same seed makes the same map.
  const auto classmap = g.classmap;
  const auto tilemap = g.tilemap;
  g.randseed = 7;
  generatemap(g);
  EXPECT_EQ(g.classmap, classmap);
  EXPECT_EQ(g.tilemap, tilemap);
}

TEST(GenerateMap, EverySaveModeEndToEnd) {
  struct modecase {
    uint8_t format, pack;
    std::vector<std::string> files;
  };
  const modecase cases[] = {
      {0, 0, {"Random.kvmap"}},
      {0, 1, {"Random.kvmap"}},
      {0, 2, {"Random-minimap.bmp", "Random.cfg", "Random.dat"}},
      {1, 0, {"Random.wrl"}},
  };
  for (const modecase& c : cases) {
    SCOPED_TRACE(int(c.format) * 10 + c.pack);
    kvtest::workfolder wf;
    makefolders();
    genstate g = freshstate(112, 112);
    generatemap(g);
    EXPECT_TRUE(fs::exists("maps/randomizer/tmpminimap.bmp"));
    g.outformat = c.format;
    g.packmode = c.pack;
    yes ask;
    savecommand(g, ask);
    EXPECT_EQ(filesin("maps"), c.files);
    EXPECT_TRUE(filesin("temp").empty());
    EXPECT_FALSE(fs::exists("maps/randomizer/tmpminimap.bmp"));
    if (c.format == 1) {
      EXPECT_EQ(readfile("maps/Random.wrl").size(), 779u + 3 * 12544 + 4097 * 20);
    } else if (c.pack != 2) {
      const kvcontainer k = readkvmap(readfile("maps/Random.kvmap"));
      EXPECT_EQ(k.root.size(), c.pack == 0 ? 3u : 5u);
      const kvnode* dat = find(k.root, "map.dat");
      ASSERT_NE(dat, nullptr);
      ASSERT_EQ(dat->data.size(), 2u * 12544);
      for (size_t i = 0; i < 12544; ++i)
        ASSERT_EQ(u16at(dat->data, 2 * i), g.tilemap[i]) << i;
    }
  }
}

TEST(GenerateMap, SaveWritesTheMapAsGenerated) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = freshstate(40, 30);
  mapsdbtyp other = smalltype();
  other.palette.fill(0xEE);
  other.blocksfile = "other.bmp";
  g.maptypes.push_back(other);
  g.maptypenames.push_back("Other");
  generatemap(g);
  // Changed in the window after the map was made; the name is taken now.
  g.mapwidth = 112;
  g.mapheight = 112;
  g.maptype = 1;
  g.mapname = "Later";
  g.packmode = 2;
  yes ask;
  savemap(g, ask);
  EXPECT_EQ(readfile("maps/Later.cfg"),
            bytes(cp("Размерx=40\r\nРазмерy=30\r\nКарта=Later.dat\r\nБлоки=лес\\Тайлы.bmp\r\n"
                     "Проходимость=лес\\тайлы.pas\r\nМиникарта=Later-minimap.bmp\r\n")));
  EXPECT_EQ(readfile("maps/Later.dat").size(), 2u * 40 * 30);
  const auto bmp = readfile("maps/Later-minimap.bmp");
  EXPECT_EQ(bmp[54 + 4 * 5 + 2], 5);  // red of entry 5 in the first type's palette
}

TEST(GenerateMap, RefusalsChangeNothing) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = freshstate(20, 20);
  generatemap(g);
  const auto classmap = g.classmap;
  const auto preview = readfile("maps/randomizer/tmpminimap.bmp");
  const auto check = [&](genstate& h) {
    EXPECT_THROW(generatemap(h), refusal);
    EXPECT_TRUE(h.generated);
    EXPECT_EQ(h.gridwidth, 20);
    EXPECT_EQ(h.classmap, classmap);
    EXPECT_EQ(readfile("maps/randomizer/tmpminimap.bmp"), preview);
  };
  genstate h = g;
  h.maptype = 1;  // only one type loaded
  check(h);
  h = g;
  h.maptypenames.clear();
  check(h);
  for (auto [w, ht] : {std::pair{0, 20}, std::pair{20, -1}, std::pair{20000, 20000}}) {
    h = g;
    h.mapwidth = w;
    h.mapheight = ht;
    check(h);
  }
}

TEST(GenerateMap, FailedGenerationLeavesNoMapToSave) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = freshstate(20, 20);
  generatemap(g);
  const auto preview = readfile("maps/randomizer/tmpminimap.bmp");
  g.islandsize = 0;  // the shape phase divides by zero
  EXPECT_THROW(generatemap(g), fperror);
  EXPECT_FALSE(g.generated);
  EXPECT_EQ(readfile("maps/randomizer/tmpminimap.bmp"), preview);
  yes ask;
  EXPECT_THROW(savecommand(g, ask), refusal);
  EXPECT_TRUE(filesin("maps").empty());
}
