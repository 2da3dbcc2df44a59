// What the shards of one run must share to be merged: the fields that decide
// the maps (tool version, map type and a digest of its files, settings, land
// plan), and for a pack its record beside the manifest, FILE.run: the run,
// the shard, whether it ran to its end and how many rows it wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/mapbatch.h"
#include "generation/genstate.h"
#include "jsonread.h"

namespace kv {

using jsonfields = std::vector<std::pair<std::string, std::string>>;

// "version", "type", "typefiles" (platform-neutral digest of the type's
// files, catalogue/maptypes.h), every numeric setting, "symmetry", "margin"
// and "mask" of g, as JSON members.
jsonfields mapfields(const genstate& g);

// The run object of a pack: mapfields, the save mode ("none" when the maps
// are not saved), the name pattern and the seeds (A-B, the whole range).
std::string packrun(const genstate& g, const batchsettings& settings, const char* savemode);

struct packrecord {
  std::string run;  // packrun's object; shards of one pack have the same bytes
  int32_t shard = 1, shards = 1;
  bool complete = true;  // every seed of the shard made
  int64_t rows = 0;      // in the manifest beside it
};

// The record file of a manifest: its name with ".run" after it.
std::filesystem::path recordpath(const std::filesystem::path& manifest);

// One line, ending in a line feed.
std::string writepackrecord(const packrecord& r);
// A record as writepackrecord writes it; throws refusal saying what is missing.
packrecord readpackrecord(const jsonvalue& doc);

// The first member in which two run objects differ, as "NAME: A, B".
std::string rundifference(const std::string& a, const std::string& b);

}  // namespace kv
