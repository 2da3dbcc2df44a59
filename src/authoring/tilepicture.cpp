/*
 * Resamples a rectangle of a picture to one square tile, and turns such tiles. cuttile gets the
 * weights of each axis once from axis and sums their products for each pixel of the result. The
 * turns rest on turnsource, which maps a pixel of the result back to its source: turntile copies
 * through it and turnthen compares turns with it.
 */
#include "authoring/tilepicture.h"

#include <algorithm>
#include <cmath>

#include "output/tilesheet.h"

namespace kv {
namespace {

// One axis of n pixels brought to tileside: for each pixel of the result, the
// source pixels and their weights (summing to 1).
struct sample {
  int from;
  std::vector<double> weights;
};

std::vector<sample> axis(int n) {
  std::vector<sample> out;
  for (int i = 0; i < tileside; ++i) {
    if (n < tileside) {
      // The source pixel under the middle of pixel i: with n = 32, i = 0 and 1 give 0, i = 2 gives
      // 160 / 128 = 1, i = 63 gives 31.
      out.push_back({(2 * i + 1) * n / (2 * tileside), {1.0}});
      continue;
    }
    // Source interval [a, b) in pixels, exact as a fraction of tileside.
    const double a = static_cast<double>(i) * n / tileside, b = static_cast<double>(i + 1) * n / tileside;
    sample s{static_cast<int>(a), {}};
    // With n = 96, pixel 0 covers [0, 1.5) and gets weights 2/3 and 1/3; pixel 1 begins at 1.5 and
    // shares source pixel 1.
    for (int j = s.from; j < n && j < b; ++j)
      s.weights.push_back((std::min<double>(b, j + 1) - std::max<double>(a, j)) * tileside / n);
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace

std::vector<uint8_t> cuttile(const rgbaimage& picture, int x, int y, int width, int height) {
  const std::vector<sample> across = axis(width), down = axis(height);
  std::vector<uint8_t> out(size_t{tileside} * tileside * 4);
  for (int ty = 0; ty < tileside; ++ty)
    for (int tx = 0; tx < tileside; ++tx) {
      double sum[4] = {};
      const sample& v = down[static_cast<size_t>(ty)];
      const sample& h = across[static_cast<size_t>(tx)];
      for (size_t j = 0; j < v.weights.size(); ++j)
        for (size_t i = 0; i < h.weights.size(); ++i) {
          const size_t at =
              (static_cast<size_t>(y + v.from + static_cast<int>(j)) * static_cast<size_t>(picture.width) +
               static_cast<size_t>(x + h.from + static_cast<int>(i))) *
              4;
          const double w = v.weights[j] * h.weights[i];
          for (size_t c = 0; c < 4; ++c) sum[c] += w * picture.rgba[at + c];
        }
      const size_t at = (static_cast<size_t>(ty) * tileside + static_cast<size_t>(tx)) * 4;
      // Rounded, because a sum of fractional weights may end just below a whole value and a plain
      // cast would lose one.
      for (size_t c = 0; c < 4; ++c) out[at + c] = static_cast<uint8_t>(std::clamp<long>(std::lround(sum[c]), 0, 255));
    }
  return out;
}

std::pair<int, int> turnsource(int turn, int x, int y, int side) {
  // The swap comes before the mirrors: turn 5 with side 64 maps (0, 0) to (0, 63), so the lower
  // left corner moves to the upper left, clockwise.
  const int u = turn & turnswap ? y : x, v = turn & turnswap ? x : y;
  return {turn & turnmirrorx ? side - 1 - u : u, turn & turnmirrory ? side - 1 - v : v};
}

int turnthen(int a, int b) {
  // A turn of a square is known by where it takes the four corners.
  for (int c = 0; c < 8; ++c) {
    bool same = true;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        const auto [ax, ay] = turnsource(a, x, y, 2);
        // Going back through a and then b undoes a last. Order matters: a = 2, b = 1 gives 5, but
        // a = 1, b = 2 gives 3.
        same = same && turnsource(c, x, y, 2) == turnsource(b, ax, ay, 2);
      }
    if (same) return c;
  }
  // Not reached: two of the eight turns in a row are again one of the eight.
  return 0;
}

std::vector<uint8_t> turntile(const std::vector<uint8_t>& tile, int turn) {
  std::vector<uint8_t> out(tile.size());
  for (int y = 0; y < tileside; ++y)
    for (int x = 0; x < tileside; ++x) {
      const auto [sx, sy] = turnsource(turn, x, y, tileside);
      std::copy_n(tile.begin() + (static_cast<std::ptrdiff_t>(sy) * tileside + sx) * 4, 4,
                  out.begin() + (static_cast<std::ptrdiff_t>(y) * tileside + x) * 4);
    }
  return out;
}

}  // namespace kv
