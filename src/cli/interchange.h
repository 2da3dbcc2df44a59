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
  bool force = false;  // export: replace side files an earlier export did not write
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

// Refuses a Tiled map name that does not end in ".tmx", before any work is
// done. The export writes OUT.tmx and beside it the tileset OUT.tsx and its
// picture OUT-tiles.png.
void checktmxname(const std::filesystem::path& tmx);

// Unless force, refuses, naming them, the side files beside tmx that an
// earlier export to that name did not write: an OUT.tsx that is not a tileset
// as the export writes it with OUT-tiles.png as its image, and an
// OUT-tiles.png without such a tileset beside it. A user's own picture or
// tileset is never replaced unasked.
void checksidefiles(const std::filesystem::path& tmx, bool force);

// Writes a just generated map as a Tiled map, drawn with its map type's tile
// sheet under mapsdir, and lists the files written on out.
void exportgenerated(const genmap& m, const text& mapsdir, const std::filesystem::path& tmx,
                     bool force, std::ostream& out);

}  // namespace kv
