// make-type's core: the description of a painted tile set, and a type made
// from the template as it stands, which must check clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "authoring/coastmodel.h"
#include "authoring/tileset.h"
#include "authoring/typecheck.h"
#include "platform/errors.h"
#include "testsupport.h"

using namespace kv;

namespace {

// The reader takes a file's raw bytes, so the text goes in unconverted, line ends included.
std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

const std::string good =
    "# a comment\n"
    "name = Болото\r\n"
    "files = swamp\n"
    "water = 0-3   # four\n"
    "land = 10-12\n"
    "coast = 20\n"
    "obstacle = 40 2x1\n"
    "obstacle = 43 1x2\n"
    "minimap = #102030 #102031 #405060 #405061 #708090 #708091 #a0b0c0 #a0b0c1\n";

TEST(tileset, readsadescription) {
  const tilesetdesc d = readtilesetdesc(bytes(good), "swamp.txt");
  EXPECT_EQ(d.name, w1251("Болото"));
  EXPECT_EQ(d.stem, "swamp");
  EXPECT_EQ(d.waterfirst, 0);
  // Ranges include both ends: 0-3 is 4 tiles, and 10-12 below is 3.
  EXPECT_EQ(d.watercount, 4);
  EXPECT_EQ(d.landfirst, 10);
  EXPECT_EQ(d.landcount, 3);
  EXPECT_EQ(d.coastfirst, 20);
  ASSERT_EQ(d.obstacles.size(), 2u);
  EXPECT_EQ(d.obstacles[1].tile, 43);
  EXPECT_EQ(d.obstacles[1].height, 2);
  ASSERT_TRUE(d.minimap);
  // The last byte of the eighth colour, #a0b0c1: a # that starts a colour is not taken for a
  // comment.
  EXPECT_EQ((*d.minimap)[7][2], 0xc1);
  // Without the key the field stays unset, which differs from a list that names no tile.
  EXPECT_FALSE(d.passable);
}

TEST(tileset, refusesmistakeswiththeirline) {
  struct mistake {
    std::string from, to, says;
  };
  const std::vector<mistake> table = {
      {"name = Болото", "name = Моё болото", "строка 2"},
      {"files = swamp", "files = ../swamp", "строка 3"},
      {"water = 0-3", "water = 3-0", "конец меньше начала"},
      {"land = 10-12", "land = ten", "строка 5"},
      {"coast = 20", "coats = 20", "неизвестный ключ «coats»"},
      {"obstacle = 40 2x1", "obstacle = 40 2", "строка 7"},
      {"obstacle = 40 2x1", "obstacle = 40 0x1", "хотя бы одну клетку"},
      {"#a0b0c0 #a0b0c1", "#a0b0c0", "8 цветов"},
      {"#102030", "#1020zz", "#RRGGBB"},
      {"files = swamp\n", "", "нет ключа «files»"},
      {"land = 10-12", "land 10-12", "нет знака «=»"},
  };
  for (const mistake& m : table) {
    std::string text = good;
    // Replaces the first occurrence only. Each from must occur in good, or find returns npos and
    // replace throws std::out_of_range.
    text.replace(text.find(m.from), m.from.size(), m.to);
    try {
      readtilesetdesc(bytes(text), "swamp.txt");
      // Records the failure without leaving the loop, so the remaining mistakes are still tried.
      ADD_FAILURE() << "accepted: " << m.to;
    } catch (const refusal& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("swamp.txt"), std::string::npos) << what;
      EXPECT_NE(what.find(m.says), std::string::npos) << m.to << ": " << what;
    }
  }
}

// Passes the built-in template through the same reader as a user's file, so a template that cannot
// be read fails these tests too.
tilesetdesc templatedesc() {
  const std::string t = templatedescription();
  return readtilesetdesc(bytes(t), "template.txt");
}

TEST(tileset, thetemplatemakesatypethatchecksclean) {
  kvtest::workfolder wf;
  const std::vector<uint8_t> rgba = templatergba();
  const typeplan p = plantileset(templatedesc(), rgba, templatewidth, templateheight);
  EXPECT_EQ(p.tilecount(), 60);
  // Minimap colours at 8 to 15, the picture from 16 on: no index 1 to 4 anywhere.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(p.minicolors[i], 8 + i);
  // ASSERT rather than EXPECT: one bad pixel ends the test instead of reporting thousands.
  for (uint8_t px : p.pixels) ASSERT_GE(px, 16);
  // Passable by default: land 10-19 and the three-corner bays.
  const std::vector<int> patterns = coastpatterns();
  // The 14 coast tiles 20 to 33 follow the order of coastpatterns, one pattern a tile. Patterns 7,
  // 11, 13 and 14 have three of their four corner bits set (7 is 0111), which makes them bays.
  for (int t = 0; t < 60; ++t) {
    bool bay = false;
    if (t >= 20 && t < 34) {
      const int c = patterns[static_cast<size_t>(t - 20)];
      bay = c == 7 || c == 11 || c == 13 || c == 14;
    }
    EXPECT_EQ(p.passable[static_cast<size_t>(t)], (t >= 10 && t < 20) || bay ? 1 : 0) << t;
  }
  // An obstacle 2x2 from 43 is painted over 43, 44, 53, 54.
  ASSERT_EQ(p.obstacles.size(), 3u);
  // The sheet has ten tiles to a row, so the cell below 43 is 53.
  EXPECT_EQ(p.obstacles[2].tiles, (std::vector<uint16_t>{43, 44, 53, 54}));

  writeplannedfiles("maps\\", p);
  // Reads back the files just written, so the writer and the checker must agree on them.
  const std::vector<typereport> reports = checkmaptypes("maps\\", {});
  ASSERT_EQ(reports.size(), 1u);
  for (const finding& f : reports[0].findings) ADD_FAILURE() << f.file << ": " << f.message;
  EXPECT_EQ(reports[0].name, "Мой_тип");
}

TEST(tileset, refusesapicturethatisnoSheet) {
  const tilesetdesc d = templatedesc();
  // 704 is eleven tiles of 64 where a sheet has ten, 380 is no multiple of 64, and a height of 0
  // leaves no rows.
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{704, 384}, {640, 380}, {640, 0}}) {
    const std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    EXPECT_THROW(plantileset(d, rgba, w, h), refusal) << w << "x" << h;
  }
  // Obstacles beyond the sheet's right edge or its last row.
  tilesetdesc wide = d;
  // Tile 49 stands in the last of the ten columns, so a width of 2 runs over the edge.
  wide.obstacles.push_back({49, 2, 1});
  EXPECT_THROW(plantileset(wide, templatergba(), templatewidth, templateheight), refusal);
  tilesetdesc deep = d;
  // Tile 55 is in the last row; the cell below it would be 65, past the 60 tiles.
  deep.obstacles.push_back({55, 1, 2});
  EXPECT_THROW(plantileset(deep, templatergba(), templatewidth, templateheight), refusal);
  tilesetdesc coast = d;
  // Fourteen coast tiles from 50 would end at 63, while the sheet ends at 59.
  coast.coastfirst = 50;
  EXPECT_THROW(plantileset(coast, templatergba(), templatewidth, templateheight), refusal);
}

}  // namespace
