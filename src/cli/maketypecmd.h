// kvrand make-type: a map type from a painted tile set and its description,
// or the empty template to paint on.
#pragma once

#include <optional>
#include <string>

#include "command.h"

namespace kv {

struct maketypeoptions {
  std::string description, tilespng;       // host paths, as given
  bool force = false;                      // replace the files of a type that exist
  std::optional<std::string> templatepng;  // instead: the template to write
};

std::string maketypefooter();
// Also refuses, once parsed, a template together with DESCRIPTION or TILES,
// and neither.
void declaremaketype(CLI::App& sub, maketypeoptions& o);
// Writes the type's files below the maps folder (no start-up), or the
// template; "wrote PATH" lines.
int maketypecommand(commandenv& env, const maketypeoptions& o);

}  // namespace kv
