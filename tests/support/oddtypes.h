// Map types written by hand from the description format, byte by byte, as
// another author would: each valid, each with a choice the format allows
// that this project's own types never make (tiles shared across kinds of
// cell, lenient numbers, unknown keys, empty rule files, obstacles without
// cells). None of them names a tile its sheet lacks.
#pragma once

#include <string>
#include <vector>

namespace kvtest {

struct oddtype {
  std::string stem;  // maps/randomizer/STEM.nfo
  std::string name;  // the list name it loads with, UTF-8
  std::string what;  // its odd choice
  bool shares = false;  // some tile serves two kinds of cell
};

// The corpus, in the order the catalogue lists it (by file name).
const std::vector<oddtype>& oddtypes();

// Writes every type of the corpus, with the sheet and passability table
// they share (maps/odd/), below maps/ of the current folder.
void writeoddtypes();

}  // namespace kvtest
