// kvrand batch: a map pack, one map per seed, and its manifest.
#pragma once

#include <optional>
#include <string>

#include "command.h"
#include "mapoptions.h"

namespace kv {

struct batchoptions {
  mapoptions map;  // map.name: the name pattern, {seed} for the seed
  seedoptions seeds;
  const savemoderow* save = nullptr;  // none: the maps are made, not saved
  bool yes = false;
  bool force = false;                   // replace maps that exist
  std::optional<std::string> manifest;  // host path, .csv or .json
};

std::string batchfooter();
// Also refuses, once parsed, a bad range or shard and a name pattern that
// would give saved maps one name.
void declarebatch(CLI::App& sub, batchoptions& o);
// Runs on the started-up workspace; env.stop (Ctrl-C) ends it after the maps
// under way, with status 130.
int batchcommand(commandenv& env, const batchoptions& o);

}  // namespace kv
