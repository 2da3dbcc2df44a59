// kvrand stats: the map generate would build, measured.
#pragma once

#include <string>

#include "command.h"
#include "mapoptions.h"

namespace kv {

struct statsoptions {
  mapoptions map;
  statparams figures;
  bool json = false;  // one JSON object instead of lines
};

std::string statsfooter();
void declarestats(CLI::App& sub, statsoptions& o);
// Runs on the started-up workspace; writes nothing but its lines.
int statscommand(commandenv& env, const statsoptions& o);

}  // namespace kv
