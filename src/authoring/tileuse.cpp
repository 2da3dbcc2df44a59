/*
 * Finds which kinds of cell a map type draws each tile number for. tileuses builds a table with
 * one bit for each kind, firstkind reduces an entry to a single kind, and overlappingtiles
 * searches the table for tiles that serve two kinds.
 */
#include "authoring/tileuse.h"

#include <algorithm>

namespace kv {
namespace {

constexpr int kinds = 4;
constexpr int tilenumbers = 65536;

// The tiles first + 0 ... first + count - 1 as the generator stores them.
template <typename Mark>
void plaintiles(int32_t first, int32_t count, Mark mark) {
  if (count < 0) return;
  // A count of 0 still marks the tile first. Numbers wrap at 16 bits: first 65530 with count 10
  // marks 65530 to 65535 and 0 to 3, so more than 65536 steps would just repeat.
  const int64_t n = count == 0 ? 1 : std::min<int64_t>(count, tilenumbers);
  for (int64_t r = 0; r < n; ++r)
    mark(static_cast<uint16_t>(static_cast<uint32_t>(first) + static_cast<uint32_t>(r)));
}

}  // namespace

std::vector<uint8_t> tileuses(const mapsdbtyp& t) {
  std::vector<uint8_t> uses(tilenumbers, 0);
  // k is captured by value because the returned lambda outlives the parameter.
  auto marker = [&](tilekind k) { return [&, k](uint16_t tile) { uses[tile] |= kindbit(k); }; };
  plaintiles(t.waterfirst, t.waterrange, marker(tilekind::water));
  plaintiles(t.landfirst, t.landrange, marker(tilekind::land));
  // A rule with tile 0 marks nothing.
  for (int32_t k = 0; k < t.shorerulecount && k < ruletablesize; ++k)
    if (const uint16_t tile = t.shoretile[static_cast<size_t>(k)]; tile != 0) marker(tilekind::coast)(tile);
  for (const obstyp& o : t.obstacles)
    for (uint16_t tile : o.tiles) marker(tilekind::obstacle)(tile);
  return uses;
}

tilekind firstkind(uint8_t uses) {
  for (int k = 0; k < kinds; ++k)
    if (uses & kindbit(static_cast<tilekind>(k))) return static_cast<tilekind>(k);
  // No bit set: a tile nothing draws counts as land.
  return tilekind::land;
}

std::vector<tileoverlap> overlappingtiles(const mapsdbtyp& t) {
  const std::vector<uint8_t> uses = tileuses(t);
  std::vector<tileoverlap> out;
  for (int a = 0; a < kinds; ++a) {
    for (int b = a + 1; b < kinds; ++b) {
      const auto ka = static_cast<tilekind>(a), kb = static_cast<tilekind>(b);
      const uint8_t both = static_cast<uint8_t>(kindbit(ka) | kindbit(kb));
      for (int tile = 0; tile < tilenumbers; ++tile) {
        if ((uses[static_cast<size_t>(tile)] & both) != both) continue;
        // Rules are numbered from 1, with 0 for none; obstacles from 0, with -1 for none. Both
        // searches stop at the first match.
        tileoverlap o{ka, kb, static_cast<uint16_t>(tile), 0, -1};
        for (int32_t k = 0; k < t.shorerulecount && k < ruletablesize && o.shorerule == 0; ++k)
          if (t.shoretile[static_cast<size_t>(k)] == tile) o.shorerule = k + 1;
        for (size_t i = 0; i < t.obstacles.size() && o.obstacle < 0; ++i)
          for (uint16_t used : t.obstacles[i].tiles)
            if (used == tile) o.obstacle = static_cast<int>(i);
        out.push_back(o);
        // One example a pair is enough, the lowest tile number, so four kinds give at most six
        // entries.
        break;
      }
    }
  }
  return out;
}

}  // namespace kv
