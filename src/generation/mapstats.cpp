/*
 * Measures a built map from its class grid and its tiles: land and water shares, islands, lakes,
 * how evenly land is spread, and how much of it can be walked. Islands, lakes and walkable areas
 * all come from one routine, groups, which turns each row into bits, reads runs off them and
 * merges touching runs in a union-find. The callers differ only in the cell set they pass, in
 * whether corners connect, and in what they do with each finished group. Results gather in one
 * mapstats record, which the land steps fill piece by piece.
 */
#include "generation/mapstats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>


#include "generation/cellbits.h"
#include "generation/pipeline.h"

namespace kv {
namespace {

// The cells a group is made of: those of class a or b, or with others, all
// but those.
struct classset {
  uint8_t a, b;
  bool others;
  // Comparing with others flips the test when it is set, so one operator serves both kinds of set.
  bool operator()(uint8_t c) const { return (c == a || c == b) != others; }
};
constexpr classset islandcells{land, obstacle, false};
// Whatever is neither land nor obstacle counts here, so shore cells belong to the water.
constexpr classset watercells{land, obstacle, true};
constexpr classset walkablecells{land, land, false};

// The cells of one row in the set as bits, bit x % 64 of word x / 64; bits
// past the row's end are 0.
void rowbits(const uint8_t* row, int32_t width, classset in, std::vector<uint64_t>& bits) {
  bits.resize(static_cast<size_t>(width + 63) / 64);
  for (int32_t x0 = 0; x0 < width; x0 += 64) {
    const int32_t end = std::min(x0 + 64, width);
    const uint64_t m = matchbits(row, x0, end, in.a, in.b);
    // Inverting also turns on the bits past the row's end in the last word, so they are masked off
    // again.
    bits[static_cast<size_t>(x0 / 64)] = in.others ? ~m & wordcells(end - x0) : m;
  }
}

// The first x from from on whose bit is set (with set) or clear (without), or
// width when there is none.
int32_t nextbit(const std::vector<uint64_t>& bits, int32_t from, int32_t width, bool set) {
  if (from >= width) return width;
  // A search for a clear bit becomes a search for a set bit in the inverted word; the shift below
  // drops the bits before from.
  const uint64_t flip = set ? 0 : ~uint64_t{0};
  size_t w = static_cast<size_t>(from >> 6);
  uint64_t word = (bits[w] ^ flip) & (~uint64_t{0} << (from & 63));
  while (word == 0) {
    if (++w == bits.size()) return width;
    word = bits[w] ^ flip;
  }
  // With width 70 and a run reaching the row's end, the search for a clear bit stops at bit 6 of
  // word 1, and 64 + 6 is width.
  return std::min(static_cast<int32_t>(w * 64) + std::countr_zero(word), width);
}

// The groups of cells of the set in, joined through the four side neighbours
// and, with diagonal, the four corner ones: runs of such cells along each row,
// joined with the runs of the row above that touch them. visit(size,
// touchesedge) is called once per group.
template <class Visit>
void groups(const std::vector<uint8_t>& classes, int32_t width, int32_t height, bool diagonal, classset in,
            Visit visit) {
  struct run {
    int32_t x0, x1;  // inclusive
  };
  // Indexed by run number over the whole map; size and edge are kept up to date only at the root
  // of a group.
  std::vector<int64_t> parent, size;
  std::vector<char> edge;
  // About as many runs as a map of islands and lakes has, so that they seldom grow.
  const auto expected = static_cast<size_t>(std::min<int64_t>(int64_t{height} * 8, int64_t{width} * height / 2 + 1));
  parent.reserve(expected);
  size.reserve(expected);
  edge.reserve(expected);
  // Each step points a run at its grandparent, which shortens the path for later lookups.
  auto find = [&](int64_t i) {
    while (parent[static_cast<size_t>(i)] != i) {
      parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
      i = parent[static_cast<size_t>(i)];
    }
    return i;
  };
  auto join = [&](int64_t a, int64_t b) {
    a = find(a);
    b = find(b);
    if (a == b) return;
    // The smaller group goes under the larger, which keeps the trees shallow.
    if (size[static_cast<size_t>(a)] < size[static_cast<size_t>(b)]) std::swap(a, b);
    parent[static_cast<size_t>(b)] = a;
    size[static_cast<size_t>(a)] += size[static_cast<size_t>(b)];
    edge[static_cast<size_t>(a)] |= edge[static_cast<size_t>(b)];
  };
  std::vector<run> above, here;
  std::vector<uint64_t> bits;
  int64_t abovefirst = 0;  // the number of the first run of the row above
  const int32_t reach = diagonal ? 1 : 0;
  for (int32_t y = 0; y < height; ++y) {
    rowbits(classes.data() + static_cast<size_t>(y) * static_cast<size_t>(width), width, in, bits);
    here.clear();
    const auto herefirst = static_cast<int64_t>(parent.size());
    size_t j = 0;  // the first run above that may still touch
    for (int32_t x = nextbit(bits, 0, width, true); x < width; x = nextbit(bits, x, width, true)) {
      const int32_t x0 = x;
      // x now stands one past the run, so the run ends at x - 1 and the loop goes on from there.
      x = nextbit(bits, x, width, false);
      const run r{x0, x - 1};
      const auto id = static_cast<int64_t>(parent.size());
      parent.push_back(id);
      size.push_back(r.x1 - r.x0 + 1);
      edge.push_back(y == 0 || y == height - 1 || r.x0 == 0 || r.x1 == width - 1);
      while (j < above.size() && above[j].x1 < r.x0 - reach) ++j;
      // j stays put here because a long run above may also touch the next run of this row. With
      // diagonal, a run 3 to 5 touches one above that starts at 6, since 6 <= 5 + 1.
      for (size_t k = j; k < above.size() && above[k].x0 <= r.x1 + reach; ++k)
        join(id, abovefirst + static_cast<int64_t>(k));
      here.push_back(r);
    }
    std::swap(above, here);
    abovefirst = herefirst;
  }
  for (int64_t i = 0; i < static_cast<int64_t>(parent.size()); ++i)
    if (parent[static_cast<size_t>(i)] == i) visit(size[static_cast<size_t>(i)], edge[static_cast<size_t>(i)] != 0);
}

}  // namespace

double mapstats::landshare() const { return cells() ? 100.0 * static_cast<double>(land) / static_cast<double>(cells()) : 0; }
double mapstats::watershare() const { return cells() ? 100.0 * static_cast<double>(water) / static_cast<double>(cells()) : 0; }
double mapstats::largestshare() const {
  return land ? 100.0 * static_cast<double>(largestisland) / static_cast<double>(land) : 0;
}
double mapstats::partspread() const {
  if (partshares.empty()) return 0;
  const auto [low, high] = std::minmax_element(partshares.begin(), partshares.end());
  return *high - *low;
}

namespace {

// The parts of a map as rectangles of cells (x0, y0, x1, y1, exclusive ends).
std::vector<std::array<int64_t, 4>> partsof(int64_t w, int64_t h, int32_t parts, symmetry sym) {
  std::vector<std::array<int64_t, 4>> out;
  if (parts == 0) {
    const int64_t lw = w / 2, rx = w - w / 2, th = h / 2, by = h - h / 2;
    switch (sym) {
      case symmetry::mirrorx: return {{0, 0, lw, h}, {rx, 0, w, h}};
      case symmetry::mirrory:
      case symmetry::rotate180: return {{0, 0, w, th}, {0, by, w, h}};
      case symmetry::mirrorxy:
      case symmetry::rotate90: return {{0, 0, lw, th}, {rx, 0, w, th}, {0, by, lw, h}, {rx, by, w, h}};
      case symmetry::none: parts = 2; break;
    }
  }
  // Strips share their bounds, so no column is lost or counted twice: w = 10 in 3 parts gives 0,
  // 3, 6, 10.
  for (int64_t k = 0; k < parts; ++k) out.push_back({k * w / parts, 0, (k + 1) * w / parts, h});
  return out;
}

}  // namespace

void measurelandstep(mapstats& s, landstep step, const std::vector<uint8_t>& classes, int32_t width,
                     int32_t height, const statparams& params, symmetry sym) {
  s.width = width;
  s.height = height;
  const int64_t w = width, h = height;
  switch (step) {
    case landstep::count: {
      const uint8_t* c = classes.data();
      int64_t n = 0;
      for (int64_t i = 0, cells = s.cells(); i < cells; ++i) n += islandcells(c[i]);
      s.land = n;
      s.water = s.cells() - s.land;
      break;
    }
    case landstep::layout: {
      auto at = [&](int64_t x, int64_t y) { return islandcells(classes[static_cast<size_t>(y * w + x)]); };
      s.edgeland = 0;
      // The two rows take the corners and the columns below skip them, so a 3 × 3 map full of land
      // gives 8. The h > 1 and w > 1 tests keep a single row or column from counting twice.
      for (int64_t x = 0; x < w; ++x) s.edgeland += at(x, 0) + (h > 1 ? at(x, h - 1) : 0);
      for (int64_t y = 1; y + 1 < h; ++y) s.edgeland += at(0, y) + (w > 1 ? at(w - 1, y) : 0);
      s.partshares.clear();
      for (const auto& [x0, y0, x1, y1] : partsof(w, h, params.parts, sym)) {
        int64_t landcells = 0;
        for (int64_t y = y0; y < y1; ++y) {
          const uint8_t* row = classes.data() + y * w;
          for (int64_t x = x0; x < x1; ++x) landcells += islandcells(row[x]);
        }
        const int64_t cells = (x1 - x0) * (y1 - y0);
        s.partshares.push_back(cells ? 100.0 * static_cast<double>(landcells) / static_cast<double>(cells) : 0);
      }
      break;
    }
    case landstep::islands:
      s.islands = s.largestisland = s.land = 0;
      s.smallestisland = s.bigislands = 0;
      groups(classes, width, height, true, islandcells, [&](int64_t size, bool) {
        ++s.islands;
        s.land += size;
        s.largestisland = std::max(s.largestisland, size);
        // The first island sets the value outright, as a minimum with the initial 0 would stay 0.
        s.smallestisland = s.islands == 1 ? size : std::min(s.smallestisland, size);
        s.bigislands += size >= params.big;
      });
      s.water = s.cells() - s.land;
      break;
    case landstep::lakes:
      s.lakes = 0;
      // Water joins through sides only, while islands also join through corners, so a diagonal
      // line of land separates two lakes. Water that reaches the map's edge is not a lake.
      groups(classes, width, height, false, watercells,
             [&](int64_t, bool edge) { s.lakes += edge ? 0 : 1; });
      break;
  }
}

void measureland(mapstats& s, const std::vector<uint8_t>& classes, int32_t width, int32_t height,
                 const statparams& params, symmetry sym) {
  // The count step is left out because the islands step already sums land and water.
  for (const landstep step : {landstep::islands, landstep::lakes, landstep::layout})
    measurelandstep(s, step, classes, width, height, params, sym);
}

void measurereachable(mapstats& s, const std::vector<uint8_t>& classes, int32_t width, int32_t height) {
  int64_t walkable = 0, largest = 0;
  groups(classes, width, height, true, walkablecells, [&](int64_t size, bool) {
    walkable += size;
    largest = std::max(largest, size);
  });
  // The share of walkable land in its largest connected area; obstacles and shore block the way.
  s.reachable = walkable ? 100.0 * static_cast<double>(largest) / static_cast<double>(walkable) : 0;
}

mapstats buildmeasured(genstate& g, statlevel level, const statparams& params) {
  mapstats s;
  buildphases(g, level, &s);
  // Reads classmap from g, so it must run before the grid is moved into a map.
  measureland(s, g.classmap, g.mapwidth, g.mapheight, params, g.plan.sym);
  if (level == statlevel::full && params.reachable) measurereachable(s, g.classmap, g.mapwidth, g.mapheight);
  return s;
}

void measurepassable(mapstats& s, const std::vector<uint16_t>& tiles, const std::vector<uint8_t>& table) {
  // Without a table the earlier value of passable is kept, whereas too few tiles set it to 0.
  if (table.empty()) return;
  const auto cells = static_cast<size_t>(std::max<int64_t>(s.cells(), 0));
  if (cells == 0 || tiles.size() < cells) {
    s.passable = 0;
    return;
  }
  int64_t passable = 0;
  // A tile number beyond the table counts as impassable.
  for (size_t i = 0; i < cells; ++i) passable += tiles[i] < table.size() && table[tiles[i]] != 0;
  s.passable = 100.0 * static_cast<double>(passable) / static_cast<double>(cells);
}

}  // namespace kv
