// kvrand init [DIR]: a folder made a workspace, with the bundled map types.
#pragma once

#include <ostream>

#include "options.h"

namespace kv {

// Makes opts.initdir (or the current folder) a workspace and changes into it;
// prints 'made PATH' for each folder and file made and 'workspace DIR'.
// Throws ioerror.
void initcommand(const cliopts& opts, std::ostream& out);

}  // namespace kv
