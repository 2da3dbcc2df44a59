// Procedural painting for the bundled map types: periodic noise, pictures
// held as (colour ramp, brightness) per pixel, and their reduction to the
// indices of one 256-colour palette. Only +, -, *, / and sqrt on doubles and
// integer hashing are used, so every build on every machine paints the same
// bytes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "output/tilesheet.h"

namespace kv {

struct rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

// A run of palette entries through colour stops, darkest first. A ramp that
// does not dither holds separate colours (flowers, berries): a level picks one.
struct rampdesc {
  int count = 0;
  std::vector<rgb> stops;
  bool dither = true;
};

// The side of a tile in pixels. Every texture repeats after this many pixels,
// so neighbouring tiles continue each other's texture.
constexpr int tilesize = tileside;

// One pixel of a picture: which ramp and how bright along it (0 to 1).
struct shade {
  int ramp = 0;
  double level = 0;
};

class picture {
 public:
  picture(int width, int height) : width_(width), height_(height), pixels_(width * height) {}
  int width() const { return width_; }
  int height() const { return height_; }
  shade& at(int x, int y) { return pixels_[y * width_ + x]; }
  const shade& at(int x, int y) const { return pixels_[y * width_ + x]; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

 private:
  int width_;
  int height_;
  std::vector<shade> pixels_;
};

// Integer hash of a lattice point and a salt.
uint32_t hash3(int32_t x, int32_t y, uint32_t salt);
// A hash as a number in [0, 1).
double unitof(uint32_t h);

// Value noise in [0, 1] on a lattice of cellx x celly pixels (each dividing
// tilesize), repeating every tilesize pixels in both directions.
double vnoise(double x, double y, int cellx, int celly, uint32_t salt);
// Four octaves of vnoise (cells 32, 16, 8, 4), in [0, 1].
double fbm(double x, double y, uint32_t salt);

double clamp01(double v);
// 0 below a, 1 above b, a smooth step between.
double smoothstep(double a, double b, double v);

// The palette of a type: entries 8 to 15 are the minimap colours in class
// order, the ramps follow from entry 16 in their order; the rest is black.
constexpr int minimapentry = 8;
constexpr int firstrampentry = 16;

struct palettelayout {
  std::array<rgb, 256> colours{};
  std::vector<int> rampbase;   // first entry of each ramp
  std::vector<rampdesc> ramps;
};

palettelayout makepalette(const std::array<rgb, 8>& minimap, const std::vector<rampdesc>& ramps);

// The palette index of each pixel: ramps dither with a 4 x 4 ordered pattern
// laid on the picture's own pixel grid (which repeats within a tile).
std::vector<uint8_t> quantize(const picture& p, const palettelayout& pal);

}  // namespace kv
