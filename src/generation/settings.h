// The numeric settings, one row each: where a setting lives in gensettings, its
// start-up value, its place in a preset file and its kvrand option.
// setdefaults, the preset files, the window's edits and bars (placed by the
// window's own table, ui/settingplaces.h) and kvrand's options are all made
// from these rows, so a new setting is one more row here and one there (and
// the code that uses it).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "generation/genstate.h"

namespace kv {

struct settingrow {
  int32_t gensettings::*member;
  int32_t startvalue;
  bool setatstart;  // false: start-up leaves the value as it is

  // The preset file: the 32-bit value at byte 4 * presetslot, and the field of
  // presettyp that holds it; -1 and nullptr for a setting presets do not keep.
  int presetslot;
  int32_t presettyp::*presetfield;

  // kvrand generate: the option and its help.
  const char* option;
  const char* help;
};

// The rows, in the order of the preset file; in the header, so that the
// window's own table is checked against them when it is compiled.
inline constexpr std::array<settingrow, 8> settingrows{{
    {.member = &gensettings::mapwidth, .startvalue = 112, .setatstart = true, .presetslot = 0,
     .presetfield = &presettyp::width, .option = "--width", .help = "Map width in cells"},
    {.member = &gensettings::mapheight, .startvalue = 112, .setatstart = true, .presetslot = 1,
     .presetfield = &presettyp::height, .option = "--height", .help = "Map height in cells"},
    {.member = &gensettings::islandcount, .startvalue = 24, .setatstart = true, .presetslot = 2,
     .presetfield = &presettyp::islandcount, .option = "--islands", .help = "Number of islands"},
    {.member = &gensettings::lakecount, .startvalue = 12, .setatstart = true, .presetslot = 3,
     .presetfield = &presettyp::lakecount, .option = "--lakes", .help = "Number of lakes"},
    {.member = &gensettings::islandsize, .startvalue = 10, .setatstart = true, .presetslot = 4,
     .presetfield = &presettyp::islandsize, .option = "--island-size", .help = "Island size"},
    {.member = &gensettings::lakesize, .startvalue = 4, .setatstart = true, .presetslot = 5,
     .presetfield = &presettyp::lakesize, .option = "--lake-size", .help = "Lake size"},
    {.member = &gensettings::objectcount, .startvalue = 100, .setatstart = true, .presetslot = 6,
     .presetfield = &presettyp::objectcount, .option = "--objects", .help = "Number of obstacle attempts"},
    {.member = &gensettings::seed, .startvalue = 0, .setatstart = false, .presetslot = 7,
     .presetfield = &presettyp::seed, .option = "--seed", .help = "Seed of the random source"},
}};

// The rows, in the order of the preset file.
std::span<const settingrow> numericsettings();

}  // namespace kv
