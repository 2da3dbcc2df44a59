// The numeric settings, one row each: where a setting lives in gensettings, its
// start-up value, its place in a preset file and its kvrand option.
// setdefaults, the preset files, the window's edits and bars (placed by the
// window's own table, ui/settingplaces.h) and kvrand's options are all made
// from these rows, so a new setting is one more row here and one there (and
// the code that uses it).
#pragma once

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

// The rows, in the order of the preset file.
std::span<const settingrow> numericsettings();

}  // namespace kv
