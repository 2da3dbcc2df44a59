// Where the window works when it runs as an installed program. The program
// reads its map types from "maps\randomizer" and assembles maps in "temp",
// both relative to the current directory. Run from a source or build tree it
// keeps working in the current directory; installed (its executable in
// PREFIX/bin beside PREFIX/share/korvane-randomizer/maps), it works in a
// folder of its own in the user's data folder, made on the first start from
// the bundled map types and kept afterwards, so the user's edits, own types
// and presets stay.
#pragma once

#include <filesystem>
#include <optional>

namespace kv {

// The bundled maps folder of an installed program whose executable is exe:
// exe's folder/../share/korvane-randomizer/maps, when that folder exists.
std::optional<std::filesystem::path> bundledmaps(const std::filesystem::path& exe);

// The per-user workspace: $XDG_DATA_HOME/korvane-randomizer, or
// $HOME/.local/share/korvane-randomizer. Empty when neither is set.
std::filesystem::path userworkspace();

// Makes workspace with maps/, maps/randomizer/ and temp/. When workspace does
// not exist yet, the bundled maps folder is copied into its maps/ first.
// An existing workspace is left as it is but for the folders that are missing.
// Throws ioerror.
void prepareworkspace(const std::filesystem::path& bundled, const std::filesystem::path& workspace);

// The running program's executable (Linux: /proc/self/exe); empty if unknown.
std::filesystem::path executablepath();

// For the window's start: when installed, prepares the user's workspace and
// changes into it. Returns the folder changed into, if any. Throws ioerror.
std::optional<std::filesystem::path> enteruserworkspace();

}  // namespace kv
