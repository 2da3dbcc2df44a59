/*
 * Turns positions into repeatable noise, and pictures of ramp and level into palette indices.
 * hash3 gives a lattice point its fixed value, vnoise blends the four points around a position,
 * and fbm adds up four such layers. makepalette has to run before quantize, which relies on the
 * ramp bases it records. Nothing is kept between calls, so equal arguments give equal results.
 */
#include "paint.h"

#include <cmath>
#include <stdexcept>

namespace kv {

namespace {

uint32_t mix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352dU;
  h ^= h >> 15;
  h *= 0x846ca68bU;
  h ^= h >> 16;
  return h;
}

int wrap(int i, int n) { return ((i % n) + n) % n; }

double ease(double t) { return t * t * (3 - 2 * t); }

// Thresholds of the 4 x 4 ordered dither, in sixteenths.
constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

int roundcolour(double v) {
  long r = std::lround(v);
  return r < 0 ? 0 : r > 255 ? 255 : static_cast<int>(r);
}

}  // namespace

uint32_t hash3(int32_t x, int32_t y, uint32_t salt) {
  return mix(static_cast<uint32_t>(x) * 0x9E3779B1U ^
             mix(static_cast<uint32_t>(y) * 0x85EBCA77U + mix(salt + 0x27D4EB2FU)));
}

double unitof(uint32_t h) { return static_cast<double>(h >> 8) / 16777216.0; }

double vnoise(double x, double y, int cellx, int celly, uint32_t salt) {
  // The lattice has this many points across a tile, and wrapping their indices makes the noise
  // repeat: with 64-pixel tiles and cells of 32, x = 70 falls in cell 2, which wraps to cell 0,
  // just as x = 6 does. A cell larger than the tile would give 0 here and a division by zero in
  // wrap.
  const int nx = tilesize / cellx;
  const int ny = tilesize / celly;
  const double gx = x / cellx;
  const double gy = y / celly;
  const double fx0 = std::floor(gx);
  const double fy0 = std::floor(gy);
  const int ix = static_cast<int>(fx0);
  const int iy = static_cast<int>(fy0);
  const double sx = ease(gx - fx0);
  const double sy = ease(gy - fy0);
  auto corner = [&](int dx, int dy) {
    return unitof(hash3(wrap(ix + dx, nx), wrap(iy + dy, ny), salt));
  };
  const double top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * sx;
  const double bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * sx;
  return top + (bottom - top) * sy;
}

double fbm(double x, double y, uint32_t salt) {
  // The weights add up to 1, which keeps the sum in range. Salts from salt to salt + 3 are used
  // up, so independent textures need salts at least four apart.
  return 0.47 * vnoise(x, y, 32, 32, salt) + 0.27 * vnoise(x, y, 16, 16, salt + 1) +
         0.16 * vnoise(x, y, 8, 8, salt + 2) + 0.10 * vnoise(x, y, 4, 4, salt + 3);
}

double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

double smoothstep(double a, double b, double v) { return ease(clamp01((v - a) / (b - a))); }

palettelayout makepalette(const std::array<rgb, 8>& minimap, const std::vector<rampdesc>& ramps) {
  palettelayout pal;
  pal.ramps = ramps;
  for (int i = 0; i < 8; ++i) pal.colours[minimapentry + i] = minimap[i];
  int next = firstrampentry;
  for (const rampdesc& r : ramps) {
    if (r.count < 1 || r.stops.empty() || next + r.count > 256) {
      throw std::runtime_error("palette ramps do not fit into 256 entries");
    }
    pal.rampbase.push_back(next);
    const int segments = static_cast<int>(r.stops.size()) - 1;
    for (int i = 0; i < r.count; ++i) {
      rgb c = r.stops[0];
      if (segments > 0 && r.count > 1) {
        // Position along the stops; separate colours take their stop as it is.
        const double t = static_cast<double>(i) * segments / (r.count - 1);
        int s = static_cast<int>(std::floor(t));
        // The last entry lands exactly on the last stop; stepping back one segment makes f equal 1
        // and keeps s + 1 inside the stops.
        if (s >= segments) s = segments - 1;
        const double f = t - s;
        const rgb& a = r.stops[s];
        const rgb& b = r.stops[s + 1];
        c = {roundcolour(a.r + (b.r - a.r) * f), roundcolour(a.g + (b.g - a.g) * f),
             roundcolour(a.b + (b.b - a.b) * f)};
      }
      pal.colours[next + i] = c;
    }
    next += r.count;
  }
  return pal;
}

std::vector<uint8_t> quantize(const picture& p, const palettelayout& pal) {
  std::vector<uint8_t> out(static_cast<size_t>(p.width()) * p.height());
  for (int y = 0; y < p.height(); ++y) {
    for (int x = 0; x < p.width(); ++x) {
      const shade& s = p.at(x, y);
      const rampdesc& r = pal.ramps.at(s.ramp);
      const double level = clamp01(s.level);
      int step;
      if (r.dither) {
        // Sixteenths between two neighbouring entries, rounded to the nearest.
        const int scaled = static_cast<int>(std::floor(level * (r.count - 1) * 16 + 0.5));
        // With 32 entries, level 0.5 scales to 248: entry 15 and remainder 8, so the 8 of 16
        // pixels with thresholds 0 to 7 take entry 16.
        step = scaled / 16 + ((scaled % 16) > bayer[y & 3][x & 3] ? 1 : 0);
      } else {
        step = static_cast<int>(std::floor(level * r.count));
      }
      // Needed for separate colours, where level 1 gives r.count, one past the end.
      if (step > r.count - 1) step = r.count - 1;
      out[static_cast<size_t>(y) * p.width() + x] = static_cast<uint8_t>(pal.rampbase[s.ramp] + step);
    }
  }
  return out;
}

}  // namespace kv
