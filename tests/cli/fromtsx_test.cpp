// kvrand make-type --from-tsx: a tileset Tiled would write becomes a map type
// that checks clean, makes maps without shore fallbacks and goes through
// Tiled and back byte for byte; what is refused writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/coastmodel.h"
#include "clirun.h"
#include "testsupport.h"
#include "tsxfixture.h"

namespace fs = std::filesystem;
using kvtest::kvrand;
using kvtest::slurp;

namespace {

// A workspace without map types, and the tileset beside it.
void tilesetworkspace(const std::vector<kvtest::tsxtilespec>& tiles, const std::string& extra = "") {
  // The same tile list drives both the XML and the picture, so the two agree. A test may call this
  // again in the same folder to swap the tileset, since create_directories accepts folders that
  // exist.
  fs::create_directories("maps/randomizer");
  fs::create_directories("temp");
  kvtest::writefile("set.tsx", kvtest::tsxdocument(tiles, extra));
  kv::writepng("tiles.png", kvtest::tsxpicture(tiles));
}

// Runs make-type with a complete set of arguments, changed by those in more. {"--land", "Grass"}
// replaces Land in place; {"--tileset", "set"} has no counterpart in the base list, so both words
// are appended; {"--allow-gaps", "--force"} are appended as flags.
kvtest::runresult maketype(std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"make-type", "--from-tsx", "set.tsx", "--land",  "Land", "--water",
                                   "Water",     "--name",     "Tiled",   "--files", "tiled"};
  // An option given again replaces the value above.
  for (size_t i = 0; i < more.size(); ++i) {
    const auto at = std::find(args.begin(), args.end(), more[i]);
    // A replacement needs an option already in the list, followed in more by a word that is not
    // itself an option. The ++i below then consumes that value, so that it is not looked at again
    // as a word of its own.
    if (at != args.end() && i + 1 < more.size() && more[i].starts_with("--") && !more[i + 1].starts_with("--")) {
      *(at + 1) = more[++i];
    } else {
      args.push_back(more[i]);
    }
  }
  return kvrand(args);
}

// How many of 100 seeds at the start-up settings leave a shore cell to the fallback.
std::string fallbackseeds() {
  // The summary sentence on standard error is returned whole, so callers compare all of it: "0
  // matched" means that no seed from 0 to 99 needed the fallback. A search without matches still
  // ends with status 0.
  const kvtest::runresult r = kvrand({"search", "--seeds", "0+100", "--type", "Tiled", "--where", "fallbacks>0"});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.err;
}

