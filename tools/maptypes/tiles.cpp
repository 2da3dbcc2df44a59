/*
 * Paints plain, coast and obstacle tiles pixel by pixel, storing for each pixel a shade: a colour
 * ramp and a brightness level on it. A pixel's base shade is computed from its position and the
 * map type's salt alone; features and items are then painted over it, with random choices taken
 * from hashes, so no state passes from one picture to the next. Plain tiles and obstacles keep a
 * copy of the untouched texture and compare their edges with it at the end, which is what lets
 * neighbouring tiles join. Coast tiles instead derive each pixel from its distance to the land
 * corners.
 */
#include "tiles.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "authoring/coastmodel.h"

namespace kv {

namespace {

// Salts that keep the textures and features of a type apart.
constexpr uint32_t saltground = 100;
constexpr uint32_t saltwater = 200;
constexpr uint32_t saltcoast = 300;
constexpr uint32_t saltbeach = 400;
constexpr uint32_t saltvariant = 1000;
// Item i of an obstacle starts 10 i above the obstacle's own base, and drawitem adds at most 9 to
// that, so an eleventh noise layer in drawitem would share its salt with the next item.
constexpr uint32_t saltitem = 5000;
constexpr uint32_t saltfine = 7000;

// Features and obstacle items stay this many pixels clear of a picture's edge.
constexpr int edgemargin = 3;

// C++ gives % the sign of the left operand, hence the second addition and modulo: -0.5 floors to
// -1, stays -1 after the first %, and becomes 63, while 64.5 becomes 0.
int wrap64(double v) {
  const int i = static_cast<int>(std::floor(v));
  return ((i % tilesize) + tilesize) % tilesize;
}

// Stretches a number from 0..1 to -1..1, so 0.25 gives -0.5. It is not a sign function. It lets a
// style's weights act as swings to both sides of the base brightness.
double sgn(double n) { return (n - 0.5) * 2; }

// Per-pixel grain, repeating every tile.
double grain(double x, double y, uint32_t salt) { return unitof(hash3(wrap64(x), wrap64(y), salt)); }

// Each layer has its own salt offset, so that blades, drifts and grain do not follow one another's
// pattern. The offsets 10, 20 and 30 and the weights appear again in finelevel and have to change
// together.
double groundlevel(const maptypedesc& t, double x, double y) {
  const groundstyle& g = t.ground;
  const uint32_t s = t.salt + saltground;
  return g.base + g.broad * sgn(fbm(x, y, s)) + g.blades * sgn(vnoise(x, y, 2, 8, s + 10)) +
         g.drifts * sgn(vnoise(x, y, 16, 4, s + 20)) + g.grain * sgn(grain(x, y, s + 30));
}

// The two streak layers weigh 0.65 and 0.35, which sum to 1, so w.waves stays the full swing of
// the streaks however they are mixed.
double waterlevel(const maptypedesc& t, double x, double y) {
  const waterstyle& w = t.water;
  const uint32_t s = t.salt + saltwater;
  return w.base + w.broad * sgn(fbm(x, y, s)) +
         w.waves * (0.65 * sgn(vnoise(x, y, 16, 4, s + 10)) + 0.35 * sgn(vnoise(x, y, 8, 2, s + 20))) +
         w.grain * sgn(grain(x, y, s + 30));
}

// The fine part of the ground or water texture drawn with salt s: what repeats
// at the same spots in every tile when all tiles share one salt.
double finelevel(const maptypedesc& t, bool water, double x, double y, uint32_t s) {
  // Must match the fine terms of waterlevel and groundlevel exactly. drawplain subtracts this
  // value from a finished pixel to take the common texture out again, and any difference would
  // stay behind as a ghost pattern. The base and the broad fbm part are left out because the
  // variants keep those.
  if (water) {
    const waterstyle& w = t.water;
    return w.waves * (0.65 * sgn(vnoise(x, y, 16, 4, s + 10)) + 0.35 * sgn(vnoise(x, y, 8, 2, s + 20))) +
           w.grain * sgn(grain(x, y, s + 30));
  }
  const groundstyle& g = t.ground;
  return g.blades * sgn(vnoise(x, y, 2, 8, s + 10)) + g.drifts * sgn(vnoise(x, y, 16, 4, s + 20)) +
         g.grain * sgn(grain(x, y, s + 30));
}

shade groundat(const maptypedesc& t, double x, double y) { return {rampground, groundlevel(t, x, y)}; }
shade waterat(const maptypedesc& t, double x, double y) { return {rampwater, waterlevel(t, x, y)}; }

// A sequence of numbers in [0, 1) for placing one feature or item.
class chance {
 public:
  explicit chance(uint32_t salt) : salt_(salt) {}
  // The nth number depends only on n and the salt. Adding, removing or reordering a draw in
  // drawfeature therefore shifts the numbers after it and changes how that feature looks in
  // existing tiles.
  double next() { return unitof(hash3(count_++, 17, salt_)); }
  // A position along a side of length size that keeps reach pixels plus the
  // edge margin clear of both ends.
  double along(double reach, double size = tilesize) {
    // For reach 6 on a 64-pixel side, lo is 9 and the result lies from 9 up to, but not including,
    // 55. The reach has to stay well below half the side, or the range shrinks to nothing and
    // turns round.
    const double lo = edgemargin + reach;
    return lo + next() * (size - 2 * lo);
  }

