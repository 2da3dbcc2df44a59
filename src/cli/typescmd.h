// kvrand types: the catalogue, one line per map type.
#pragma once

#include <string>

#include "command.h"

namespace kv {

struct typesoptions {};

std::string typesfooter();
void declaretypes(CLI::App& sub, typesoptions& o);
// Writes the lines for the started-up catalogue; the format is in the footer.
// A type that may not be used gets no line; why goes to standard error.
int typescommand(commandenv& env, const typesoptions& o);

}  // namespace kv
