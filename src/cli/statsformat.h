// The statistics of a map as kvrand prints them: tab-separated lines, JSON
// objects and CSV rows share one list of named fields.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "generation/mapstats.h"

namespace kv {

// seed, width, height, cells, land, water, islands, lakes, largest, coast,
// fallbacks, obstacles, passable, edgeland, smallest, bigislands, parts,
// reachable: shares with two decimals, -1 for what was not measured.
std::vector<std::pair<std::string, std::string>> statfields(int32_t seed, const mapstats& s);

// The land share of each part: "31.20 30.95", or as JSON "[31.20,30.95]".
std::string partshares(const mapstats& s, bool json);

// "name<TAB>value" lines.
std::string statlines(const std::vector<std::pair<std::string, std::string>>& fields);
// One JSON object on one line; extra holds fields that are already JSON values.
std::string statjson(const std::vector<std::pair<std::string, std::string>>& fields,
                     const std::vector<std::pair<std::string, std::string>>& extra = {});
// A JSON string (UTF-8 in, escapes for quotes, backslashes and control
// characters, C1 ones included); a byte of no UTF-8 character becomes U+FFFD.
std::string jsonstring(const std::string& utf8);
// A CSV field, quoted when it needs to be.
std::string csvfield(const std::string& utf8);

}  // namespace kv
