// The options every command that builds a map takes (map type, the numeric
// settings, name), the seeds of a pack or a search, and the save mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/seedrange.h"
#include "generation/genstate.h"
#include "generation/mapstats.h"
#include "output/savemodes.h"
#include "progressbar.h"
#include "platform/text.h"

namespace kv {

// Each option given replaces one start-up setting.
struct mapoptions {
  std::optional<std::string> maptype;  // a list number or a name, UTF-8
  // The numeric settings given, one per row of generation/settings.h.
  std::vector<std::pair<int32_t gensettings::*, int32_t>> settings;
  std::optional<text> name;  // already Windows-1251; batch: the name pattern
  // The land plan (generation/landplan.h): symmetry, sea border, mask file.
  std::optional<symmetry> sym;
  std::optional<int32_t> margin;
  std::optional<std::string> mask;  // a host path, UTF-8
};

// --type, an option per numeric setting (--seed only withseed), --name,
// --symmetry, --margin and --mask.
void declaremapoptions(CLI::App& sub, mapoptions& o, bool withseed, const char* namehelp);

// The options given, applied to a started-up genstate; the mask picture is
// read here. The chosen type's caveat goes to standard error.
void applymapoptions(genstate& g, const mapoptions& o);

// The caveat of map type number type, if it has one, on standard error.
void warncaveat(const gencatalogue& g, size_t type);

// The start of the help footer of a command that builds maps: how numbers
// are read and the values the settings start at.
std::string mapoptionsnote(const char* name = "Random");

// --big K and --parts N: what bigislands and parts are measured with.
void declarefigureoptions(CLI::App& sub, statparams& figures);

// The seeds of a batch or a search.
struct seedoptions {
  std::string seeds;                 // "A-B" or "A+N"
  std::optional<std::string> shard;  // "I/N"
  std::optional<int32_t> jobs;       // default: every core
  std::string progress = "bar";      // "bar", "none", "lines" or "lines:SECONDS"
};

// --seeds (required), --shard, --jobs and --progress.
void declareseedoptions(CLI::App& sub, seedoptions& o);

// The seeds this run takes; a bad range or shard is a usage error.
seedrange seedsof(const seedoptions& o);
// Maps built at once: --jobs, lowered with a note on standard error to the
// threads the machine runs at once; every core without it.
int jobsof(const seedoptions& o);
// The progress --progress asks for: a bar on a terminal, none, or a line
// every so many seconds (for the logs of a batch system).
progressstyle progressof(const seedoptions& o);

// --save MODE, a name of the save-mode table, and --yes, the answer to the
// classic size question.
void declaresave(CLI::App& sub, const savemoderow*& save, bool& yes, const char* savehelp);

}  // namespace kv
