// kvrand make-type: a map type from a painted tile set and its description,
// from a Tiled tileset with a corner terrain set, or the empty template to
// paint on.
#pragma once

#include <optional>
#include <string>

#include "command.h"

namespace kv {

struct maketypeoptions {
  std::string description, tilespng;       // host paths, as given
  bool force = false;                      // replace the files of a type that exist
  std::optional<std::string> templatepng;  // instead: the template to write
  // Instead: a Tiled tileset (.tsx, .tsj, or a map holding it), the map's
  // tileset to take, its land and water colours, the type's name and files,
  // the tile property that says passable, whether coast patterns may lack a
  // tile.
  std::optional<std::string> fromtsx, tileset, land, water, name, files, passableproperty;
  bool allowgaps = false;
};

std::string maketypefooter();
// Also refuses, once parsed, a template or a tileset together with
// DESCRIPTION or TILES or each other, none of them, a tileset without its
// colours, name and files, and those options without a tileset.
void declaremaketype(CLI::App& sub, maketypeoptions& o);
// Writes the type's files below the maps folder (no start-up), or the
// template; "wrote PATH" lines.
int maketypecommand(commandenv& env, const maketypeoptions& o);

}  // namespace kv
