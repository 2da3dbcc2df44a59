// kvrand import: a map edited in Tiled saved in the game's formats.
#pragma once

#include <optional>
#include <string>

#include "command.h"
#include "output/savemodes.h"
#include "platform/text.h"

namespace kv {

struct importoptions {
  std::string file;                    // host path, as given
  std::optional<std::string> maptype;  // a list number or a name, UTF-8
  std::optional<std::string> layer;    // the tile layer to read, UTF-8
  std::optional<text> name;            // Windows-1251
  const savemoderow* save = nullptr;
  bool yes = false;
  bool force = false;  // a --type other than the one the map names
};

std::string importfooter();
void declareimport(CLI::App& sub, importoptions& o);
// Runs on the started-up workspace.
int importcommand(commandenv& env, const importoptions& o);

}  // namespace kv
