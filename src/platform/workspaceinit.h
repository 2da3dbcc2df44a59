// Making a folder a workspace on request (kvrand init): the folders the
// program works in and a first set of map types, without touching anything
// the folder already holds.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/text.h"

namespace kv {

// Makes the current folder a workspace: maps/, maps/randomizer/ and temp/
// where missing. When maps/randomizer/ did not exist, every file of the folder
// bundled (when given) is copied into maps/ under the same relative path where
// no file of that name exists yet; an existing file is never replaced, and a
// folder that held map types already gets none. Each copy is written under a
// temporary name and linked into place, so that no half-copied file is left
// under its name. Returns the program paths made, folders and files, in the
// order they were made. Throws ioerror.
std::vector<text> initworkspace(const std::optional<std::filesystem::path>& bundled);

}  // namespace kv
