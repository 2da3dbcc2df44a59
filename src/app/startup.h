// What both front ends do before they take the first command: the start-up
// settings, an empty workspace, no leftover preview bitmap, the catalogue and
// (for the window) the presets.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "generation/genstate.h"
#include "platform/text.h"

namespace kv {

struct startupnotes {
  // The first input error a map type met while it was read; that type, and
  // every other one that failed, is kept unusable, and every other type loaded.
  std::exception_ptr typeerror;
  // What start-up left as it found it and the limits met while the types
  // were read (UTF-8 lines): journals of replacements not certainly this
  // program's, description files beyond the first 255, numbers beyond 32
  // bits, types of one name.
  std::vector<std::string> warnings;
};

// Refuses, touching nothing, when the current folder is no workspace
// (app/workspace.h). Start-up settings, the workspace emptied, the preview bitmap deleted, the
// preset table reset and the map types loaded, each checked for errors that
// would break its maps; with presetnames, the presets are loaded too and
// their names appended to it. A preset's input error ends the start-up where
// it happens and is thrown; the presets read so far stay in presetnames.
startupnotes startup(genstate& g, std::vector<text>* presetnames = nullptr);

}  // namespace kv