 private:
  uint32_t salt_;
  int32_t count_ = 0;
};

// Eight directions, for tracks.
constexpr double diag = 0.70710678118654752;
// Unit vectors with y pointing down, in steps of 45 degrees. Their equal length gives footprints
// the same stride in each direction.
constexpr double dirs[8][2] = {{1, 0}, {diag, diag}, {0, 1}, {-diag, diag},
                               {-1, 0}, {-diag, -diag}, {0, -1}, {diag, -diag}};

// Flooring before the cast matters at the border: a plain cast would turn -0.5 into 0 and draw it
// in the first column, whereas floor gives -1, which the inside test drops.
void plot(picture& p, double x, double y, shade s) {
  const int ix = static_cast<int>(std::floor(x));
  const int iy = static_cast<int>(std::floor(y));
  if (p.inside(ix, iy)) p.at(ix, iy) = s;
}

// Changes the level and keeps the ramp, so a lightened wave is still water coloured. A negative
// amount darkens.
void brighten(picture& p, double x, double y, double by) {
  const int ix = static_cast<int>(std::floor(x));
  const int iy = static_cast<int>(std::floor(y));
  if (p.inside(ix, iy)) p.at(ix, iy).level += by;
}

// Light falls from the upper left and the front: how lit a point of a dome
// is whose slope is (nx, ny).
double lighting(double nx, double ny) {
  // The weights form a light direction of nearly unit length. A level spot gets 0.67, the slope
  // (-0.5, -0.5) gets 0.24 + 0.28 + 0.47, about 0.99, and its opposite comes out just below zero
  // and is clamped to 0. Slopes steeper than the dome's rim would make flat negative, so they
  // count as vertical instead of reaching the square root.
  const double flat = 1 - nx * nx - ny * ny;
  const double nz = flat > 0 ? std::sqrt(flat) : 0;
  return clamp01(-0.48 * nx - 0.56 * ny + 0.67 * nz);
}

// Aims at the middle of one entry's share of the ramp, so rounding cannot slip to a neighbouring
// colour: entry 6 of 8 gives 6.5 / 8 = 0.8125. Flowers use entries 0 to 3 and 6, so the accent
// ramp needs at least seven.
double accentlevel(const maptypedesc& t, int entry) {
  return (entry + 0.5) / t.ramps[rampaccent].count;
}

// The reach handed to along has to cover the farthest pixel a feature touches, since checkedges
// throws if one lands in the edge margin. Later features paint over earlier ones.
void drawfeature(picture& p, const maptypedesc& t, featurekind kind, chance& rnd) {
  switch (kind) {
    case flowers: {
      // The reach of 6 is 5 pixels of scatter plus 1 for a petal: the smallest centre, 9, puts a
      // petal no lower than 9 - 5 - 1 = 3, the first column past the margin. Separate declarators
      // run left to right, so cx takes the first number and cy the second; as arguments of one
      // call their order would be open.
      const double cx = rnd.along(6), cy = rnd.along(6);
      // Truncation gives 4 to 7 dots. The colour is drawn once, outside the loop, so a cluster has
      // petals of a single colour.
      const int dots = 4 + static_cast<int>(rnd.next() * 4);
      const int colour = static_cast<int>(rnd.next() * 4);
      for (int i = 0; i < dots; ++i) {
        const double x = cx + (rnd.next() - 0.5) * 10, y = cy + (rnd.next() - 0.5) * 10;
        const shade petal{rampaccent, accentlevel(t, colour)};
        plot(p, x - 1, y, petal);
        plot(p, x + 1, y, petal);
        plot(p, x, y - 1, petal);
        plot(p, x, y + 1, petal);
        plot(p, x, y, {rampaccent, accentlevel(t, 6)});
      }
      break;
    }
    case tufts: {
      const double cx = rnd.along(6), cy = rnd.along(6);
      const int blades = 6 + static_cast<int>(rnd.next() * 4);
      for (int i = 0; i < blades; ++i) {
        const double bx = cx + (rnd.next() - 0.5) * 7, by = cy + 2 + (rnd.next() - 0.5) * 2;
        const int length = 3 + static_cast<int>(rnd.next() * 4);
        const double slant = (rnd.next() - 0.5) * 0.9;
        // Each blade grows upward from its foot, shifting sideways by slant per row, and its level
        // climbs from 0.1 at the root to 0.85 at the tip.
        for (int k = 0; k <= length; ++k) {
          plot(p, bx + slant * k, by - k, {rampground, 0.1 + 0.75 * k / length});
        }
      }
      break;
    }
    case pebbles: {
      const double cx = rnd.along(6), cy = rnd.along(6);
      const int stones = 2 + static_cast<int>(rnd.next() * 4);
      for (int i = 0; i < stones; ++i) {
        const double sx = cx + (rnd.next() - 0.5) * 7, sy = cy + (rnd.next() - 0.5) * 7;
        const double r = 1.3 + rnd.next() * 1.5;
        const double tone = rnd.next() * 0.2;
        for (int y = static_cast<int>(sy - r - 1); y <= static_cast<int>(sy + r + 2); ++y) {
          for (int x = static_cast<int>(sx - r - 1); x <= static_cast<int>(sx + r + 2); ++x) {
            if (!p.inside(x, y)) continue;
            const double dx = x + 0.5 - sx, dy = y + 0.5 - sy;
            const double d = std::sqrt(dx * dx + dy * dy);
            // The distance to the same stone moved one pixel right and down. Pixels inside that
            // moved disc but outside the stone become its shadow.
            const double ds = std::sqrt((dx - 1) * (dx - 1) + (dy - 1) * (dy - 1));
            if (d < r) {
              // Dividing by r + 0.5 rather than r keeps the slope below 1 at the rim, so the
              // stone's edge is still shaded as part of a dome.
              p.at(x, y) = {ramprock, 0.25 + tone + 0.55 * lighting(dx / (r + 0.5), dy / (r + 0.5))};
            } else if (ds < r && p.at(x, y).ramp != ramprock) {
              // The ramp test before this keeps a stone's shadow off the stones already drawn in
              // the cluster.
              p.at(x, y).level *= 0.7;
            }
          }
        }
      }
      break;
    }
    case crests: {
      const double w = 5 + rnd.next() * 5;
      const double cx = rnd.along(w + 1), cy = rnd.along(4);
      for (int x = static_cast<int>(cx - w); x <= static_cast<int>(cx + w); ++x) {
        // f runs from -1 to 1 along the crest. It bends the line down by 2.5 pixels towards the
        // tips and fades it there: the middle gains 0.32, while f = 0.5 lies 0.625 lower and gains
        // 0.24. The darker row beneath makes the crest stand out.
        const double f = (x + 0.5 - cx) / w;
        if (f <= -1 || f >= 1) continue;
        const double y0 = cy + 2.5 * f * f;
        brighten(p, x, y0, 0.32 * (1 - f * f));
        brighten(p, x, y0 + 1, -0.1 * (1 - f * f));
      }
      break;
    }
    case glints: {
      const double cx = rnd.along(2), cy = rnd.along(2);
      // The four arms only lighten the water, while the centre switches to the foam ramp for a
      // colour brighter than water can give.
      brighten(p, cx - 1, cy, 0.25);
      brighten(p, cx + 1, cy, 0.25);
      brighten(p, cx, cy - 1, 0.25);
      brighten(p, cx, cy + 1, 0.25);
      plot(p, cx, cy, {rampfoam, 0.95});
      break;
    }
    case floes: {
      // Floating ice: an angular slab, turned its own way, with a dark rim and
      // the lighter water of its submerged foot around it.
      const double r = 3 + rnd.next() * 4;
      const double cx = rnd.along(r * 1.5 + 3), cy = rnd.along(r * 1.5 + 3);
      // A random vector scaled to length 1 serves directly as the cosine and sine of the slab's
      // turn. The 1e-9 avoids a division by zero when both parts are 0.
      const double ta = rnd.next() - 0.5, tb = rnd.next() - 0.5;
      const double tn = std::sqrt(ta * ta + tb * tb) + 1e-9;
      const double tc = ta / tn, ts = tb / tn;
      const double stretch = 0.7 + rnd.next() * 0.5;
      const uint32_t s = static_cast<uint32_t>(rnd.next() * 1e6);
      // The loops cover the same r * 1.5 + 3 that along kept clear, so the box itself bounds the
      // slab, its rim and the lighter water around it.
      for (int y = static_cast<int>(cy - r * 1.5 - 3); y <= static_cast<int>(cy + r * 1.5 + 3); ++y) {
        for (int x = static_cast<int>(cx - r * 1.5 - 3); x <= static_cast<int>(cx + r * 1.5 + 3); ++x) {
          if (!p.inside(x, y)) continue;
          const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
          // Turns the pixel into the slab's own axes. The absolute values fold the four quarters
          // into one, so a single formula describes the whole outline.
          const double rx = std::fabs(dx * tc + dy * ts), ry = std::fabs(-dx * ts + dy * tc) / stretch;
          // Mixes the distance of a square with that of a diamond, which gives an eight-sided
          // slab. Before noise, (4, 0) measures 2.2 + 1.27 = 3.47 and the corner (4, 4) measures
          // 4.75, so corners are cut but not round. The noise then chips the sides by up to 1.2
          // pixels.
          const double d = 0.55 * std::max(rx, ry) + 0.45 * 0.70710678118654752 * (rx + ry) +
                           1.2 * sgn(vnoise(x + 0.5, y + 0.5, 4, 4, s));
          if (d < r) {
            double level = 0.45 + 0.4 * clamp01(0.5 - (dx + dy) / (2.5 * r)) + 0.08 * sgn(grain(x, y, s));
            if (d > r - 1.1) level -= 0.25;
            p.at(x, y) = {rampfoam, level};
          } else if (d < r + 1) {
            p.at(x, y).level -= 0.1;
          } else if (d < r + 3) {
            p.at(x, y).level += 0.1;
          }
        }
      }
      break;
    }
    case ripples: {
      const double w = 6 + rnd.next() * 7;
      const double cx = rnd.along(w + 1), cy = rnd.along(4);
      const double phase = rnd.next();
      for (int x = static_cast<int>(cx - w); x <= static_cast<int>(cx + w); ++x) {
        const double f = (x + 0.5 - cx) / w;
        if (f <= -1 || f >= 1) continue;
        // One wave is nine pixels long, and the random phase decides where it starts. Taking floor
        // away, rather than casting, keeps frac within 0..1 left of the centre too, where s can be
        // negative.
        const double s = (x + 0.5 - cx) / 9 + phase;
        const double frac = s - std::floor(s);
        // A parabola stands in for a sine: frac 0 gives -1 and frac 0.5 gives 8 * 0.25 - 1 = 1, so
        // the line swings 1.8 pixels to either side of cy.
        const double y0 = cy + 1.8 * (8 * frac * (1 - frac) - 1);
        const double fade = 1 - f * f;
        brighten(p, x, y0, -0.13 * fade);
        brighten(p, x, y0 - 1, 0.07 * fade);
      }
      break;
    }
    case tracks: {
      const int d = static_cast<int>(rnd.next() * 8);
      const double dx = dirs[d][0], dy = dirs[d][1];
      const double cx = rnd.along(12), cy = rnd.along(12);
      for (int k = 0; k < 6; ++k) {
        // Six steps of 4 pixels centred on the middle, from -10 to 10. Odd and even prints fall
        // 1.3 pixels to either side, along (-dy, dx), the direction at right angles to the walk.
        const double along = (k - 2.5) * 4;
        const double side = (k % 2 ? 1.3 : -1.3);
        const double x = cx + dx * along - dy * side, y = cy + dy * along + dx * side;
        brighten(p, x, y, -0.17);
        // A second, fainter pixel one step ahead gives the print a toe, so the track shows which
        // way it leads.
        brighten(p, x + dx, y + dy, -0.12);
      }
      break;
    }
  }
}

// Plain tiles keep their edges bare, so every variant joins every other.
void checkedges(const picture& p, const picture& bare, const char* what) {
  // The exact comparison of levels is intended: an unpainted pixel still holds the very number
  // that was copied into bare. A violation throws, so a description that would leave a visible
  // seam yields no picture at all.
  for (int y = 0; y < p.height(); ++y) {
    for (int x = 0; x < p.width(); ++x) {
      const bool edge = x < edgemargin || y < edgemargin || x >= p.width() - edgemargin ||
                        y >= p.height() - edgemargin;
      if (!edge) continue;
      if (p.at(x, y).ramp != bare.at(x, y).ramp || p.at(x, y).level != bare.at(x, y).level) {
        throw std::runtime_error(std::string(what) + ": a feature reaches the edge at " +
                                 std::to_string(x) + "," + std::to_string(y));
      }
    }
  }
}

// The variant must have an entry in its list, even if that entry is empty: at() throws for a
// missing one, for variant 0 as well.
picture drawplain(const maptypedesc& t, int variant, bool water) {
  picture p(tilesize, tilesize);
  for (int y = 0; y < tilesize; ++y) {
    for (int x = 0; x < tilesize; ++x) {
      p.at(x, y) = water ? waterat(t, x + 0.5, y + 0.5) : groundat(t, x + 0.5, y + 0.5);
    }
  }
  // Taken before the variant's own texture goes in, so checkedges also proves that both fades
  // below really are zero in the edge margin.
  const picture bare = p;
  {
    // The fine texture (grain, blades, drifts, wave streaks) of each variant is
    // its own inside the tile and the common one only near the edges, so no
    // speck stands at the same spot in every tile: a field of plain tiles shows
    // no 64-pixel repeat, and every tile still meets every other at its edges.
    const uint32_t common = t.salt + (water ? saltwater : saltground);
    // Variant 0 gets a fine texture of its own too. The step of 100 per variant leaves room for
    // the offsets up to 30 that finelevel adds.
    const uint32_t own = common + saltfine + static_cast<uint32_t>(variant) * 100U;
    for (int y = 0; y < tilesize; ++y) {
      for (int x = 0; x < tilesize; ++x) {
        // Whole pixels to the nearest side, 0 on the outermost ring. The fade is still 0 at 3,
        // about 0.26 at 6, and full from 12 inward.
        const int inside = std::min(std::min(x, y), std::min(tilesize - 1 - x, tilesize - 1 - y));
        const double fade = smoothstep(edgemargin, 12, inside);
        if (fade <= 0) continue;
        const double px = x + 0.5, py = y + 0.5;
        // A crossfade by difference: the pixel already holds the common texture, so at fade 1 that
        // cancels out and only the variant's own remains, while at 0.26 about three quarters of
        // the common one is left.
        p.at(x, y).level += fade * (finelevel(t, water, px, py, own) - finelevel(t, water, px, py, common));
      }
    }
  }
  if (variant > 0) {
    // Each variant has broad patches of its own inside, fading out before the
    // edges, so that a field of plain tiles does not show its repeat.
    const uint32_t s = t.salt + saltvariant + 700U + static_cast<uint32_t>(variant) * 10U;
    // The patches follow the type's own broad swing, so a type with an even ground or calm water
    // gets equally restrained variants. Unlike the fine texture, they are added on top of the
    // shared broad part and do not replace it.
    const double strength = water ? t.water.broad : t.ground.broad;
    for (int y = 0; y < tilesize; ++y) {
      for (int x = 0; x < tilesize; ++x) {
        const int inside = std::min(std::min(x, y), std::min(tilesize - 1 - x, tilesize - 1 - y));
        const double fade = smoothstep(edgemargin, 16, inside);
        const double px = x + 0.5, py = y + 0.5;
        const double patches = 0.6 * sgn(vnoise(px, py, 16, 16, s)) + 0.4 * sgn(vnoise(px, py, 8, 8, s + 1));
        p.at(x, y).level += 1.5 * strength * fade * patches;
      }
    }
  }
  const std::vector<variantdesc>& variants = water ? t.watervariants : t.landvariants;
  const variantdesc& v = variants.at(variant);
  for (size_t i = 0; i < v.size(); ++i) {
    for (int n = 0; n < v[i].count; ++n) {
      // The salt depends on the variant, the place in its list and the copy number. Raising one
      // count therefore adds copies without moving the others, but reordering a variant's list
      // moves its features. The factor 64 keeps variants apart as long as a list has no more than
      // 64 entries.
      chance rnd(hash3(variant * 64 + static_cast<int>(i), n,
                       t.salt + saltvariant + (water ? 500U : 0U)));
      drawfeature(p, t, v[i].kind, rnd);
    }
  }
  checkedges(p, bare, water ? "water variant" : "land variant");
  return p;
}

// The distance of a rounded corner: the minimum of a and b, except that where
// both are below k the two lines meet in quarter circles around (k, k).
double roundedmin(double a, double b, double k) {
  // The result is never above the plain minimum, so land fills the inner corner: with k = 16 and a
  // = b = 8 it is 16 - 11.3 = 4.7 instead of 8. At a = k it becomes k - (k - b) = b, so the curve
  // joins the straight lines without a step. Close to the corner it goes below zero, which simply
  // counts as land.
  if (a < k && b < k) {
    const double da = k - a, db = k - b;
    return k - std::sqrt(da * da + db * db);
  }
  return std::min(a, b);
}

shade coastat(const maptypedesc& t, int corners, double u, double v) {
  const coaststyle& c = t.coast;
  // The tests below walk from land to sea and rely on that order. Both the distance and the wobble
  // are taken from the position, and the wobble shifts all bands together, so none can overtake
  // another.
  const double d = coastdistance(corners, u, v, c.rounding) +
                   c.wobble * sgn(fbm(u, v, t.salt + saltcoast));
  const double shoreline = c.shoreline;
  const double beachstart = shoreline - c.beach;
  if (d < beachstart) return groundat(t, u, v);
  if (d < shoreline) {
    // Reached only when beachstart is less than shoreline, so c.beach is above zero here. In the
    // first 22 percent of the beach, grain decides between ground and beach: at across 0.11 the
    // limit is 0.5, so about half of the pixels are still ground.
    const double across = (d - beachstart) / c.beach;  // 0 at the ground, 1 at the water
    const uint32_t s = t.salt + saltbeach;
    // A ragged, dithered seam between ground and beach.
    if (across < 0.22 && grain(u, v, s + 5) > across / 0.22) return groundat(t, u, v);
    if (c.pebbled) {
      const double stones = vnoise(u, v, 4, 4, s);
      const double gap = vnoise(u, v, 2, 2, s + 1);
      double level = 0.35 + 0.45 * stones + 0.08 * sgn(grain(u, v, s + 2));
      // A second, finer noise cuts dark gaps between the stones where it is low.
      if (gap < 0.3) level -= 0.22;
      level -= 0.18 * smoothstep(0.6, 1, across);
      return {rampbeach, level};
    }
    double level = 0.66 + 0.1 * sgn(fbm(u, v, s)) + 0.07 * sgn(grain(u, v, s + 2));
    level -= 0.32 * smoothstep(0.5, 1, across);  // wet sand at the water's edge
    return {rampbeach, level};
  }
  const uint32_t s = t.salt + saltcoast;
  if (d < shoreline + c.foam) {
    // Where this noise is low the code falls through to the water below, which leaves breaks in
    // the surf line.
    if (vnoise(u, v, 8, 2, s + 10) > 0.22) {
      return {rampfoam, 0.5 + 0.5 * vnoise(u, v, 4, 4, s + 11)};
    }
  }
  shade w = waterat(t, u, v);
  const double out = clamp01((d - shoreline) / c.shallows);  // 0 at the shore, 1 in open water
  // Squaring makes the shallows darken quickly at first and then level out: the gain is 0.5 at the
  // shore, 0.125 halfway and 0 from c.shallows outward, so there is no visible line where open
  // water begins.
  w.level += 0.5 * (1 - out) * (1 - out);
  // A second, broken line of surf a little way out.
  const double second = shoreline + c.foam + 5;
  if (std::fabs(d - second) < 0.9 && vnoise(u, v, 8, 4, s + 12) > 0.62) {
    return {rampfoam, 0.35 + 0.3 * vnoise(u, v, 4, 4, s + 13)};
  }
  return w;
}

void drawshadow(picture& p, const itemdesc& it, uint32_t s) {
  const double r = it.r;
  // Moves the shadow to the lower right, away from the light used in lighting, and less far for a
  // rock: with r = 50 a tree's shifts by 17 and 14 pixels, a rock's by 11 and 9.
  const double ox = it.kind == rock ? 0.22 * r : 0.34 * r;
  const double oy = it.kind == rock ? 0.18 * r : 0.28 * r;
  const double cx = it.x + ox, cy = it.y + oy;
  for (int y = static_cast<int>(cy - r * 1.2); y <= static_cast<int>(cy + r * 1.2); ++y) {
    for (int x = static_cast<int>(cx - r * 1.2); x <= static_cast<int>(cx + r * 1.2); ++x) {
      if (!p.inside(x, y)) continue;
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double d = std::sqrt(dx * dx + dy * dy);
      const double re = r * (0.84 + 0.24 * vnoise(x + 0.5, y + 0.5, 8, 8, s));
      // Scaling the level keeps the ground's texture visible in the shadow. Where two shadows
      // overlap the factors multiply, to about 0.34.
      if (d < re) p.at(x, y).level *= 0.58;
    }
  }
}

// How far each layer of a conifer is turned against the lowest (0, 20, 10
// and 30 degrees; its star repeats every 40).
constexpr double layerturn[4][2] = {
    {1, 0}, {0.93969262078590838, 0.34202014332566873}, {0.98480775301220806, 0.17364817766693035},
    {0.86602540378443865, 0.5}};

// Pixels outside the item's outline are left alone: each break in the cases leaves the switch, not
// the loops, so the pixel keeps what was there. The salt has to be the item's own, since s + 0 to
// s + 9 are used for its noises.
void drawitem(picture& p, const maptypedesc& t, const itemdesc& it, uint32_t s) {
  const double r = it.r;
  // Each item is turned its own way.
  const double ta = unitof(hash3(it.x, it.y, s)) - 0.5, tb = unitof(hash3(it.y, it.x, s)) - 0.5;
  const double tn = std::sqrt(ta * ta + tb * tb) + 1e-9;
  const std::pair<double, double> turn{ta / tn, tb / tn};
  // The box of 1.2 r has to hold the largest outline, which is a rock's at up to 1.1 r.
  for (int y = static_cast<int>(it.y - r * 1.2); y <= static_cast<int>(it.y + r * 1.2); ++y) {
    for (int x = static_cast<int>(it.x - r * 1.2); x <= static_cast<int>(it.x + r * 1.2); ++x) {
      if (!p.inside(x, y)) continue;
      const double px = x + 0.5, py = y + 0.5;
      const double dx = px - it.x, dy = py - it.y;
      const double d = std::sqrt(dx * dx + dy * dy);
      switch (it.kind) {
        case tree:
        case bush: {
          const bool small = it.kind == bush;
          const double re = r * (0.84 + 0.24 * vnoise(px, py, small ? 4 : 8, small ? 4 : 8, s));
          if (d >= re) break;
          const double lit = lighting(dx / (r * 1.05), dy / (r * 1.05));
          const double clumps = vnoise(px, py, small ? 4 : 8, small ? 4 : 8, s + 1);
          const double leaves = vnoise(px, py, 2, 2, s + 2);
          // Light sets most of the level, and clumps and leaves only vary it, by up to 0.11 and
          // 0.06. The lower starting value makes bushes darker than trees.
          double level = (small ? 0.04 : 0.1) + 0.62 * lit + 0.22 * sgn(clumps) * 0.5 +
                         0.12 * sgn(leaves) * 0.5;
          if (d > re - 1.5) level *= 0.6;
          // Snow follows the light but is broken up by the clumps: at the level top, where lit is
          // 0.67, it is missing only where sgn(clumps) falls to about -0.14 or less.
          if (t.snowy && lit + 0.35 * sgn(clumps) > 0.62) {
            p.at(x, y) = {rampsnow, 0.45 + 0.5 * lit};
          } else {
            p.at(x, y) = {rampleaf, level};
          }
          break;
        }
        case pine: {
          // Layers of branches seen from above: each a star of nine points,
          // smaller than the one below and turned against it.
          if (d >= r * 1.05) break;
          // The cosine and sine of the pixel's direction from the trunk. All turning below works
          // on such pairs, without calling any angle function.
          const double c = d > 0 ? dx / d : 1, sn = d > 0 ? dy / d : 0;
          int top = -1;
          double rim = 0;
          for (int layer = 0; layer < 4; ++layer) {
            const double lr = r * (1 - 0.23 * layer);
            // The sum formulas for cosine and sine add this layer's turn to the item's; the next
            // line then adds the pixel's own direction.
            const double tc = turn.first * layerturn[layer][0] - turn.second * layerturn[layer][1];
            const double ts = turn.first * layerturn[layer][1] + turn.second * layerturn[layer][0];
            const double rc = c * tc - sn * ts, rs = c * ts + sn * tc;
            // cos(9 a) of the turned direction: the real part of its ninth power.
            double pc = 1, ps = 0;
            for (int k = 0; k < 9; ++k) {
              const double nc = pc * rc - ps * rs;
              ps = pc * rs + ps * rc;
              pc = nc;
            }
            // 1 at the tip of a branch and 0 midway between two. Squaring narrows the branches:
            // the outline reaches the full lr at a tip, 0.7 lr at spike 0.5 and 0.6 lr in a notch,
            // before the noise.
            const double spike = (pc + 1) / 2;
            const double reach =
                lr * (0.6 + 0.4 * spike * spike) * (0.92 + 0.16 * vnoise(px, py, 4, 4, s + layer));
            if (d < reach) {
              // Layers run from the lowest, of radius r, to the top one, of 0.31 r, so the last
              // hit is the one seen from above, and rim is measured against that layer.
              top = layer;
              rim = (reach - d) / r;
            }
          }
          if (top < 0) break;
          const double lit = lighting(0.8 * dx / r, 0.8 * dy / r);
          const double needles = grain(px, py, s + 3);
          double level = 0.1 + 0.08 * top + 0.5 * lit + 0.08 * sgn(needles);
          if (rim < 0.07) level *= 0.6;  // each layer shades the one below its rim
          // Leaving the shaded rims free of snow keeps the layers distinguishable under it.
          if (t.snowy && rim >= 0.07 && lit + 0.3 * sgn(vnoise(px, py, 4, 4, s + 4)) > 0.64) {
            p.at(x, y) = {rampsnow, 0.5 + 0.45 * lit + 0.05 * sgn(needles)};
          } else {
            p.at(x, y) = {rampleaf, level};
          }
          break;
        }
        case rock: {
          const double re = r * (0.8 + 0.3 * vnoise(px, py, 8, 8, s));
          if (d >= re) break;
          // Noise tilts the dome's slope by up to 0.175 each way, which breaks the smooth shading
          // into uneven faces.
          const double nx = dx / (r * 1.05) + 0.35 * sgn(vnoise(px, py, 8, 8, s + 5)) * 0.5;
          const double ny = dy / (r * 1.05) + 0.35 * sgn(vnoise(px, py, 8, 8, s + 6)) * 0.5;
          const double lit = lighting(nx, ny);
          double level = 0.12 + 0.72 * lit + 0.06 * sgn(grain(px, py, s + 7));
          const double crack = vnoise(px, py, 8, 8, s + 8);
          // The places where a smooth noise passes through its middle value form thin winding
          // lines, so this narrow band around 0.5 draws cracks.
          if (std::fabs(crack - 0.5) < 0.03) level *= 0.55;
          if (d > re - 1.3) level *= 0.6;
          if (t.snowy && lit + 0.25 * sgn(vnoise(px, py, 4, 4, s + 9)) > 0.66 && d < re - 1.3) {
            p.at(x, y) = {rampsnow, 0.55 + 0.45 * lit};
          } else {
            p.at(x, y) = {ramprock, level};
          }
          break;
        }
      }
    }
  }
}

}  // namespace

picture drawwater(const maptypedesc& t, int variant) { return drawplain(t, variant, true); }
picture drawland(const maptypedesc& t, int variant) { return drawplain(t, variant, false); }

double coastdistance(int corners, double u, double v, double rounding) {
  const double s = tilesize;
  // Each corner is one bit of the pattern, true for land.
  const bool ul = corners & cornerupleft, ur = corners & cornerupright;
  const bool dl = corners & cornerdownleft, dr = corners & cornerdownright;
  // Three land corners: the two land edges meet at the corner opposite the water.
  if (ul && ur && dl && !dr) return roundedmin(u, v, rounding);
  if (ul && ur && dr && !dl) return roundedmin(s - u, v, rounding);
  if (ul && dl && dr && !ur) return roundedmin(u, s - v, rounding);
  if (ur && dl && dr && !ul) return roundedmin(s - u, s - v, rounding);
  // Without any land corner this value is returned as it is, far beyond any shoreline, so the cell
  // comes out as open water.
  double d = 1e9;
  auto corner = [&](double cx, double cy) {
    const double dx = u - cx, dy = v - cy;
    d = std::min(d, std::sqrt(dx * dx + dy * dy));
  };
  if (ul) corner(0, 0);
  if (ur) corner(s, 0);
  if (dl) corner(0, s);
  if (dr) corner(s, s);
  // The edge between two land corners is at least as near as either corner, so it replaces their
  // circles and the coast runs straight: at u = 32, v = 20 the corners are 37.7 away and the edge
  // 20. Two land corners on a diagonal get no edge and keep separate quarter circles.
  if (ul && ur) d = std::min(d, v);
  if (dl && dr) d = std::min(d, s - v);
  if (ul && dl) d = std::min(d, u);
  if (ur && dr) d = std::min(d, s - u);
  return d;
}

picture drawcoast(const maptypedesc& t, int corners) {
  picture p(tilesize, tilesize);
  for (int y = 0; y < tilesize; ++y) {
    for (int x = 0; x < tilesize; ++x) p.at(x, y) = coastat(t, corners, x + 0.5, y + 0.5);
  }
  return p;
}

bool coastcentreisland(const maptypedesc& t, int corners) {
  const double half = tilesize / 2.0;
  // Repeats the distance and wobble of coastat at the middle point, (32, 32). The two formulas
  // must stay the same, or units would be placed on what the picture shows as water. The beach
  // counts as land.
  const double d = coastdistance(corners, half, half, t.coast.rounding) +
                   t.coast.wobble * sgn(fbm(half, half, t.salt + saltcoast));
  return d < t.coast.shoreline;
}

picture drawobstacle(const maptypedesc& t, const obstacledesc& o, int index) {
  const int w = o.width * tilesize, h = o.height * tilesize;
  picture p(w, h);
  for (int y = 0; y < h; ++y) {
    // Uses the common ground texture, as the edges of plain tiles do, so an obstacle joins them on
    // each side.
    for (int x = 0; x < w; ++x) p.at(x, y) = groundat(t, x + 0.5, y + 0.5);
  }
  const picture bare = p;
  for (const itemdesc& it : o.items) {
    // A crown reaches 1.08 r with its noise, its shadow 1.42 r to the lower right.
    const double reach = it.r * 1.45 + 1;
    if (it.x - it.r * 1.1 - 1 < edgemargin || it.y - it.r * 1.1 - 1 < edgemargin ||
        it.x + reach > w - edgemargin || it.y + reach > h - edgemargin) {
      throw std::runtime_error(std::string(o.what) + ": an item comes too close to the edge");
    }
  }
  std::vector<size_t> order(o.items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Items lower in the picture are drawn later and cover those behind them; equal y keeps the
  // order of the list. Indices are sorted instead of items, so an item's salt stays tied to its
  // place in the list.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return o.items[a].y < o.items[b].y; });
  const uint32_t base = t.salt + saltitem + static_cast<uint32_t>(index) * 100;
  // The shadows go first, in a pass of their own, so that they darken the ground and not the crown
  // of a neighbour.
  for (size_t i : order) drawshadow(p, o.items[i], base + static_cast<uint32_t>(i) * 10);
  for (size_t i : order) drawitem(p, t, o.items[i], base + static_cast<uint32_t>(i) * 10);
  checkedges(p, bare, o.what);
  return p;
}

}  // namespace kv
