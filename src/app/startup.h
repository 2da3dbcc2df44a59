// What both front ends do before they take the first command: the start-up
// settings, an empty workspace, no leftover preview bitmap, the catalogue and
// (for the window) the presets.
#pragma once

#include <vector>

#include "generation/genstate.h"
#include "platform/text.h"

namespace kv {

// Refuses, touching nothing, when the current folder is no workspace
// (app/workspace.h). Start-up settings, the workspace emptied, the preview bitmap deleted, the
// preset table reset and the map types loaded; with presetnames, the presets
// are loaded too and their names appended to it. An input error ends the
// start-up where it happens and is thrown; what was read stays: the map types
// listed so far in g.maptypes and the presets read so far in presetnames.
void startup(genstate& g, std::vector<text>* presetnames = nullptr);

}  // namespace kv
