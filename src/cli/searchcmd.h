// kvrand search: the seeds whose maps meet conditions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "command.h"
#include "mapoptions.h"

namespace kv {

struct searchoptions {
  mapoptions map;
  seedoptions seeds;
  statparams figures;
  std::string where;  // the conditions
  int32_t top = 10;
  int32_t first = 0;              // 0: rank them all
  std::optional<std::string> by;  // a statistic, "-" before it for lowest first
  bool json = false;
  std::optional<std::string> output;  // -o FILE: the result there, put in place whole at the end
  bool resume = false;                // take up the stopped search FILE records
};

std::string searchfooter();
// Also refuses, once parsed, a bad range, shard, condition or --by.
void declaresearch(CLI::App& sub, searchoptions& o);
// Runs on the started-up workspace; env.stop (Ctrl-C) ends it after the maps
// under way, with status 130.
int searchcommand(commandenv& env, const searchoptions& o);

}  // namespace kv
