// Fixtures of the output tests: a small map type, a genstate holding a map the
// test fills itself, tile sheets and the folders a save needs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "generation/genstate.h"
#include "output/commands.h"
#include "testsupport.h"
#include "teststate.h"

namespace outtest {

// Answers yes to the classic size question.
struct answeryes : kv::userchoices {
  bool confirmclassicsize(const kv::text&) override { return true; }
};

// Palette entry i: red i, green 255 - i, blue 3i mod 256.
inline kv::mapsdbtyp smalltype() {
  kv::mapsdbtyp t;
  t.name = "Small";
  for (int i = 0; i < 256; ++i) {
    t.palette[3 * i] = static_cast<uint8_t>(i);
    t.palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
    t.palette[3 * i + 2] = static_cast<uint8_t>(3 * i);
  }
  t.blocksfile = kvtest::cp("лес\\Тайлы.bmp");
  t.passfile = kvtest::cp("лес\\тайлы.pas");
  t.minicolors = {0, 10, 20, 30, 40, 50, 60, 70};
  t.landfirst = 1;
  t.landrange = 3;
  t.waterfirst = 10;
  t.waterrange = 2;
  t.tilecount = 20;
  kv::obstyp rock;
  rock.width = 1;
  rock.height = 1;
  rock.tiles = {15};
  t.obstacles = {rock};
  t.obstaclecount = 1;
  return t;
}

// The defaults, the small map type, and a width x height map filled by the
// test itself: classmap cell i holds i * 7 mod 256, tilemap cell i holds i * 3 + 1.
inline kv::genstate mapstate(int32_t width, int32_t height) {
  kv::genstate g = kvtest::teststate(width, height, {smalltype()});
  const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> classmap(cells);
  std::vector<uint16_t> tilemap(cells);
  for (size_t i = 0; i < cells; ++i) {
    classmap[i] = static_cast<uint8_t>(i * 7);
    tilemap[i] = static_cast<uint16_t>(i * 3 + 1);
  }
  g.map = kv::makegenmap(width, height, 0, smalltype(), std::move(classmap), std::move(tilemap));
  return g;
}

// The value of the sheet pixel in column x, picture row y counted from the top.
inline uint8_t sheetpixel(int x, int y) { return static_cast<uint8_t>(x * 7 + y * 13 + (x / 64) * 5); }

// An 8-bit bitmap 640 pixels wide and height high whose pixels are sheetpixel;
// headerheight is what its height field says.
inline std::string sheet(int height, int32_t headerheight) {
  std::string out = "BM";
  kvtest::putu32(out, 0x12345);  // a wrong file size: tiles must not copy it
  kvtest::putu32(out, 0);
  kvtest::putu32(out, 1078);
  kvtest::putu32(out, 40);
  kvtest::putu32(out, 640);
  kvtest::putu32(out, static_cast<uint32_t>(headerheight));
  kvtest::putu16(out, 1);
  kvtest::putu16(out, 8);
  kvtest::putu32(out, 0);
  kvtest::putu32(out, 640u * static_cast<uint32_t>(std::max(height, 0)));
  kvtest::putu32(out, 2835);  // resolutions, kept by the tiles
  kvtest::putu32(out, 2835);
  kvtest::putu32(out, 0);
  kvtest::putu32(out, 0);
  for (int i = 0; i < 256; ++i) out += std::string{char(i), char(i / 2), char(255 - i), 0};
  for (int stored = 0; stored < height; ++stored)
    for (int x = 0; x < 640; ++x) out += static_cast<char>(sheetpixel(x, height - 1 - stored));
  return out;
}
inline std::string sheet(int height) { return sheet(height, height); }

// maps\randomizer, temp, the small type's sheet (128 pixels high, 20 tiles)
// and passability table (30 bytes: tile n passes n + 100), and a preview bitmap.
inline void makefolders() {
  std::filesystem::create_directories("maps/randomizer");
  std::filesystem::create_directories("temp");
  kvtest::writefile("maps/лес/Тайлы.bmp", sheet(128));
  std::string pass;
  for (int i = 0; i < 30; ++i) pass += static_cast<char>(100 + i);
  kvtest::writefile("maps/лес/тайлы.pas", pass);
  kvtest::writefile("maps/randomizer/tmpminimap.bmp", "preview");
}

// The names of the files directly inside a host folder, sorted.
inline std::vector<std::string> filesin(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (!e.is_directory()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

using kvtest::u16at;
using kvtest::u32at;

inline std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace outtest