TEST(fromtsx, ATiledTilesetBecomesATypeThatChecksCleanAndRoundTrips) {
  kvtest::workfolder wf;
  tilesetworkspace(kvtest::tsxallpatterns());
  if (kvtest::onpath("tiled")) {
    // Tiled itself reads the tileset: it is one of its own.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EXPECT_EQ(kvtest::runprogram({"tiled", "--export-tileset", "json", "set.tsx", "set.tsj"}), 0);
    EXPECT_NE(slurp("set.tsj").find("\"wangsets\""), std::string::npos);
  }
  const kvtest::runresult made = maketype();
  ASSERT_EQ(made.status, 0) << made.err;
  // Seven lines, the number of files a map type consists of.
  EXPECT_EQ(std::count(made.out.begin(), made.out.end(), '\n'), 7) << made.out;
  const kvtest::runresult check = kvrand({"check"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("no problems"), std::string::npos) << check.out;
  EXPECT_EQ(fallbackseeds(), "kvrand: 100 seeds measured, 0 matched.\n");

  ASSERT_EQ(kvrand({"generate", "--type", "Tiled", "--seed", "11", "--save", "compact", "--name", "a"}).status, 0);
  const std::string saved = slurp("maps/a.kvmap");
  ASSERT_EQ(kvrand({"export", "maps/a.kvmap", "--tmx", "m.tmx"}).status, 0);
  // The saved map goes before the import, so that the comparison below can only pass on a file the
  // import wrote.
  fs::remove("maps/a.kvmap");
  const kvtest::runresult back = kvrand({"import", "m.tmx", "--name", "a", "--save", "compact"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(slurp("maps/a.kvmap"), saved);
}

// A coast pattern without a tile is made by a flip or turn Tiled may apply;
// where none is allowed, --allow-gaps makes the type anyway, and check and
// the maps show the gap.
TEST(fromtsx, MissingCoastsAreFlippedOrLeftAsGaps) {
  kvtest::workfolder wf;
  std::vector<kvtest::tsxtilespec> tiles = kvtest::tsxallpatterns();
  // Both right-hand corners lose their tile. A vertical flip alone would turn one missing corner
  // into the other, so the horizontal flip of a left-hand corner has to supply them.
  tiles[kv::cornerupright] = {-2};
  tiles[kv::cornerdownright] = {-2};
  tilesetworkspace(tiles, " <transformations hflip=\"1\" vflip=\"1\" rotate=\"0\" preferuntransformed=\"0\"/>\n");
  const kvtest::runresult flipped = maketype();
  ASSERT_EQ(flipped.status, 0) << flipped.err;
  EXPECT_NE(flipped.err.find("tile 1 flipped horizontally"), std::string::npos) << flipped.err;
  EXPECT_NE(kvrand({"check"}).out.find("no problems"), std::string::npos);
  EXPECT_EQ(fallbackseeds(), "kvrand: 100 seeds measured, 0 matched.\n");

  // The same tiles again, now without the transformations element, so no flip may fill the two
  // gaps. --force is needed because the type made above already has files under these names.
  tilesetworkspace(tiles);
  ASSERT_EQ(maketype({"--allow-gaps", "--force"}).status, 0);
  const kvtest::runresult check = kvrand({"check"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("warning"), std::string::npos) << check.out;
  // fallbackseeds has checked the status itself, so a different sentence here means that some seed
  // did meet the gap.
  EXPECT_NE(fallbackseeds(), "kvrand: 100 seeds measured, 0 matched.\n");
}

TEST(fromtsx, RefusalsWriteNothing) {
  struct refused {
    const char* what;
    std::string from, to;  // in set.tsx
    std::vector<std::string> args;
    std::string wanted;  // in the message
  };
  const std::vector<refused> cases = {
      {"an edge set", "type=\"corner\"", "type=\"edge\"", {}, "«edge»"},
      {"an unknown colour", "", "", {"--land", "Grass"}, "«Grass»"},
      {"a coast pattern missing", "   <wangtile tileid=\"2\" wangid=\"0,1,0,2,0,2,0,2\"/>\n", "", {}, "--allow-gaps"},
      {"a picture that is not a PNG", "", "GIF", {}, "«tiles.png» не PNG"},
      {"a picture outside the folder", "source=\"tiles.png\"", "source=\"../tiles.png\"", {}, "«../tiles.png»"},
      {"truncated XML", "</tileset>", "", {}, "XML"},
  };
  for (const refused& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::workfolder wf;
    tilesetworkspace(kvtest::tsxallpatterns());
    std::string tsx = slurp("set.tsx");
    // "GIF" in to is a marker and no replacement text: this case swaps the picture's content and
    // leaves the XML alone.
    if (c.to == "GIF") {
      kvtest::writefile("tiles.png", "GIF89a not a png");
    } else if (!c.from.empty()) {
      // Without this check, a fixture that no longer holds the text would send an unspoiled
      // tileset through the case.
      ASSERT_NE(tsx.find(c.from), std::string::npos);
      tsx.replace(tsx.find(c.from), c.from.size(), c.to);
      kvtest::writefile("set.tsx", tsx);
    }
    const std::vector<std::string> before = kvtest::mapsfolder();
    const kvtest::runresult r = maketype(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("set.tsx"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.wanted), std::string::npos) << r.err;
    EXPECT_EQ(kvtest::mapsfolder(), before);
  }
}

// The tileset as Tiled's JSON, and inside a map (a map of two takes the one
// --tileset names): the same type as from the .tsx.
TEST(fromtsx, AJsonTilesetOrAMapsTilesetMakesTheSameType) {
  kvtest::workfolder wf;
  tilesetworkspace(kvtest::tsxallpatterns());
  ASSERT_EQ(maketype().status, 0);
  // The sheet made from the .tsx is the reference that each other source has to reproduce byte for
  // byte.
  const std::string sheet = slurp("maps/tiled/blocks.bmp");
  kvtest::writefile("set.tsj", kvtest::tsjdocument(kvtest::tsxallpatterns()));
  fs::create_directories("sets");
  fs::copy_file("set.tsx", "sets/set.tsx");
  fs::copy_file("tiles.png", "sets/tiles.png");
  const std::string map =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.10\" orientation=\"orthogonal\" "
      "renderorder=\"right-down\" width=\"2\" height=\"1\" tilewidth=\"32\" tileheight=\"32\" infinite=\"0\">\n"
      " <tileset firstgid=\"1\" source=\"sets/set.tsx\"/>\n <tileset firstgid=\"100\" source=\"other.tsx\"/>\n"
      " <layer id=\"1\" name=\"g\" width=\"2\" height=\"1\"><data encoding=\"csv\">1,100</data></layer>\n</map>\n";
  kvtest::writefile("m.tmx", map);
  kvtest::writefile("m.tmx.gz", kvtest::readfile("m.tmx"));  // not gzip: refused
  const std::vector<std::vector<std::string>> same = {
      {"--from-tsx", "set.tsj"},
      {"--from-tsx", "m.tmx", "--tileset", "set"},
      {"--from-tsx", "m.tmx", "--tileset", "set.tsx"},
  };
  for (const std::vector<std::string>& args : same) {
    SCOPED_TRACE(args[1]);
    std::vector<std::string> more = args;
    // The type already exists from the first maketype, so each further one has to be told to
    // replace it.
    more.push_back("--force");
    const kvtest::runresult r = maketype(more);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp("maps/tiled/blocks.bmp"), sheet);
  }
  // The map names two tilesets, so it needs --tileset with one of the two names, while a lone
  // tileset takes no --tileset at all. set.png is never created: its extension is enough for the
  // refusal.
  const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
      {{"--from-tsx", "m.tmx"}, "«set», «other»: назовите один в --tileset"},
      {{"--from-tsx", "m.tmx", "--tileset", "third"}, "нет набора тайлов «third»"},
      {{"--from-tsx", "m.tmx.gz"}, "не файл gzip"},
      {{"--from-tsx", "set.tsx", "--tileset", "set"}, "сама набор тайлов"},
      {{"--from-tsx", "set.png"}, ".tsx или .tsj"},
  };
  for (const auto& [args, says] : refused) {
    SCOPED_TRACE(says);
    std::vector<std::string> more = args;
    // --force takes the existing type files out of the question, so that the refusal seen is the
    // one about the source.
    more.push_back("--force");
    const kvtest::runresult r = maketype(more);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
  }
}

TEST(fromtsx, OptionsThatDoNotGoTogetherAreUsageErrors) {
  kvtest::workfolder wf;
  tilesetworkspace(kvtest::tsxallpatterns());
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"make-type", "--from-tsx", "set.tsx", "--land", "Land"}, "needs --land, --water, --name and --files"},
      {{"make-type", "d.txt", "t.png", "--land", "Land"}, "go with --from-tsx"},
      {{"make-type", "--template", "t.png", "--from-tsx", "set.tsx"}, "--template takes no"},
  };
  for (const auto& [args, wanted] : cases) {
    // kvrand is called directly because maketype would fill in the very options whose absence is
    // tested. Status 2 marks a usage error, where a refused tileset gives 1.
    const kvtest::runresult r = kvrand(args);
    EXPECT_EQ(r.status, 2) << args[1];
    EXPECT_NE(r.err.find(wanted), std::string::npos) << r.err;
  }
}

}  // namespace

TEST(fromtsx, ATypeOfMoreThan4096TilesIsMadeOnlyWithForce) {
  kvtest::workfolder wf;
  // Every pattern once and 4101 obstacles: a type of 4117 tiles.
  std::vector<kvtest::tsxtilespec> tiles = kvtest::tsxallpatterns();
  // The fixture's list brings 17 tiles of its own, the 16 patterns and one obstacle, so the total
  // is 17 + 4100 = 4117, 21 above the limit of 4096.
  tiles.insert(tiles.end(), 4100, kvtest::tsxtilespec{-1});
  tilesetworkspace(tiles);
  const std::vector<std::string> before = kvtest::mapsfolder();
  const kvtest::runresult r = maketype();
  EXPECT_EQ(r.status, 1);
  // 4117 tiles of 64 x 64 one-byte pixels come to about 16.9 million bytes, which the message
  // gives as 16 МБ.
  EXPECT_EQ(r.err, "kvrand: Тип вышел бы из 4117 тайлов, лист блоков 16 МБ; тип больше чем из 4096 тайлов делается "
                   "только с --force.\n");
  EXPECT_EQ(kvtest::mapsfolder(), before);
}
