// Where the window shows each numeric setting (generation/settings.h): its
// edit, 21 pixels high, at left, top in the settings group; its label left of
// labelleft two pixels lower with the caption (UTF-8); and with a bar, the bar
// beside the edit. Typing or dragging beyond upper (or below 0 with the bar)
// is clamped; without a bar the edit takes any number.
#pragma once

#include <cstdint>

#include "generation/settings.h"

namespace kv {

struct settingplace {
  int32_t gensettings::*member;  // the setting, as its row names it
  const char* editname;
  const char* barname;  // nullptr: an edit alone
  const char* labelname;
  const char* caption;
  int left, top, width, labelleft;
  int32_t upper;
};

// The place of a setting's controls; every row of numericsettings() has one.
const settingplace& placeof(const settingrow& row);

}  // namespace kv
