#include "genfixture.h"

#include "teststate.h"

namespace gentest {

kv::genstate makestate(int32_t width, int32_t height, const kv::mapsdbtyp& type) {
  kv::genstate g = kvtest::teststate(width, height, {type});
  kv::preparegrids(g);
  // For the reference shapes, drawn over one whole drawmap; a build draws
  // each shape in a window of its own.
  const auto cells = static_cast<size_t>(int64_t{width} * height);
  g.drawmap.assign(cells + 1, kv::water);
  g.drawmap[cells] = 0;
  return g;
}

void fillclass(kv::genstate& g, uint8_t value) {
  std::fill(g.classmap.begin(), g.classmap.end() - 1, value);
}

kv::mapsdbtyp realtype() {
  kv::mapsdbtyp t;
  t.name = "Test";
  t.landfirst = 100;
  t.landrange = 8;
  t.waterfirst = 1;
  t.waterrange = 4;
  t.tilecount = 256;
  t.minicolors = {10, 11, 20, 21, 30, 31, 40, 41};
  // Water squeezed between land on opposite sides cannot be drawn: it becomes land.
  int32_t k = 0;
  for (int m = 1; m < 256; ++m) {
    const bool across = (m & 8) && (m & 16);
    const bool updown = (m & 2) && (m & 64);
    if (across || updown) {
      t.landmask[k] = static_cast<uint8_t>(m);
      t.landresult[k] = kv::land;
      ++k;
    }
  }
  t.landrulecount = k;
  // Shore tiles: straight coasts, outer corners, inner corners.
  struct rule {
    uint8_t mask;
    uint16_t tile;
  };
  const rule rules[] = {
      {2, 20},  {3, 20},  {6, 20},  {7, 20},    // land above
      {64, 21}, {96, 21}, {192, 21}, {224, 21},  // land below
      {8, 22},  {9, 22},  {40, 22}, {41, 22},    // land left
      {16, 23}, {20, 23}, {144, 23}, {148, 23},  // land right
      {1, 24},  {4, 25},  {32, 26}, {128, 27},   // outer corners
      {11, 28}, {15, 28}, {43, 28}, {47, 28},    // land above and left
      {22, 29}, {23, 29}, {150, 29}, {151, 29},  // land above and right
      {104, 30}, {105, 30}, {232, 30}, {233, 30},  // land below and left
      {208, 31}, {212, 31}, {240, 31}, {244, 31},  // land below and right
  };
  k = 0;
  for (const rule& r : rules) {
    t.shoreclass[k] = kv::shore;
    t.shorenear[k] = kv::land;
    t.shoremask[k] = r.mask;
    t.shoretile[k] = r.tile;
    ++k;
  }
  t.shorerulecount = k;
  t.obstacles = {{1, 1, {200}},
                 {2, 2, {201, 202, 203, 204}},
                 {3, 2, {205, 206, 207, 208, 209, 210}},
                 {2, 3, {211, 212, 213, 214, 215, 216}}};
  t.obstaclecount = 4;
  return t;
}

kv::mapsdbtyp emptytype() {
  kv::mapsdbtyp t;
  t.name = "Empty";
  return t;
}

int64_t drawsbetween(uint32_t from, uint32_t to, int64_t limit) {
  for (int64_t n = 0; n <= limit; ++n) {
    if (from == to) return n;
    from = from * 134775813u + 1u;
  }
  return -1;
}

uint32_t advance(uint32_t from, int64_t count) {
  for (int64_t n = 0; n < count; ++n) from = from * 134775813u + 1u;
  return from;
}

namespace {
template <class T>
uint64_t fnv(const std::vector<T>& grid) {
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i + 1 < grid.size(); ++i) {
    for (size_t b = 0; b < sizeof(T); ++b) {
      h ^= static_cast<uint8_t>(grid[i] >> (8 * b));
      h *= 1099511628211ull;
    }
  }
  return h;
}
}  // namespace

uint64_t fingerprint(const std::vector<uint8_t>& grid) { return fnv(grid); }
uint64_t fingerprint(const std::vector<uint16_t>& grid) { return fnv(grid); }

int64_t countvalue(const std::vector<uint8_t>& grid, uint8_t value) {
  int64_t n = 0;
  for (size_t i = 0; i + 1 < grid.size(); ++i) n += grid[i] == value;
  return n;
}

}  // namespace gentest
