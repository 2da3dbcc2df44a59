// The numeric settings, one row each: where a setting lives in genstate, its
// start-up value, its place in a preset file, its controls in the window and
// its kvrand option. setdefaults, the preset files, the window's edits and
// bars and kvrand's options are all made from these rows, so a new setting
// is one more row (and the code that uses it).
#pragma once

#include <cstdint>
#include <span>

#include "generation/genstate.h"

namespace kv {

struct settingrow {
  int32_t genstate::*member;
  int32_t startvalue;
  bool setatstart;  // false: start-up leaves the value as it is

  // The preset file: the 32-bit value at byte 4 * presetslot, and the field of
  // presettyp that holds it; -1 and nullptr for a setting presets do not keep.
  int presetslot;
  int32_t presettyp::*presetfield;

  // The window: the edit (21 pixels high) at left, top in the settings group,
  // its label left of labelleft two pixels lower with the caption (UTF-8),
  // and with a bar, the bar beside the edit; typing or dragging beyond upper
  // (or below 0 with the bar) is clamped. Without a bar the edit takes any number.
  const char* editname;
  const char* barname;  // nullptr: an edit alone
  const char* labelname;
  const char* caption;
  int left, top, width, labelleft;
  int32_t upper;

  // kvrand generate: the option and its help.
  const char* option;
  const char* help;
};

// The rows, in the order of the preset file.
std::span<const settingrow> numericsettings();

}  // namespace kv
