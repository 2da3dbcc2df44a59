// kvrand generate: "Сделать!" or "Переделать", then "Сохранить", then a picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "command.h"
#include "mapoptions.h"

namespace kv {

struct generateoptions {
  mapoptions map;
  bool randomseed = false;
  const savemoderow* save = nullptr;  // none: the map is not saved
  bool yes = false;
  std::optional<std::string> render;  // host path, as given
  int32_t tilesize = 64;
  std::optional<std::string> tmx;  // host path, as given
  bool force = false;              // the Tiled side files
};

std::string generatefooter();
void declaregenerate(CLI::App& sub, generateoptions& o);
// Runs on the started-up workspace.
int generatecommand(commandenv& env, const generateoptions& o);

}  // namespace kv
