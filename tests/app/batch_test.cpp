#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../maptypes/bundled.h"
#include "app/mapbatch.h"
#include "app/mapcommands.h"
#include "platform/errors.h"

using namespace kv;
namespace fs = std::filesystem;

namespace {

const std::atomic<bool> nostop{false};

struct yes : userchoices {
  bool confirmclassicsize(const text&) override { return true; }
};

// Every file under maps/ but the map types, with its bytes.
std::map<std::string, std::vector<uint8_t>> savedmaps() {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& e : fs::directory_iterator("maps"))
    if (e.is_regular_file()) files[e.path().filename().string()] = kvtest::readfile(e.path());
  return files;
}

void clearmaps() {
  for (const auto& e : fs::directory_iterator("maps"))
    if (e.is_regular_file()) fs::remove(e.path());
}

// A pack of three 30 x 30 maps saved as m1, m2 and m3.
batchsettings threemaps(genstate& g) {
  g.mapwidth = 30;
  g.mapheight = 30;
  batchsettings s;
  s.seeds = parseseedrange("1-3");
  s.nametemplate = "m{seed}";
  s.save = true;
  return s;
}

}  // namespace

TEST(Batch, TwentySeedsOnTwoJobsEqualTwentySingleSaves) {
  struct modecase {
    mapformat format;
    packing pack;
  };
  for (modecase mode : {modecase{mapformat::native, packing::compact}, modecase{mapformat::native, packing::full},
                        modecase{mapformat::native, packing::open}, modecase{mapformat::classic, packing::compact}}) {
    SCOPED_TRACE(int(mode.format) * 10 + int(mode.pack));
    kvtest::bundledtypes b;
    fs::create_directories("temp");
    genstate& g = b.g;
    g.maptype = 1;
    g.mapwidth = 40;
    g.mapheight = 30;
    g.outformat = mode.format;
    g.packmode = mode.pack;

    batchsettings s;
    s.seeds = parseseedrange("100+20");
    s.nametemplate = w1251("Пак-{seed}");
    s.save = true;
    s.yes = true;
    s.jobs = 2;
    int64_t reports = 0;
    const std::vector<batchitem> items =
        runbatch(g, s, [&](const batchitem&, int64_t done, int64_t total) {
          EXPECT_EQ(done, ++reports);
          EXPECT_EQ(total, 20);
        }, nostop);
    ASSERT_EQ(items.size(), 20u);
    EXPECT_EQ(items[3].seed, 103);
    EXPECT_EQ(items[3].name, w1251("Пак-103"));
    EXPECT_FALSE(items[3].kept);
    EXPECT_GT(items[3].stats.islands, 0);
    const auto batch = savedmaps();
    EXPECT_EQ(batch.size(), mode.pack == packing::open && mode.format == mapformat::native ? 60u : 20u);

    clearmaps();
    for (int32_t seed = 100; seed < 120; ++seed) {
      g.seed = seed;
      g.mapname = batchname(s.nametemplate, seed);
      makemap(g);
      yes ask;
      savecommand(g, ask);
    }
    EXPECT_EQ(savedmaps(), batch);
    EXPECT_TRUE(fs::is_empty("temp"));
  }
}

TEST(Batch, ExistingMapsAreKeptUnlessForced) {
  kvtest::bundledtypes b;
  genstate& g = b.g;
  batchsettings s = threemaps(g);
  std::vector<batchitem> items = runbatch(g, s, nullptr, nostop);
  const auto first = savedmaps();
  // A file that is no map under a name of the pack: refused before anything
  // is made, the file kept.
  kvtest::writefile("maps/m2.kvmap", "mine");
  kvtest::writefile("maps/m3.kvmap", "");
  EXPECT_THROW(runbatch(g, s, nullptr, nostop), refusal);
  EXPECT_EQ(kvtest::readfile("maps/m2.kvmap"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
  s.force = true;
  items = runbatch(g, s, nullptr, nostop);
  EXPECT_FALSE(items[1].kept);
  EXPECT_EQ(savedmaps(), first);
  // Whole maps of the pack are kept, with the figures of the maps made.
  s.force = false;
  const std::vector<batchitem> kept = runbatch(g, s, nullptr, nostop);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_TRUE(kept[1].kept);
  EXPECT_TRUE(kept[1].measured);
  EXPECT_EQ(kept[1].stats.islands, items[1].stats.islands);
  EXPECT_EQ(kept[1].stats.passable, items[1].stats.passable);
}

TEST(Batch, RefusedBeforeAnythingIsMade) {
  kvtest::bundledtypes b;
  genstate& g = b.g;
  batchsettings s;
  s.seeds = parseseedrange("1-3");
  s.nametemplate = "same";  // every map would get one name
  s.save = true;
  EXPECT_THROW(runbatch(g, s, nullptr, nostop), refusal);
  s.nametemplate = "m{seed}";
  g.outformat = mapformat::classic;
  g.mapwidth = 100;  // the classic size question, unanswered
  EXPECT_THROW(runbatch(g, s, nullptr, nostop), refusal);
  EXPECT_TRUE(savedmaps().empty());

  // Stopped before it starts: nothing made.
  const std::atomic<bool> stop{true};
  s.yes = true;
  EXPECT_TRUE(runbatch(g, s, nullptr, stop).empty());
  EXPECT_EQ(batchname("a{seed}b{seed}", -7), "a-7b-7");
}

TEST(Batch, AFileInAnotherLetterCaseIsTheMapOfThatName) {
  kvtest::bundledtypes b;
  genstate& g = b.g;
  batchsettings s = threemaps(g);
  runbatch(g, s, nullptr, nostop);
  const auto first = savedmaps();
  fs::rename("maps/m1.kvmap", "maps/M1.KVMAP");
  kvtest::writefile("maps/m2.kvmap", "");
  fs::rename("maps/m2.kvmap", "maps/M2.kvmap");
  // Refused for M2.kvmap, which is no map; M1.KVMAP untouched.
  EXPECT_THROW(runbatch(g, s, nullptr, nostop), refusal);
  // Forced: each map lands in the file its name already has, none beside it.
  s.force = true;
  const std::vector<batchitem> items = runbatch(g, s, nullptr, nostop);
  EXPECT_EQ(items[0].files, std::vector<text>{"maps\\m1.kvmap"});
  auto now = savedmaps();
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(now["M1.KVMAP"], first.at("m1.kvmap"));
  EXPECT_EQ(now["M2.kvmap"], first.at("m2.kvmap"));
  // And kept when whole.
  s.force = false;
  EXPECT_TRUE(runbatch(g, s, nullptr, nostop)[0].kept);
  EXPECT_EQ(savedmaps().size(), 3u);
}
