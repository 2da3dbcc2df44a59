// The overlays of a map's land plan: the mask's outline and the symmetry's axes.

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/overlays.h"

namespace kv {
namespace {

// The frame's rows (or columns) over the picture: first and end, in frame pixels.
struct span {
  int first = 0, end = 0;
};

span onpicture(int64_t origin, int64_t picture, int frame) {
  return {static_cast<int>(std::clamp<int64_t>(-origin, 0, frame)),
          static_cast<int>(std::clamp<int64_t>(picture - origin, 0, frame))};
}

// For each frame pixel along one axis: the mask row or column its cell
// samples, and those of the cells of the pixels before and after it where
// those are other cells of the map (-1: none, the same cell or off the map).
struct samples {
  std::vector<int64_t> self, before, after;
};

samples sampleaxis(const frameplace& at, int64_t origin, int64_t cells, int64_t maskside, span on, int framesize) {
  samples s;
  s.self.assign(static_cast<size_t>(framesize), -1);
  s.before = s.self;
  s.after = s.self;
  auto cellof = [&](int64_t picturepixel) { return picturepixel * at.den / at.num; };
  auto maskof = [&](int64_t cell) { return cell * maskside / cells; };
  for (int f = on.first; f < on.end; ++f) {
    const int64_t p = origin + f, c = cellof(p);
    s.self[static_cast<size_t>(f)] = maskof(c);
    const int64_t b = cellof(p - 1), a = cellof(p + 1);
    if (p > 0 && b != c && b >= 0) s.before[static_cast<size_t>(f)] = maskof(b);
    if (a != c && a < cells) s.after[static_cast<size_t>(f)] = maskof(a);
  }
  return s;
}

// Frame pixels of one axis line at picture position a (in pixels, possibly
// between two): both pixels beside a border, the one pixel a middle halves.
span axispixels(double a, int64_t origin, span on) {
  const int64_t first = static_cast<int64_t>(std::floor(a - 0.5)), end = static_cast<int64_t>(std::ceil(a + 0.5));
  return {static_cast<int>(std::clamp<int64_t>(first - origin, on.first, on.end)),
          static_cast<int>(std::clamp<int64_t>(end - origin, on.first, on.end))};
}

}  // namespace

bool hasmask(const landplan& plan) { return plan.mask != nullptr; }

bool hasaxes(const landplan& plan) { return plan.sym != symmetry::none; }

void masklines(QImage& frame, const frameplace& at, const landplan& plan) {
  if (!plan.mask || at.mapwidth < 1 || at.mapheight < 1) return;
  const landmask& m = *plan.mask;
  const span cols = onpicture(at.ox, at.picturewidth(), frame.width());
  const span rows = onpicture(at.oy, at.pictureheight(), frame.height());
  const samples xs = sampleaxis(at, at.ox, at.mapwidth, m.width, cols, frame.width());
  const samples ys = sampleaxis(at, at.oy, at.mapheight, m.height, rows, frame.height());
  auto light = [&](int64_t mx, int64_t my) { return m.light[static_cast<size_t>(my * m.width + mx)] != 0; };
  for (int y = rows.first; y < rows.end; ++y) {
    const auto yi = static_cast<size_t>(y);
    auto* row = reinterpret_cast<uint32_t*>(frame.scanLine(y));
    for (int x = cols.first; x < cols.end; ++x) {
      const auto xi = static_cast<size_t>(x);
      const int64_t mx = xs.self[xi], my = ys.self[yi];
      if (!light(mx, my)) continue;
      const bool edge = (xs.before[xi] >= 0 && !light(xs.before[xi], my)) ||
                        (xs.after[xi] >= 0 && !light(xs.after[xi], my)) ||
                        (ys.before[yi] >= 0 && !light(mx, ys.before[yi])) ||
                        (ys.after[yi] >= 0 && !light(mx, ys.after[yi]));
      if (edge) row[x] = maskcolour;
    }
  }
}

void axislines(QImage& frame, const frameplace& at, const landplan& plan) {
  const symmetry s = plan.sym;
  const bool vertical = s == symmetry::mirrorx || s == symmetry::mirrorxy || s == symmetry::rotate90;
  const bool horizontal = s == symmetry::mirrory || s == symmetry::mirrorxy || s == symmetry::rotate180 ||
                          s == symmetry::rotate90;
  const span cols = onpicture(at.ox, at.picturewidth(), frame.width());
  const span rows = onpicture(at.oy, at.pictureheight(), frame.height());
  // The middle of the map in picture pixels.
  const double mx = static_cast<double>(at.mapwidth) * at.num / (2.0 * at.den);
  const double my = static_cast<double>(at.mapheight) * at.num / (2.0 * at.den);
  if (vertical) {
    const span line = axispixels(mx, at.ox, cols);
    for (int y = rows.first; y < rows.end; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(frame.scanLine(y));
      std::fill(row + line.first, row + std::max(line.first, line.end), axiscolour);
    }
  }
  if (horizontal) {
    const span line = axispixels(my, at.oy, rows);
    for (int y = line.first; y < line.end; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(frame.scanLine(y));
      std::fill(row + cols.first, row + std::max(cols.first, cols.end), axiscolour);
    }
  }
}

}  // namespace kv
