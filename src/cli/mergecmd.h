// kvrand merge: the results of shards joined into those of one run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command.h"

namespace kv {

struct mergeoptions {
  std::vector<std::string> files;     // host paths
  std::optional<std::string> output;  // -o: a file instead of standard output
};

std::string mergefooter();
void declaremerge(CLI::App& sub, mergeoptions& o);
// Reads every file first; writes nothing when any is refused.
int mergecommand(commandenv& env, const mergeoptions& o);

}  // namespace kv
