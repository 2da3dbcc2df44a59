// Stand-in for the save-mode table until it is in the core.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "generation/genstate.h"

namespace kv {

struct savemoderow {
  const char* name;
  mapformat format;
  packing pack;
};

inline std::span<const savemoderow> savemodes() {
  // Static storage keeps the rows alive after the return, so the span and the pointers
  // savemodenamed takes from it stay valid.
  static constexpr std::array<savemoderow, 4> rows{{{"compact", mapformat::native, packing::compact},
                                                   {"full", mapformat::native, packing::full},
                                                   {"open", mapformat::native, packing::open},
                                                   {"classic", mapformat::classic, packing::compact}}};
  return rows;
}

// The match is exact and case-sensitive. Null means no such mode, and choosesavemode takes a
// reference, so a caller must test for null first.
inline const savemoderow* savemodenamed(std::string_view name) {
  for (const savemoderow& r : savemodes())
    if (name == r.name) return &r;
  return nullptr;
}

// Both fields are set together, so nothing of an earlier choice stays: classic after open puts
// packmode back to compact.
inline void choosesavemode(genstate& g, const savemoderow& r) {
  g.outformat = r.format;
  g.packmode = r.pack;
}

}  // namespace kv
