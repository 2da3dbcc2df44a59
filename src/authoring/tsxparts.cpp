/*
 * Turns Tiled probabilities into whole numbers of repeats, and the transparency of tile pictures
 * into whole obstacles. variantcopies tries one scale after another, rounding with copiesat and
 * judging by shareerror. For obstacles, edgesof first boils each tile's pixels down to flags and
 * edge masks; wholeobstacles then reads those by tile id, has groupsof join the tiles whose masks
 * meet, and makes each group one rectangle or single cells. Nothing is kept between calls.
 */
#include "authoring/tsxparts.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "output/tilesheet.h"

namespace kv {

namespace {

// The cap at 1e6 keeps the cast to int in range when one weight is far above the lightest. The
// floor of 1 keeps every tile in the range, however light.
std::vector<int> copiesat(const std::vector<double>& weights, double scale) {
  std::vector<int> out;
  for (double w : weights) out.push_back(std::max(1, static_cast<int>(std::lround(std::min(w * scale, 1e6)))));
  return out;
}

// The int64_t start makes the whole sum 64-bit; 2148 counts of a million would already overflow an
// int.
int64_t total(const std::vector<int>& copies) { return std::accumulate(copies.begin(), copies.end(), int64_t{0}); }

}  // namespace

// Weights 1 and 0.5 with one copy each are shares of 66.7 and 33.3 against 50 and 50, an error of
// 16.7.
double shareerror(const std::vector<double>& weights, const std::vector<int>& copies) {
  const double sum = std::accumulate(weights.begin(), weights.end(), 0.0);
  const auto slots = static_cast<double>(total(copies));
  double worst = 0;
  for (size_t i = 0; i < weights.size(); ++i)
    worst = std::max(worst, std::abs(100 * weights[i] / sum - 100 * copies[i] / slots));
  return worst;
}

std::vector<int> variantcopies(const std::vector<double>& weights) {
  std::vector<int> ones(weights.size(), 1);
  if (weights.empty() || std::adjacent_find(weights.begin(), weights.end(), std::not_equal_to<>()) == weights.end())
    return ones;
  // Scales that give the lightest tile k copies, k = 1, 2, ...: the closest
  // within the bound, of the first that is exact to a hundredth of a point.
  const double lightest = *std::min_element(weights.begin(), weights.end());
  // One each is the result to beat. Weights 1 and 0.5 at k = 1 have scale 2 and copies 2 and 1,
  // which is exact, so the loop ends there.
  std::vector<int> best = ones;
  double besterror = shareerror(weights, ones);
  for (int k = 1; k <= maxvariantslots && besterror > 0.01; ++k) {
    const std::vector<int> c = copiesat(weights, k / lightest);
    // Copies never fall as the scale grows, so no later k can fit either.
    if (total(c) > maxvariantslots) break;
    // The margin keeps the smaller k when two errors differ only by floating-point noise.
    if (const double e = shareerror(weights, c); e < besterror - 1e-9) {
      best = c;
      besterror = e;
    }
  }
  // Too many tiles for the lightest to have a copy of its own in proportion:
  // the largest scale that fits.
  double low = 0, high = 1 / lightest;
  // Runs only while best is still one each. Weights 1 and 0.001 would need 1000 copies and 1;
  // halving closes in on a scale just under 255.5, giving 255 and 1.
  for (int step = 0; step < 60 && total(best) == static_cast<int64_t>(best.size()); ++step) {
    const double mid = (low + high) / 2;
    (total(copiesat(weights, mid)) <= maxvariantslots ? low : high) = mid;
  }
  // With more than maxvariantslots tiles even one each is over the bound, so low stays 0, this
  // test fails and best stays one each.
  if (const std::vector<int> c = copiesat(weights, low); total(c) <= maxvariantslots &&
                                                          shareerror(weights, c) < besterror - 1e-9)
    best = c;
  // gcd(0, c) is c, so 0 is a neutral start. Copies 4 and 2 become 2 and 1: the same shares in
  // fewer sheet tiles.
  int common = 0;
  for (int c : best) common = std::gcd(common, c);
  for (int& c : best) c /= std::max(common, 1);
  return best;
}

// rgba has to hold tileside rows of tileside pixels, 4 bytes each; it is indexed unchecked. A
// faint pixel counts as opaque for the edges and for obstacle, while solid needs alpha 255
// throughout.
edgeopacity edgesof(const std::vector<uint8_t>& rgba) {
  edgeopacity e;
  const auto opaque = [&rgba](int x, int y) {
    return rgba[(static_cast<size_t>(y) * tileside + static_cast<size_t>(x)) * 4 + 3] != 0;
  };
  for (int i = 0; i < tileside; ++i) {
    const uint64_t bit = uint64_t{1} << i;
    if (opaque(i, 0)) e.top |= bit;
    if (opaque(i, tileside - 1)) e.bottom |= bit;
    if (opaque(0, i)) e.left |= bit;
    if (opaque(tileside - 1, i)) e.right |= bit;
  }
  for (size_t i = 3; i < rgba.size() && !e.obstacle; i += 4) e.obstacle = rgba[i] != 0;
  e.solid = true;
  for (size_t i = 3; i < rgba.size() && e.solid; i += 4) e.solid = rgba[i] == 255;
  return e;
}

namespace {

// Each step also points t at its grandparent, which shortens the chain for later calls.
uint32_t rootof(std::vector<uint32_t>& parent, uint32_t t) {
  while (parent[t] != t) t = parent[t] = parent[parent[t]];
  return t;
}

// The groups of tiles drawn across their touching edges, each group's tiles
// in order, the groups by their first tile.
std::vector<std::vector<uint32_t>> groupsof(const std::vector<edgeopacity>& edges, int64_t columns) {
  const auto count = static_cast<uint32_t>(edges.size());
  std::vector<uint32_t> parent(count);
  std::iota(parent.begin(), parent.end(), 0u);
  const auto join = [&](uint32_t a, uint32_t b) { parent[rootof(parent, b)] = rootof(parent, a); };
  for (uint32_t t = 0; t < count; ++t) {
    if (!edges[t].obstacle) continue;
    const uint32_t right = t + 1, below = static_cast<uint32_t>(t + columns);
    // The modulo test keeps the last tile of a row from joining the first of the next. Looking
    // right and below is enough, since each touching pair is then met once.
    if ((t + 1) % columns != 0 && right < count && edges[right].obstacle && (edges[t].right & edges[right].left))
      join(t, right);
    if (below < count && edges[below].obstacle && (edges[t].bottom & edges[below].top)) join(t, below);
  }
  std::vector<std::vector<uint32_t>> out;
  // The place in out of each root's group. Ids are visited in rising order, which leaves every
  // group sorted.
  std::vector<size_t> place(count, SIZE_MAX);
  for (uint32_t t = 0; t < count; ++t) {
    if (!edges[t].obstacle) continue;
    const uint32_t r = rootof(parent, t);
    if (place[r] == SIZE_MAX) {
      place[r] = out.size();
      out.emplace_back();
    }
    out[place[r]].push_back(t);
  }
  return out;
}

}  // namespace

std::vector<tsxobstacle> wholeobstacles(const std::vector<edgeopacity>& edges, int64_t columns,
                                        std::vector<uint32_t>& oversized) {
  std::vector<tsxobstacle> out;
  for (const std::vector<uint32_t>& group : groupsof(edges, columns)) {
    if (std::all_of(group.begin(), group.end(), [&](uint32_t t) { return edges[t].solid; })) {
      for (uint32_t t : group) out.push_back({1, 1, {t}});
      continue;
    }
    // Ids rise row by row and the group is sorted, so its first and last tiles give the rows; the
    // columns need a scan.
    int64_t left = INT64_MAX, right = 0, top = group.front() / columns, bottom = group.back() / columns;
    for (uint32_t t : group) {
      left = std::min<int64_t>(left, t % columns);
      right = std::max<int64_t>(right, t % columns);
    }
    if (right - left + 1 > maxobstacleside || bottom - top + 1 > maxobstacleside) {
      oversized.insert(oversized.end(), group.begin(), group.end());
      for (uint32_t t : group) out.push_back({1, 1, {t}});
      continue;
    }
    // With 10 columns, tiles 12, 13 and 22 make a 2 x 2 obstacle holding 12, 13, 22, nocell.
    tsxobstacle o{static_cast<int>(right - left + 1), static_cast<int>(bottom - top + 1), {}};
    o.tiles.assign(static_cast<size_t>(o.width * o.height), tsxobstacle::nocell);
    for (uint32_t t : group)
      o.tiles[static_cast<size_t>((t / columns - top) * o.width + (t % columns - left))] = t;
    out.push_back(std::move(o));
  }
  // Split groups break the order: a solid group 1, 2, 11 puts 11 before another group's 5. nocell
  // is the largest uint32_t, so it is never the minimum of an obstacle that has a tile.
  std::stable_sort(out.begin(), out.end(), [](const tsxobstacle& a, const tsxobstacle& b) {
    return *std::min_element(a.tiles.begin(), a.tiles.end()) < *std::min_element(b.tiles.begin(), b.tiles.end());
  });
  return out;
}

}  // namespace kv
