// kvrand check: the map-type checker's findings as text or JSON, and the
// coverage sheet of a type's coast rules.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command.h"

namespace kv {

struct checkoptions {
  // The types to check: list numbers, names or description files, UTF-8 as
  // given; none for all.
  std::vector<std::string> types;
  bool json = false;
  std::optional<std::string> sheet;  // the coverage sheet, host path as given
};

std::string checkfooter();
void declarecheck(CLI::App& sub, checkoptions& o);
// Checks the types under the maps folder, without start-up. Returns the exit
// status: 0 without errors, 1 with errors.
int checkcommand(commandenv& env, const checkoptions& o);

}  // namespace kv
