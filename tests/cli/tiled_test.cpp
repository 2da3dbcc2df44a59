// The Tiled side of kvrand: the terrain in the exported tileset.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "authoring/coastmodel.h"
#include "catalogue/maptypes.h"
#include "clirun.h"
#include "generation/genstate.h"
#include "testsupport.h"

namespace fs = std::filesystem;
using kvtest::kvrand;
using kvtest::slurp;

namespace {

// A folder with the bundled map types in its maps folder.
void bundledworkspace() {
  fs::copy(fs::path(KV_SOURCE_DIR) / "data" / "maps", "maps", fs::copy_options::recursive);
  fs::create_directories("temp");
}

// Tiled's corner Wang id of a pattern of land corners, written out by hand:
// top right, bottom right, bottom left, top left at the odd places; 1 land.
std::string expectedwangid(int corners) {
  const int tr = corners & kv::cornerupright ? 1 : 2, br = corners & kv::cornerdownright ? 1 : 2,
            bl = corners & kv::cornerdownleft ? 1 : 2, tl = corners & kv::cornerupleft ? 1 : 2;
  return "0," + std::to_string(tr) + ",0," + std::to_string(br) + ",0," + std::to_string(bl) + ",0," +
         std::to_string(tl);
}

// Every tile of the bundled types whose corners the sheet's layout fixes:
// plain water, plain land, and the 14 coast tiles in corner-pattern order
// from the tile drawn for a lone land neighbour at the upper left.
std::map<int, std::string> expectedcorners(const kv::mapsdbtyp& t) {
  std::map<int, std::string> want;
  for (int i = 0; i < t.waterrange; ++i) want[t.waterfirst + i] = expectedwangid(0);
  for (int i = 0; i < t.landrange; ++i) want[t.landfirst + i] = expectedwangid(kv::allcorners);
  int coastfirst = -1;
  for (int k = 0; k < t.shorerulecount; ++k)
    if (t.shoremask[k] == 1) coastfirst = t.shoretile[k];
  EXPECT_GE(coastfirst, 0);
  const std::vector<int> patterns = kv::coastpatterns();
  for (size_t k = 0; k < patterns.size(); ++k) want[coastfirst + static_cast<int>(k)] = expectedwangid(patterns[k]);
  return want;
}

TEST(tiled, ExportedTilesetHoldsTheCornerWangSetAndPassability) {
  kvtest::workfolder wf;
  bundledworkspace();
  kv::genstate g;
  kv::setdefaults(g);
  kv::loadmaptypes(g.mapsdir, g.maptypes);
  ASSERT_EQ(g.maptypes.size(), 2u);
  for (size_t type = 0; type < g.maptypes.size(); ++type) {
    SCOPED_TRACE(type);
    const kv::mapsdbtyp& t = g.maptypes[type];
    ASSERT_EQ(kvrand({"generate", "--type", std::to_string(type), "--width", "12", "--height", "9", "--tmx",
                      "m.tmx", "--force"})
                  .status, 0);
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile("m.tsx"), tinyxml2::XML_SUCCESS) << doc.ErrorStr();
    const tinyxml2::XMLElement* set = doc.FirstChildElement("tileset");
    ASSERT_NE(set, nullptr);

    const tinyxml2::XMLElement* wangsets = set->FirstChildElement("wangsets");
    ASSERT_NE(wangsets, nullptr);
    const tinyxml2::XMLElement* wangset = wangsets->FirstChildElement("wangset");
    ASSERT_NE(wangset, nullptr);
    EXPECT_STREQ(wangset->Attribute("type"), "corner");
    std::vector<std::string> colours;
    for (auto* c = wangset->FirstChildElement("wangcolor"); c; c = c->NextSiblingElement("wangcolor"))
      colours.push_back(c->Attribute("name"));
    EXPECT_EQ(colours, (std::vector<std::string>{"Land", "Water"}));
    std::map<int, std::string> got;
    for (auto* w = wangset->FirstChildElement("wangtile"); w; w = w->NextSiblingElement("wangtile"))
      got[w->IntAttribute("tileid", -1)] = w->Attribute("wangid");
    // Exactly these: obstacles and unused tiles stay plain tiles.
    EXPECT_EQ(got, expectedcorners(t));

    const std::string pass = slurp(fs::path("maps") / (type == 0 ? "temperate" : "winter") / "pass.dat");
    std::map<int, bool> passable;
    for (auto* tile = set->FirstChildElement("tile"); tile; tile = tile->NextSiblingElement("tile")) {
      const tinyxml2::XMLElement* properties = tile->FirstChildElement("properties");
      ASSERT_NE(properties, nullptr);
      const tinyxml2::XMLElement* p = properties->FirstChildElement("property");
      ASSERT_NE(p, nullptr);
      ASSERT_STREQ(p->Attribute("name"), "passable");
      ASSERT_STREQ(p->Attribute("type"), "bool");
      passable[tile->IntAttribute("id", -1)] = p->BoolAttribute("value");
    }
    ASSERT_EQ(passable.size(), static_cast<size_t>(t.tilecount));
    for (int i = 0; i < t.tilecount; ++i) EXPECT_EQ(passable[i], pass[static_cast<size_t>(i)] != 0) << i;
  }
}

// Where a type's rules draw one tile for masks of different corner patterns,
// or for other classes, the tile's corners are not known: it is left out.
TEST(tiled, TilesWithoutOneCornerPatternAreLeftOut) {
  kvtest::workfolder wf;
  bundledworkspace();
  // The first coast rule of the temperate type draws its tile for the
  // straight top beach as well, and a rule for land cells draws another.
  const fs::path shore = "maps/randomizer/temperate.shore";
  std::string rules = slurp(shore);
  rules += "3-2:6;12\r\n2-1:1;13\r\n";
  kvtest::writefile(shore, rules);
  ASSERT_EQ(kvrand({"generate", "--width", "12", "--height", "9", "--tmx", "m.tmx"}).status, 0);
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.LoadFile("m.tsx"), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* wangsets = doc.FirstChildElement("tileset")->FirstChildElement("wangsets");
  ASSERT_NE(wangsets, nullptr);
  std::map<int, std::string> got;
  for (auto* w = wangsets->FirstChildElement("wangset")->FirstChildElement("wangtile"); w;
       w = w->NextSiblingElement("wangtile"))
    got[w->IntAttribute("tileid", -1)] = w->Attribute("wangid");
  EXPECT_EQ(got.count(12), 0u);
  EXPECT_EQ(got.count(13), 0u);
  EXPECT_EQ(got.at(14), expectedwangid(kv::cornerupleft | kv::cornerupright));
  EXPECT_EQ(got.at(0), expectedwangid(0));
}

}  // namespace
