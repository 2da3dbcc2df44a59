// kvrand init [DIR]: a folder made a workspace, with the bundled map types.
#pragma once

#include <optional>
#include <string>

#include "command.h"

namespace kv {

struct initoptions {
  std::optional<std::string> dir;  // the folder to make a workspace; the current one when not given
};

std::string initfooter();
void declareinit(CLI::App& sub, initoptions& o);
// Makes the folder a workspace and changes into it; prints 'made PATH' for
// each folder and file made and 'workspace DIR'. Throws ioerror.
int initcommand(commandenv& env, const initoptions& o);

}  // namespace kv
