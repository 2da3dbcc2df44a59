#include "ui/overlays.h"

#include <algorithm>

namespace kv {

int classtint(const cellfacts& cell) { return cell.cls; }

int passtint(const cellfacts& cell) { return cell.pass < 0 ? 0 : cell.pass ? 1 : 2; }

void gridlines(QImage& frame, const frameplace& at, const landplan&) {
  if (at.den > 1 || at.num < 4) return;  // finer than 4 pixels a cell a grid is a grey wash
  // The cell borders darkened to 57 %, straight in the frame's pixels.
  auto darken = [](uint32_t& p) {
    p = 0xFF000000u | ((((p & 0xFF00FFu) * 146) >> 8) & 0xFF00FFu) | ((((p & 0x00FF00u) * 146) >> 8) & 0x00FF00u);
  };
  const int k = at.num;
  const int top = static_cast<int>(std::max<int64_t>(0, -at.oy)), left = static_cast<int>(std::max<int64_t>(0, -at.ox));
  const int bottom = static_cast<int>(std::min<int64_t>(frame.height(), at.pictureheight() - at.oy));
  const int right = static_cast<int>(std::min<int64_t>(frame.width(), at.picturewidth() - at.ox));
  // The first border at or right of the left edge, and below the top.
  const int firstx = left + static_cast<int>((k - (at.ox + left) % k) % k);
  const int firsty = top + static_cast<int>((k - (at.oy + top) % k) % k);
  for (int y = top; y < bottom; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(frame.scanLine(y));
    if ((y - firsty) % k == 0) {
      for (int x = left; x < right; ++x) darken(row[x]);
    } else {
      for (int x = firstx; x < right; x += k) darken(row[x]);
    }
  }
}

tinting maketinting(const viewoverlays& shown, const genmap& map, const uint8_t* classofcolour,
                    const std::vector<uint8_t>& pass) {
  tinting t;
  t.map = &map;
  t.classofcolour = classofcolour;
  t.pass = &pass;
  std::array<size_t, overlaycount> rows{};
  size_t count = 0;
  for (size_t i = 0; i < overlaycount; ++i) {
    const overlayrow& row = overlaytable[i];
    if (!shown[i] || !row.tint || (row.needspass && pass.empty())) continue;
    rows[count++] = i;
    t.needsclasses = t.needsclasses || row.needsclasses;
    t.needspass = t.needspass || row.needspass;
  }
  t.tints = count > 0;
  // Each row's place in the key: the product of the tints of the rows above.
  std::array<uint64_t, overlaycount> weights{};
  uint64_t weight = 1;
  for (size_t i = 0; i < overlaycount; ++i) {
    weights[i] = weight;
    if (overlaytable[i].tints > 1) weight *= static_cast<uint64_t>(overlaytable[i].tints);
  }
  for (int cls = 0; cls < 5; ++cls) {
    for (int passable = -1; passable <= 1; ++passable) {
      const cellfacts facts{cls, passable};
      tinting::combo& c = t.combos[static_cast<size_t>(factindex(facts))];
      for (size_t j = 0; j < count; ++j) {
        const overlayrow& row = overlaytable[rows[j]];
        const int tint = row.tint(facts);
        if (tint == 0) continue;
        c.colours[static_cast<size_t>(c.count++)] = row.colours[tint];
        c.key += weights[rows[j]] * static_cast<uint64_t>(tint);
      }
    }
  }
  return t;
}

}  // namespace kv
