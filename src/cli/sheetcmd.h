// kvrand sheet: the minimaps of many seeds on one picture, with each seed and
// its chosen figures written under it.
#pragma once

#include <optional>
#include <string>

#include "command.h"
#include "generation/mapstats.h"
#include "mapoptions.h"

namespace kv {

struct sheetoptions {
  mapoptions map;
  std::optional<std::string> seeds;      // "A-B" or "A+N"
  std::optional<std::string> seedsfile;  // one seed per line
  std::optional<std::string> fromjson;   // JSON with "seed" keys; - for standard input
  std::string output;
  std::string show = "land,islands,largest";
  statparams figures;
  int32_t thumb = 128;
  int32_t columns = 0;
  std::optional<int32_t> jobs;
};

std::string sheetfooter();
void declaresheet(CLI::App& sub, sheetoptions& o);
// Runs on the started-up workspace; writes the picture and its line.
int sheetcommand(commandenv& env, const sheetoptions& o);

}  // namespace kv
