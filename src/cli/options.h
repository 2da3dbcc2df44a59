// The command line of kvrand, parsed into plain settings.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <utility>
#include <vector>

#include "generation/genstate.h"
#include "interchange.h"
#include "output/savemodes.h"
#include "platform/text.h"

namespace kv {

// A command line kvrand cannot run: exit status 2 with a hint to --help.
class usageerror : public std::runtime_error {
 public:
  explicit usageerror(const std::string& message) : std::runtime_error(message) {}
};

enum class clicommand { types, generate, stats, batch, search, check, maketype, init };

struct cliopts {
  std::optional<std::string> dir;  // -C
  clicommand command = clicommand::types;

  // generate, stats, batch, search: every option that is given replaces one
  // start-up setting.
  std::optional<std::string> maptype;  // a list number or a name, UTF-8
  // The numeric settings given, one per row of generation/settings.h.
  std::vector<std::pair<int32_t genstate::*, int32_t>> settings;
  bool randomseed = false;
  std::optional<text> name;  // already Windows-1251; batch: the name template
  std::optional<const savemoderow*> save;
  bool yes = false;
  std::optional<std::string> render;  // host path, as given
  int32_t tilesize = 64;
  std::optional<std::string> tmx;  // generate: host path, as given

  // stats, search: JSON instead of lines.
  bool json = false;
  // batch, search.
  std::string seeds;                    // "A-B" or "A+N"
  std::optional<std::string> shard;     // "I/N"
  std::optional<int32_t> jobs;          // default: every core
  bool force = false;                   // batch, make-type; generate: the Tiled side files
  std::optional<std::string> manifest;  // batch: host path, .csv or .json
  std::string where;                    // search
  int32_t top = 10;                     // search
  int32_t first = 0;                    // search
  std::optional<std::string> by;        // search: a statistic, "-" before it for lowest first

  // inspect, extract, render, export: a command on a saved map.
  std::optional<savedopts> saved;

  // check: the types to check (list numbers, names or description files,
  // UTF-8 as given; none for all), the coverage sheet (--json as above).
  std::vector<std::string> checktypes;
  std::optional<std::string> sheet;  // host path, as given

  // make-type: the description and the painted tile set, or the template to write.
  std::string description, tilespng;
  std::optional<std::string> templatepng;

  // init: the folder to make a workspace (the current one when not given).
  std::optional<std::string> initdir;
};

// What the command line asks for: settings to run with, or an exit status when
// --help or --version has already been answered.
struct parseresult {
  cliopts opts;
  std::optional<int> exitnow;
};

// Throws usageerror for anything that is not a valid kvrand command line.
parseresult parseargs(int argc, const char* const* argv);

// A signed 32-bit decimal integer: optional sign, digits, nothing else.
std::optional<int32_t> decimalint32(const std::string& s);

}  // namespace kv
