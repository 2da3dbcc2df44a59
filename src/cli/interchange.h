// kvrand's commands for saved maps: inspect, extract, render and export.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

#include "generation/genmap.h"
#include "platform/text.h"

namespace kv {

enum class savedcommand { inspect, extract, render, exporttmx };

struct savedopts {
  savedcommand command = savedcommand::inspect;
  std::string file;    // the saved map, host path
  std::string folder;  // extract: the folder to write into
  std::string output;  // render: the picture; export: the Tiled map
  int32_t tilesize = 64;
  bool json = false;
};

// The subcommands on kvrand's command line, filling opts when parsed.
struct savedcommands {
  CLI::App* inspect = nullptr;
  CLI::App* extract = nullptr;
  CLI::App* render = nullptr;
  CLI::App* exporttmx = nullptr;
};
savedcommands addsavedcommands(CLI::App& app, savedopts& opts);

// The command chosen on the parsed command line, if it is one of these.
std::optional<savedcommand> chosensavedcommand(const savedcommands& c);

// Runs one command in the current directory (the maps folder "maps/" there
// gives the map types). Results go to out; errors are thrown.
void runsavedcommand(const savedopts& opts, std::ostream& out);

// Refuses a Tiled map name that does not end in ".tmx" (its tileset and image
// take the same name with ".tsx" and ".png"), before any work is done.
void checktmxname(const std::filesystem::path& tmx);

// Writes a just generated map as a Tiled map, drawn with its map type's tile
// sheet under mapsdir, and lists the files written on out.
void exportgenerated(const genmap& m, const text& mapsdir, const std::filesystem::path& tmx,
                     std::ostream& out);

}  // namespace kv
