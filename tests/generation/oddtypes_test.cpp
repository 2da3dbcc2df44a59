// Map types written by hand from the description format with odd but valid
// choices (tests/support/oddtypes.h): they load whole, none is refused, their
// maps are cell for cell what the plain reference steps give, and they save
// in every mode and read back to the same cells.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "catalogue/maptypes.h"
#include "generation/buildmap.h"
#include "generation/pipeline.h"
#include "genfixture.h"
#include "oddtypes.h"
#include "output/commands.h"
#include "output/savedmap.h"
#include "output/savemodes.h"
#include "platform/files.h"
#include "reference.h"
#include "testsupport.h"
#include "teststate.h"

using namespace kv;
namespace fs = std::filesystem;

namespace {

struct yes : userchoices {
  bool confirmclassicsize(const text&) override { return true; }
};

// A started-up workspace holding the corpus.
genstate oddworkspace() {
  fs::create_directories("temp");
  kvtest::writeoddtypes();
  genstate g;
  const startupnotes notes = startup(g);
  EXPECT_FALSE(notes.typeerror);
  return g;
}

// The build with each step in its plain form where the tests keep one.
void referencebuild(genstate& g) {
  gridbox box = gridbox::whole(g);
  reference::islandphase(g, box);
  reference::lakephase(g, box);
  applylandrules(g);
  markshore(g);
  reference::basetiles(g);
  reference::shoretiles(g);
  reference::shorefallback(g);
  placeobstacles(g);
  colourpass(g);
}

}  // namespace

TEST(OddTypes, LoadWholeAndNoneIsRefused) {
  kvtest::workfolder wf;
  const genstate g = oddworkspace();
  const std::vector<kvtest::oddtype>& corpus = kvtest::oddtypes();
  ASSERT_EQ(g.maptypes.size(), corpus.size());
  for (size_t k = 0; k < corpus.size(); ++k) {
    SCOPED_TRACE(corpus[k].stem + ": " + corpus[k].what);
    const mapsdbtyp& t = g.maptypes[k];
    EXPECT_EQ(toutf8(t.listname), corpus[k].name);
    EXPECT_EQ(t.unusable, "");
    // A shared tile is told where maps are made, naming the type and its check.
    EXPECT_EQ(t.caveat.empty(), !corpus[k].shares) << t.caveat;
    if (corpus[k].shares) {
      EXPECT_NE(t.caveat.find("kvrand check " + corpus[k].stem), std::string::npos);
    }
  }
  // What the lenient spelling reads as.
  const mapsdbtyp& lenient = g.maptypes[3];
  EXPECT_EQ(lenient.waterfirst, 0);
  EXPECT_EQ(lenient.waterrange, 4);
  EXPECT_EQ(lenient.landfirst, 4);
  EXPECT_EQ(lenient.landrange, 3);
  EXPECT_EQ(lenient.tilecount, 20);
  EXPECT_EQ(lenient.landrulecount, 3);
  EXPECT_EQ(lenient.landmask[2], 255);
  EXPECT_EQ(lenient.shorerulecount, 4);
  EXPECT_EQ(lenient.blocksfile, "odd\\sheet.bmp");
  EXPECT_EQ(lenient.passfile, "odd\\pass.dat");  // the last line needs no line end
  // Rule files without a complete rule, empty or not.
  for (size_t k : {1u, 5u}) {
    EXPECT_EQ(g.maptypes[k].landrulecount, 0);
    EXPECT_EQ(g.maptypes[k].shorerulecount, 0);
  }
  const std::vector<obstyp>& flat = g.maptypes[2].obstacles;
  ASSERT_EQ(flat.size(), 3u);
  EXPECT_TRUE(flat[0].tiles.empty());
  EXPECT_TRUE(flat[1].tiles.empty());
  EXPECT_EQ(flat[2].tiles, std::vector<uint16_t>{11});
}

TEST(OddTypes, MapsAreWhatThePlainStepsGive) {
  kvtest::workfolder wf;
  const genstate loaded = oddworkspace();
  struct row {
    int32_t w, h;
    kvtest::shapesettings shapes;
    uint32_t seed;
  };
  const row rows[] = {{112, 112, {24, 12, 10, 4, 100}, 0u},
                      {64, 40, {60, 30, 3, 2, 400}, 77u},
                      {9, 130, {5, 2, 20, 1, 50}, 3000000000u}};
  for (size_t k = 0; k < loaded.maptypes.size(); ++k) {
    for (const row& r : rows) {
      SCOPED_TRACE(toutf8(loaded.maptypes[k].sourcefile) + " " + std::to_string(r.w) + "x" + std::to_string(r.h));
      genstate a = gentest::makestate(r.w, r.h, loaded.maptypes[k]);
      kvtest::setshapes(a, r.shapes);
      a.randseed = r.seed;
      genstate b = a;
      buildmap(a);
      referencebuild(b);
      EXPECT_EQ(a.tilemap, b.tilemap);
      EXPECT_EQ(a.classmap, b.classmap);
      EXPECT_EQ(a.randseed, b.randseed);
    }
  }
}

TEST(OddTypes, SaveInEveryModeAndReadBackTheSameCells) {
  kvtest::workfolder wf;
  genstate g = oddworkspace();
  yes ask;
  for (size_t k = 0; k < g.maptypes.size(); ++k) {
    g.maptype = static_cast<uint8_t>(k);
    g.seed = static_cast<int32_t>(k);
    g.randseed = static_cast<uint32_t>(g.seed);
    generatemap(g);
    for (const savemoderow& mode : savemodes()) {
      SCOPED_TRACE(toutf8(g.maptypes[k].sourcefile) + " " + mode.name);
      choosesavemode(g, mode);
      g.mapname = g.maptypes[k].sourcefile.substr(0, g.maptypes[k].sourcefile.size() - 4) + "-" + mode.name;
      const std::vector<text> saved = savemap(g, ask);
      ASSERT_EQ(saved.size(), mode.suffixes.size());
      const savedmap m = readsavedmap(hostpath(saved.front()));
      EXPECT_EQ(m.tilemap, g.map->tilemap);
      EXPECT_EQ(m.classmap, g.map->classmap);
    }
  }
}
