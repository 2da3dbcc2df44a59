/*
 * Works out from a map type's tables what its tiles show. tilecorners gathers evidence from the
 * plain ranges, the shore rules and the obstacles in a cornerlist, which keeps a pattern just
 * while all evidence agrees. tileclasses reduces the uses found by tileuses to one class a tile,
 * and cellcolour picks a repeatable minimap colour.
 */
#include "authoring/tileterrain.h"

#include <algorithm>
#include <array>

#include "authoring/coastmodel.h"
#include "authoring/tileuse.h"
#include "generation/genstate.h"
#include "generation/pipeline.h"

namespace kv {

namespace {

constexpr int unknown = -1;
// Kept apart from unknown while gathering: once a tile is ambiguous, no later pattern can claim
// it, so the order of the calls does not matter. known turns both into -1.
constexpr int ambiguous = -2;

class cornerlist {
 public:
  explicit cornerlist(int count) : corners_(static_cast<size_t>(count > 0 ? count : 0), unknown) {}

  void add(int64_t tile, int pattern) {
    if (tile < 0 || tile >= static_cast<int64_t>(corners_.size())) return;
    int& c = corners_[static_cast<size_t>(tile)];
    if (c == unknown) {
      c = pattern;
    } else if (c != pattern) {
      c = ambiguous;
    }
  }
  void leaveout(int64_t tile) { add(tile, ambiguous); }

  std::vector<int> known() const {
    std::vector<int> out = corners_;
    for (int& c : out)
      if (c < 0) c = unknown;
    return out;
  }

 private:
  std::vector<int> corners_;
};

}  // namespace

std::vector<int> tilecorners(const mapsdbtyp& t, int count) {
  cornerlist list(count);
  for (int32_t i = 0; i < t.waterrange; ++i) list.add(int64_t{t.waterfirst} + i, 0);
  for (int32_t i = 0; i < t.landrange; ++i) list.add(int64_t{t.landfirst} + i, allcorners);

  // A water cell whose mask the land rules turn into land never gets a coast tile.
  std::array<bool, 256> becomesland{};
  const int32_t landrules = usablerules(t.landrulecount, ruletablesize);
  // A later rule for the same mask overwrites an earlier one.
  for (int32_t k = 0; k < landrules; ++k) becomesland[t.landmask[k]] = t.landresult[k] == land;

  // The tile each mask of a shore cell next to land ends with: the last rule decides.
  std::array<int32_t, 256> last;
  last.fill(-1);
  const int32_t shorerules = usablerules(t.shorerulecount, ruletablesize);
  for (int32_t k = 0; k < shorerules; ++k) {
    if (t.shoreclass[k] == shore && t.shorenear[k] == land) {
      last[t.shoremask[k]] = k;
    } else {
      // Rules for another class or neighbour spoil their tile, even one in the plain ranges.
      list.leaveout(t.shoretile[k]);
    }
  }
  for (int mask = 1; mask < 256; ++mask)
    if (last[mask] >= 0 && !becomesland[mask]) list.add(t.shoretile[last[mask]], cornerpattern(mask));

  for (const obstyp& o : t.obstacles)
    for (uint16_t tile : o.tiles) list.leaveout(tile);
  return list.known();
}

std::vector<uint8_t> tileclasses(const mapsdbtyp& t, int count) {
  const std::vector<uint8_t> uses = tileuses(t);
  std::vector<uint8_t> out(static_cast<size_t>(std::clamp(count, 0, 65536)));
  // Relies on tilekind and the cell classes having the same order: coast, the third kind, becomes
  // water + 2, shore.
  for (size_t tile = 0; tile < out.size(); ++tile)
    out[tile] = static_cast<uint8_t>(water + static_cast<int>(firstkind(uses[tile])));
  return out;
}

uint8_t cellcolour(const mapsdbtyp& t, uint8_t cls, int32_t x, int32_t y) {
  // Unsigned arithmetic wraps, so negative coordinates work too; bit 15 chooses between the two
  // colours.
  const uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
  const size_t k = static_cast<size_t>(cls - water) * 2 + ((h >> 15) & 1);
  // Shore gives k = 4 or 5. A class outside the four falls back to entry 2, the first land colour.
  return t.minicolors[k < t.minicolors.size() ? k : 2];
}

}  // namespace kv
