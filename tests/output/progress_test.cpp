// Progress and cancellation of generation, saves and pictures: a sink changes
// nothing the work makes, a cancel stops it wherever it comes, and a cancelled
// save leaves the files it would have replaced exactly as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "generation/progress.h"
#include "output/commands.h"
#include "output/render.h"
#include "outputfixture.h"
#include "testsupport.h"

using namespace kv;
using namespace outtest;
using kvtest::readfile;
namespace fs = std::filesystem;

namespace {

// Records every report; cancels at report number cancelat (counted from 0).
class recorder : public progress {
 public:
  explicit recorder(int64_t cancelat = -1) : cancelat_(cancelat) {}
  std::vector<std::pair<stage, double>> seen;

 protected:
  void report(stage s, double done) override {
    seen.emplace_back(s, done);
    if (static_cast<int64_t>(seen.size()) - 1 == cancelat_) cancel();
  }

 private:
  int64_t cancelat_;
};

// A map type with one land rule and one shore rule, so that every phase has
// work to do.
genstate generationstate() {
  mapsdbtyp t = smalltype();
  t.landrulecount = 1;
  t.landmask[0] = 255;
  t.landresult[0] = land;
  t.shorerulecount = 1;
  t.shoreclass[0] = shore;
  t.shorenear[0] = land;
  t.shoremask[0] = 16;
  t.shoretile[0] = 7;
  genstate g = kvtest::teststate(300, 700, {t});  // more than one band of rows
  kvtest::setshapes(g, {40, 10, 20, 5, 200});
  g.seed = 77;
  g.randseed = 77;
  return g;
}

std::map<std::string, std::vector<uint8_t>> snapshot(const fs::path& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const std::string& name : filesin(folder)) files[name] = readfile(folder / name);
  return files;
}

}  // namespace

TEST(Progress, SinkChangesNothingAndStagesRunInOrder) {
  kvtest::workfolder wf;
  makefolders();
  genstate plain = generationstate();
  generatemap(plain);
  const std::vector<uint8_t> preview = readfile("maps/randomizer/tmpminimap.bmp");

  genstate watched = generationstate();
  recorder r;
  watched.report = &r;
  generatemap(watched);
  EXPECT_EQ(watched.map->tilemap, plain.map->tilemap);
  EXPECT_EQ(watched.map->classmap, plain.map->classmap);
  EXPECT_EQ(watched.randseed, plain.randseed);
  EXPECT_EQ(readfile("maps/randomizer/tmpminimap.bmp"), preview);

  // Every stage of a generation is heard, in order, with shares in [0, 1]
  // and the whole run's share never behind a stage's start.
  ASSERT_FALSE(r.seen.empty());
  std::vector<stage> order;
  double before = 0;
  for (const auto& [s, done] : r.seen) {
    EXPECT_GE(done, 0.0);
    EXPECT_LE(done, 1.0);
    if (order.empty() || order.back() != s) {
      order.push_back(s);
    } else {
      EXPECT_GE(done, before) << stagename(s);  // a bar never runs back
    }
    before = done;
  }
  EXPECT_EQ(order, (std::vector<stage>{stage::islands, stage::lakes, stage::landrules, stage::shore, stage::tiles,
                                       stage::obstacles, stage::colours, stage::preview}));
  // Inside the long phases, more than one point each: per shape, per band of rows.
  auto count = [&](stage s) { return std::count_if(r.seen.begin(), r.seen.end(), [&](auto& p) { return p.first == s; }); };
  // The islands stage begins with the grids' preparation: a point before it
  // and one after each grid.
  EXPECT_EQ(count(stage::islands), 3 + 41);
  EXPECT_EQ(count(stage::lakes), 11);
  EXPECT_GE(count(stage::landrules), 3);
  EXPECT_GE(count(stage::shore), 3);
  EXPECT_GE(count(stage::tiles), 2);
  EXPECT_GE(count(stage::colours), 2);
}

TEST(Progress, CancelAnywhereInAGenerationKeepsTheOldPreview) {
  kvtest::workfolder wf;
  makefolders();
  genstate probe = generationstate();
  recorder all;
  probe.report = &all;
  generatemap(probe);
  const std::vector<uint8_t> preview = readfile("maps/randomizer/tmpminimap.bmp");
  const auto points = static_cast<int64_t>(all.seen.size());

  // Every report point, first and last included.
  for (int64_t at = 0; at < points; ++at) {
    SCOPED_TRACE(at);
    genstate g = generationstate();
    g.mapwidth = 40;  // the cancelled build's map would differ from the probe's
    recorder r(at);
    g.report = &r;
    // The run stops at the step after the cancel request.
    if (at + 1 < points) {
      EXPECT_THROW(generatemap(g), cancelled);
      EXPECT_EQ(readfile("maps/randomizer/tmpminimap.bmp"), preview);
    } else {
      EXPECT_NO_THROW(generatemap(g));  // the last point: nothing left to stop
    }
  }
}

TEST(Progress, CancelledSaveLeavesTheOldFilesAsTheyWere) {
  struct mode {
    const char* name;
    mapformat format;
    packing pack;
  };
  const mode modes[] = {{"compact", mapformat::native, packing::compact},
                        {"full", mapformat::native, packing::full},
                        {"open", mapformat::native, packing::open},
                        {"classic", mapformat::classic, packing::compact}};
  for (const mode& m : modes) {
    SCOPED_TRACE(m.name);
    kvtest::workfolder wf;
    makefolders();
    answeryes ask;
    genstate old = mapstate(112, 112);
    old.outformat = m.format;
    old.packmode = m.pack;
    savemap(old, ask);
    const auto before = snapshot("maps");

    genstate next = mapstate(112, 112);
    next.outformat = m.format;
    next.packmode = m.pack;
    for (auto& t : next.map->tilemap) t = static_cast<uint16_t>(t ^ 5);
    bool completed = false;
    for (int64_t at = 0; !completed && at < 50; ++at) {
      SCOPED_TRACE(at);
      recorder r(at);
      next.report = &r;
      try {
        savemap(next, ask);
        completed = true;
      } catch (const cancelled&) {
        // Byte for byte the old files, and no temporary left beside them.
        EXPECT_EQ(snapshot("maps"), before);
      }
    }
    EXPECT_TRUE(completed);
    EXPECT_NE(snapshot("maps"), before);  // the run that was not cancelled did save
  }
}

TEST(Progress, CancelledPictureLeavesTheOldPicture) {
  kvtest::workfolder wf;
  makefolders();
  genstate g = mapstate(30, 20);
  renderpng(*g.map, g.mapsdir, "map.png", 4);
  const std::vector<uint8_t> old = readfile("map.png");
  for (auto& t : g.map->tilemap) t = static_cast<uint16_t>(t + 1);
  recorder r(10);
  EXPECT_THROW(renderpng(*g.map, g.mapsdir, "map.png", 4, &r), cancelled);
  EXPECT_EQ(readfile("map.png"), old);
  EXPECT_EQ(filesin("."), (std::vector<std::string>{"map.png"}));
}
