// What makes a folder a workspace: its maps folder with the map types in
// maps/randomizer/, and temp/ where maps are assembled. Every command that
// starts up empties temp/ and writes into maps/randomizer/, so it first makes
// sure the current folder is one; anywhere else (a home folder with a temp/ of
// its own) nothing may be touched.
#pragma once

#include <string>

#include "generation/genstate.h"

namespace kv {

// Whether the current folder holds g's maps folder with its randomizer folder
// and g's workspace folder (letter case ignored, as every path).
bool isworkspace(const gensettings& g);

// Throws refusal unless the current folder is a workspace: the message names
// the folder, what it lacks, and how to point at a workspace or make one.
void checkworkspace(const gensettings& g);

}  // namespace kv
