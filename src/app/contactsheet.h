// The contact sheet: the minimaps of many seeds in a grid, each with its seed
// and chosen figures written under it, so a map maker can pick by eye.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "app/seedsearch.h"
#include "authoring/pngimage.h"
#include "generation/genstate.h"
#include "generation/mapstats.h"

namespace kv {

// The most maps one sheet takes.
constexpr int64_t maxsheetmaps = 10000;

struct sheetsettings {
  std::vector<int32_t> seeds;   // in the order they are drawn, row by row
  std::vector<statkey> shown;   // the figures under each minimap
  statparams figures;
  int32_t thumb = 128;          // the longer side of a minimap, in pixels
  int32_t columns = 0;          // 0: as many as make the sheet about square
  int jobs = 1;
};

// The sheet for the settings, map type and land plan of base (started up).
// Each minimap shows the map's minimap colours, scaled to thumb pixels on its
// longer side by nearest sample. Refuses no seeds, more than maxsheetmaps,
// or a sheet of more than 2^29 pixels; stop ends it early (throws cancelled).
rgbaimage makesheet(const genstate& base, const sheetsettings& settings, const std::atomic<bool>& stop);

// The seeds named in text: every "seed" key of JSON objects (search --json,
// stats --json, a JSON manifest), in order.
std::vector<int32_t> seedsfromjson(const std::string& text);
// The seeds of a file with one per line: the first number of each line, a
// "seed=" before it allowed (search's lines); empty lines and lines starting
// with '#' are skipped. Throws refusal naming a line without a seed.
std::vector<int32_t> seedsfromlines(const std::string& text);

}  // namespace kv
