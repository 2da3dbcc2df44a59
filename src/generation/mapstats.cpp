#include "generation/mapstats.h"

#include <algorithm>

#include "generation/pipeline.h"

namespace kv {
namespace {

bool island(uint8_t c) { return c == land || c == obstacle; }

// Labels the groups of cells that inside() accepts, joined through the four
// side neighbours and, with diagonal, the four corner ones. visit(size,
// touchesedge) is called once per group.
template <class Inside, class Visit>
void groups(const std::vector<uint8_t>& classes, int32_t width, int32_t height, bool diagonal,
            Inside inside, Visit visit) {
  const auto cells = static_cast<size_t>(int64_t{width} * height);
  std::vector<uint8_t> seen(cells, 0);
  std::vector<size_t> stack;
  for (size_t start = 0; start < cells; ++start) {
    if (seen[start] || !inside(classes[start])) continue;
    seen[start] = 1;
    stack.push_back(start);
    int64_t size = 0;
    bool edge = false;
    while (!stack.empty()) {
      const size_t i = stack.back();
      stack.pop_back();
      ++size;
      const int32_t x = static_cast<int32_t>(i % static_cast<size_t>(width));
      const int32_t y = static_cast<int32_t>(i / static_cast<size_t>(width));
      if (x == 0 || y == 0 || x == width - 1 || y == height - 1) edge = true;
      for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
          if ((dx == 0 && dy == 0) || (!diagonal && dx != 0 && dy != 0)) continue;
          const int32_t nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const size_t n = static_cast<size_t>(ny) * static_cast<size_t>(width) + static_cast<size_t>(nx);
          if (seen[n] || !inside(classes[n])) continue;
          seen[n] = 1;
          stack.push_back(n);
        }
      }
    }
    visit(size, edge);
  }
}

}  // namespace

double mapstats::landshare() const { return cells() ? 100.0 * static_cast<double>(land) / static_cast<double>(cells()) : 0; }
double mapstats::watershare() const { return cells() ? 100.0 * static_cast<double>(water) / static_cast<double>(cells()) : 0; }
double mapstats::largestshare() const {
  return land ? 100.0 * static_cast<double>(largestisland) / static_cast<double>(land) : 0;
}

void measureland(mapstats& s, const std::vector<uint8_t>& classes, int32_t width, int32_t height) {
  s.width = width;
  s.height = height;
  s.land = s.islands = s.lakes = s.largestisland = 0;
  groups(classes, width, height, true, island, [&](int64_t size, bool) {
    ++s.islands;
    s.land += size;
    s.largestisland = std::max(s.largestisland, size);
  });
  s.water = s.cells() - s.land;
  groups(classes, width, height, false, [](uint8_t c) { return !island(c); },
         [&](int64_t, bool edge) { s.lakes += edge ? 0 : 1; });
}

mapstats buildmeasured(genstate& g, statlevel level) {
  mapstats s;
  buildphases(g, level, &s);
  measureland(s, g.classmap, g.mapwidth, g.mapheight);
  return s;
}

double passableshare(const std::vector<uint16_t>& tiles, const std::vector<uint8_t>& table) {
  if (tiles.empty()) return 0;
  int64_t passable = 0;
  for (uint16_t t : tiles) passable += t < table.size() && table[t] != 0;
  return 100.0 * static_cast<double>(passable) / static_cast<double>(tiles.size());
}

}  // namespace kv
