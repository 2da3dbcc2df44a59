// What shapes the land beside the random islands and lakes: a symmetry that
// copies one part of the map onto the others, a drawn mask of land and water,
// and a sea border along the edges. None of them is kept in presets.
//
// How a symmetric map is drawn: the islands and lakes are drawn over the whole
// map with exactly the draws a map without symmetry makes; then every cell
// takes the value of the first cell of its orbit in grid order (the cells the
// symmetry maps it to, itself included), so the part of the map nearest the
// top left is kept and copied onto the others. The land rules then run to the
// same end on every part: whenever they change the cells of an orbit
// differently, the orbit takes the value of its first changed cell and the
// rules run again, until a pass changes nothing and the map is symmetric.
// Obstacles make their three draws per attempt as always, and an attempt
// places the obstacle at its rectangle and at every image of it, or nowhere.
// All of it is sequential and follows from the seed alone, so the map is the
// same on any number of threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kv {

enum class symmetry : uint8_t { none, mirrorx, mirrory, mirrorxy, rotate180, rotate90 };

// The names kvrand and the window use: "none", "mirror-x" (left half onto the
// right), "mirror-y" (top half onto the bottom), "mirror-xy" (the top-left
// quarter onto the other three), "rotate180" (half turn about the centre),
// "rotate90" (quarter turns; square maps only).
const char* symmetryname(symmetry s);
std::optional<symmetry> symmetrynamed(const std::string& name);
// Every symmetry, in the order of the names above.
const std::vector<symmetry>& symmetries();

// A picture of land and water, scaled to the map by nearest sample: cell (x,
// y) of a width x height map is light[(y * mheight / height) * mwidth + x *
// mwidth / width]. source names the picture it was read from (UTF-8).
struct landmask {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> light;  // 1: land, 0: water
  std::string source;
};

// Whether the mask cell that map cell (x, y) samples is land.
inline bool masklight(const landmask& m, int32_t x, int32_t y, int32_t mapwidth, int32_t mapheight) {
  const auto mx = static_cast<int64_t>(x) * m.width / mapwidth;
  const auto my = static_cast<int64_t>(y) * m.height / mapheight;
  return m.light[static_cast<size_t>(my * m.width + mx)] != 0;
}

// The extra settings of a build, held by gensettings.
struct landplan {
  symmetry sym = symmetry::none;
  int32_t margin = 0;  // cells within this distance of an edge stay water
  std::shared_ptr<const landmask> mask;

  bool any() const { return sym != symmetry::none || margin > 0 || mask; }
};

// The mask read from a picture's red, green, blue and alpha bytes (rows from
// the top): light where the brightness (0.299 R + 0.587 G + 0.114 B) is at
// least half, water where it is less or the pixel is fully transparent.
landmask maskfromrgba(int32_t width, int32_t height, const std::vector<uint8_t>& rgba, std::string source);

}  // namespace kv
