// Where make-type takes a Tiled tileset from: its own file (.tsx, or .tsj as
// Tiled writes JSON), or a map (.tmx, .tmj, .json) that holds it embedded or
// names it, any of them perhaps gzip-compressed (".gz" after). The tileset's
// picture is relative to the document the tileset stands in.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "output/tiledread.h"
#include "output/tsxread.h"

namespace kv {

struct tsxsource {
  tsxdefinition d;
  std::filesystem::path document;  // the file the tileset stands in: its picture is beside it
};

// The tileset at path; of a map, the one named tileset (its name, or its
// file's name or stem) or else its only one. Refuses, naming the file, what
// the readers refuse, a map that is not orthogonal, and a map of several
// tilesets with none named.
tsxsource readtsxsource(const std::filesystem::path& path, const std::optional<std::string>& tileset);

}  // namespace kv
