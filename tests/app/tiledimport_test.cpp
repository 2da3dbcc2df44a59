// A Tiled map read back into a map of a type whose tiles serve several kinds
// of cell: an unedited map comes back byte for byte, a cell edited to a tile
// whose kind cannot be told is refused by its place.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/tiledimport.h"
#include "authoring/tileterrain.h"
#include "output/tiledread.h"
#include "platform/errors.h"

using namespace kv;

namespace {

// Water 0-3, land 4-6, the coast tile 7, which an obstacle uses too.
gencatalogue sharingtype() {
  mapsdbtyp t;
  t.name = t.listname = "Shared";
  t.waterrange = 4;
  t.landfirst = 4;
  t.landrange = 3;
  t.tilecount = 20;
  t.minicolors = {10, 11, 20, 21, 30, 31, 40, 41};
  t.shorerulecount = 1;
  t.shoreclass[0] = shore;
  t.shorenear[0] = land;
  t.shoremask[0] = 2;
  t.shoretile[0] = 7;
  t.obstacles = {{1, 1, {7}}};
  t.obstaclecount = 1;
  return {{t}, {}};
}

// A 4 x 1 map: water, coast, obstacle (both tile 7), land; as exported.
tiledmap exported(const mapsdbtyp& t, std::vector<uint8_t>& colours) {
  tiledmap m;
  m.width = 4;
  m.height = 1;
  m.tiles = {2, 7, 7, 5};
  colours = {11, 31, 41, 20};
  m.properties = tiledmapproperties(t, m.width, m.height, m.tiles, colours);
  return m;
}

std::string refusalof(const std::function<void()>& f) {
  try {
    f();
  } catch (const refusal& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(TiledImport, SharedTilesComeBackUneditedAndAnEditedOneIsRefusedByItsCell) {
  const gencatalogue types = sharingtype();
  const mapsdbtyp& t = types.maptypes[0];
  // The one rule for such a tile: the first kind, water, land, shore, obstacle.
  EXPECT_EQ(tileclasses(t, 20)[7], shore);

  std::vector<uint8_t> colours;
  const tiledmap m = exported(t, colours);
  const genmap back = importedmap(m, "m.tmx", types, std::nullopt, false);
  EXPECT_EQ(back.tilemap, m.tiles);
  EXPECT_EQ(back.classmap, colours);  // the obstacle cell kept its obstacle colour too

  // A cell of one kind edited to another one-kind tile gets a colour of its new kind.
  tiledmap edited = m;
  edited.tiles[0] = 4;
  const genmap recoloured = importedmap(edited, "m.tmx", types, std::nullopt, false);
  EXPECT_TRUE(recoloured.classmap[0] == 20 || recoloured.classmap[0] == 21);
  EXPECT_EQ(std::vector<uint8_t>(recoloured.classmap.begin() + 1, recoloured.classmap.end()),
            std::vector<uint8_t>(colours.begin() + 1, colours.end()));

  // Land painted over with the shared tile: coast or obstacle, nobody can tell.
  edited = m;
  edited.tiles[3] = 7;
  EXPECT_NE(refusalof([&] { importedmap(edited, "m.tmx", types, std::nullopt, false); })
                .find("клетка (3, 0): тайл 7 у типа карты «Shared» рисует клетки разных видов"),
            std::string::npos);
  // Without the kept classes every shared tile is such a cell.
  tiledmap bare = m;
  bare.properties.clear();
  EXPECT_NE(refusalof([&] { importedmap(bare, "m.tmx", types, uint8_t{0}, false); }).find("клетка (1, 0): тайл 7"),
            std::string::npos);
  bare.tiles = {2, 8, 5, 5};
  EXPECT_EQ(importedmap(bare, "m.tmx", types, uint8_t{0}, false).tilemap, bare.tiles);
}
