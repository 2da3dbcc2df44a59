// The map view's overlays, one row each: what the view can lay over its
// tiles. The view's toolbar toggles, its record of what is shown, the facts
// of a cell the drawing looks up and the keys of its tinted tiles are all
// made from this table, so an overlay is added as one row with its tint (a
// colour laid over each cell's tile) or its lines (drawn over the frame).
#pragma once

#include <QImage>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "generation/genmap.h"
#include "generation/landplan.h"

namespace kv {

// What the drawing knows of a cell; looked up only for the overlays shown
// that need it.
struct cellfacts {
  int cls = 0;    // terrain class by its minimap colour: water 1 ... obstacle 4; 0 unknown
  int pass = -1;  // its tile passable 1, impassable 0; -1 without a passability table
};

// Where a frame stands over the map's picture at num / den pixels a cell
// (one of them 1): (ox, oy) is the picture pixel at the frame's top left
// corner, negative where the picture stands right of or below it.
struct frameplace {
  int64_t ox = 0, oy = 0;
  int num = 1, den = 1;
  int64_t mapwidth = 0, mapheight = 0;  // in cells

  int64_t picturewidth() const { return (mapwidth * num + den - 1) / den; }
  int64_t pictureheight() const { return (mapheight * num + den - 1) / den; }
};

struct overlayrow {
  const char* name;      // the toolbar toggle is name + "action"
  const char* caption;   // the toggle's caption (UTF-8)
  const char* shortcut;  // the toggle's key in QKeySequence's portable text; "": none
  bool needsclasses;     // its tint reads cellfacts::cls
  bool needspass;        // its tint reads cellfacts::pass; shown only on maps with a passability table
  // A tint: tint(cell) picks one of tints colours (0: the cell stays as it
  // is), laid over the cell's tile at 40 %, after the tints of the rows above.
  int tints;
  int (*tint)(const cellfacts& cell);
  const uint32_t* colours;  // opaque (never 0); colours[0] unused
  // Lines: drawn over the finished frame, after every tint, from where the
  // frame stands and the land plan the map was made with.
  void (*lines)(QImage& frame, const frameplace& at, const landplan& plan);
  // Whether the row has anything to draw on a map of this plan (nullptr:
  // always); its toggle is disabled where not.
  bool (*drawsfor)(const landplan& plan);
  bool starton;  // shown until the user turns it off
};

// The tints and lines of the rows below.
int classtint(const cellfacts& cell);  // the class's colour, none where unknown
int passtint(const cellfacts& cell);   // green passable, red impassable
void gridlines(QImage& frame, const frameplace& at, const landplan& plan);
// The outline of the land mask's light part as sampled onto the map's cells,
// on the light side of each border; the map's own edge is no border.
void masklines(QImage& frame, const frameplace& at, const landplan& plan);
bool hasmask(const landplan& plan);
// The lines between the parts the symmetry copies onto each other: the
// vertical middle for mirror-x, the horizontal one for mirror-y and
// rotate180, both for mirror-xy and rotate90. Two pixels wide where the
// middle falls between pixels, one where it halves a pixel.
void axislines(QImage& frame, const frameplace& at, const landplan& plan);
bool hasaxes(const landplan& plan);
inline constexpr uint32_t maskcolour = 0xFFFF20FF;
inline constexpr uint32_t axiscolour = 0xFF00E8FF;
inline constexpr uint32_t classcolours[5] = {0, 0xFF2060FF, 0xFF30D030, 0xFFFFE040, 0xFFE03020};
inline constexpr uint32_t passcolours[3] = {0, 0xFF20E020, 0xFFE02020};

inline constexpr overlayrow overlaytable[] = {
    {"classes", "Классы", "", true, false, 5, classtint, classcolours, nullptr, nullptr, false},
    {"pass", "Проходимость", "", false, true, 3, passtint, passcolours, nullptr, nullptr, false},
    {"grid", "Сетка", "", false, false, 0, nullptr, nullptr, gridlines, nullptr, false},
    // Shown at once on a map made with a mask or a symmetry: they are what
    // the user chose to shape it by.
    {"mask", "Контур маски", "", false, false, 0, nullptr, nullptr, masklines, hasmask, true},
    {"axes", "Оси симметрии", "", false, false, 0, nullptr, nullptr, axislines, hasaxes, true},
};
inline constexpr size_t overlaycount = std::size(overlaytable);

// The row of a name; overlaycount when there is none.
constexpr size_t overlayof(std::string_view name) {
  for (size_t i = 0; i < overlaycount; ++i)
    if (name == overlaytable[i].name) return i;
  return overlaycount;
}

// Which overlays the view shows, by row.
struct viewoverlays {
  std::array<bool, overlaycount> shown = [] {
    std::array<bool, overlaycount> on{};
    for (size_t i = 0; i < overlaycount; ++i) on[i] = overlaytable[i].starton;
    return on;
  }();
  bool operator[](size_t row) const { return shown[row]; }
  bool operator==(const viewoverlays&) const = default;
};

// 102/256 of over on under: about 40 %. Red and blue in one product, green in another.
inline uint32_t blend(uint32_t under, uint32_t over) {
  const uint32_t rb = (((under & 0xFF00FFu) * 154 + (over & 0xFF00FFu) * 102) >> 8) & 0xFF00FFu;
  const uint32_t g = (((under & 0x00FF00u) * 154 + (over & 0x00FF00u) * 102) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

// The facts of a cell as one number, class (0-4) by passability (-1-1).
inline constexpr int factcombos = 5 * 3;
constexpr int factindex(const cellfacts& f) { return f.cls * 3 + f.pass + 1; }

// The tints of the overlays shown on one map, made for each frame: for each
// combination of a cell's facts, the colours laid over its tile, worked out
// once, so that a pixel costs a lookup and its blends.
struct tinting {
  const genmap* map = nullptr;
  const uint8_t* classofcolour = nullptr;  // terrain class by minimap colour, 256 entries
  const std::vector<uint8_t>* pass = nullptr;
  bool needsclasses = false, needspass = false;
  struct combo {
    int count = 0;
    std::array<uint32_t, overlaycount> colours{};  // laid over in this order, then 0
    uint64_t key = 0;  // each row's tint (0 for rows not shown) in mixed radix
  };
  std::array<combo, factcombos> combos{};
  bool tints = false;

  bool any() const { return tints; }
  // The factindex of a cell, with the facts no row shown needs left unknown.
  int factsat(size_t cell) const {
    const int cls = needsclasses ? classofcolour[map->classmap[cell]] : 0;
    int passable = -1;
    if (needspass) {
      const uint16_t n = map->tilemap[cell];
      passable = n < pass->size() && (*pass)[n] ? 1 : 0;
    }
    return cls * 3 + passable + 1;
  }
  // colour with the tints of a cell of these facts laid over it.
  uint32_t apply(uint32_t colour, int facts) const {
    // A fixed number of steps, which the compiler unrolls: the colours
    // after the last are 0.
    const combo& c = combos[static_cast<size_t>(facts)];
    for (const uint32_t over : c.colours)
      if (over) colour = blend(colour, over);
    return colour;
  }
  // Tells apart the tinted copies of one tile.
  uint64_t key(uint16_t number, int facts) const { return number | combos[static_cast<size_t>(facts)].key << 16; }
};

// pass: the map's passability table (empty: none, and no overlay that needs it).
tinting maketinting(const viewoverlays& shown, const genmap& map, const uint8_t* classofcolour,
                    const std::vector<uint8_t>& pass);

}  // namespace kv
