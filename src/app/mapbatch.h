// Map packs: many maps in one run, on every core, each saved exactly as one
// "Сделать!" and "Сохранить" with its seed would save it, and measured.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/seedrange.h"
#include "generation/genstate.h"
#include "generation/mapstats.h"
#include "platform/text.h"

namespace kv {

// The name pattern of a pack when none is given.
inline constexpr const char* defaultbatchname = "Random-{seed}";

struct batchsettings {
  seedrange seeds;
  text nametemplate;  // the map name, "{seed}" replaced by each seed
  bool save = false;  // in the format and packing of the base state
  bool force = false; // replace maps that exist already (else they are kept)
  bool yes = false;   // the answer to the classic size question
  int jobs = 1;
};

struct batchitem {
  int32_t seed = 0;
  text name;
  std::vector<text> files;  // program paths: written, or kept
  bool kept = false;        // its files existed and were left as they were
  // The map's statistics. A kept map is described as it lies on disk: its
  // size from the file, passable from its saved tiles, and the rest only
  // when its saved grids are those these settings make (measured true);
  // otherwise they are not known (measured false).
  mapstats stats;
  bool measured = true;
};

// The map name for a seed: every "{seed}" in nametemplate replaced.
text batchname(const text& nametemplate, int32_t seed);

// Whether a pack saves a file at host (a path on this machine), letter case
// ignored: a manifest or another file written there would replace a map the
// pack has made.
bool packsaves(const gensettings& g, const batchsettings& settings, const std::filesystem::path& host);

// Refuses a template without "{seed}" for more than one saved map: all of
// them would get one name.
void checkbatchnames(const text& nametemplate, int64_t count, bool save);

// Where the maps of a pack go as they are made.
struct batchsinks {
  // After each map, in the order maps finish: the maps done so far and in all.
  std::function<void(int64_t done, int64_t total)> progress;
  // Each map made, in seed order, one call at a time (a map made after one
  // that failed comes once the run ends). false ends the pack after the maps
  // under way, as stop does.
  std::function<bool(const batchitem&)> made;
};

// Makes the maps of the batch from the settings, map type, format and packing
// of base (started up; its workspace is not used: each job works in a private
// folder of its own) and hands each to sinks.made. stop ends the run after
// the maps under way; finished maps stay, no file is left half written. An
// error ends the run the same way: every map finished before it ends was
// handed over, then the error is thrown. Memory does not grow with the
// range: seeds are taken as they are needed.
//
// A map is kept (without force) when all of its files exist and read as a
// map of the requested size and type; one with a file missing (as a run
// killed between its renames leaves it) is made again. The save of a map
// holds a lock on its name (platform/namelock.h), from the look at its files
// to its last rename, so that packs side by side never mix two maps under one
// name. Refuses before anything is made: a template without "{seed}" for
// more than one saved map, a name that is no plain file name with its ending
// (checkmapname), a classic map of another size than 112 x 112 without yes,
// and, without force, a map whose files all exist but are no map of this size
// and type (they would be replaced); stop ends that check too, with nothing
// made.
void runbatch(const genstate& base, const batchsettings& settings, const batchsinks& sinks,
              const std::atomic<bool>& stop);

// The same, returning the maps made in seed order; report is called after
// each map, one call at a time, with the maps done so far and in all.
std::vector<batchitem> runbatch(
    const genstate& base, const batchsettings& settings,
    const std::function<void(const batchitem&, int64_t done, int64_t total)>& report,
    const std::atomic<bool>& stop);

// The passability table of g's map type for the passable statistic; empty
// when it cannot be read.
std::vector<uint8_t> passtable(const genstate& g);

}  // namespace kv
