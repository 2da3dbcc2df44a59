// Shared set-up for the generation tests: a state with sized grids, a map type
// that looks like a real one, and helpers that count draws and fingerprint grids.
#pragma once

#include <cstdint>
#include <vector>

#include "catalogue/maptype.h"
#include "generation/genstate.h"

namespace gentest {

// Start-up settings, a width x height map, the given map type as type 0 and the
// grids as generatemap prepares them (tilemap 0, classmap 1, the extra last
// cell 0), plus a whole drawmap of 1s (the extra cell 0) for the reference
// shapes (reference.h); a build leaves it alone.
kv::genstate makestate(int32_t width, int32_t height, const kv::mapsdbtyp& type);

// Fills every map cell of classmap with value.
void fillclass(kv::genstate& g, uint8_t value);

// A map type with land rules that close one-cell channels, shore rules for
// straight coasts and corners, tile ranges, minimap colours and four obstacles.
kv::mapsdbtyp realtype();

// An empty map type: no rules, no obstacles, zero ranges.
kv::mapsdbtyp emptytype();

// How many draws lead from randseed from to randseed to (-1 beyond limit).
int64_t drawsbetween(uint32_t from, uint32_t to, int64_t limit = 100'000'000);

// randseed after count draws from from.
uint32_t advance(uint32_t from, int64_t count);

// FNV-1a of the map cells of a grid (the extra cell left out).
uint64_t fingerprint(const std::vector<uint8_t>& grid);
uint64_t fingerprint(const std::vector<uint16_t>& grid);

int64_t countvalue(const std::vector<uint8_t>& grid, uint8_t value);

}  // namespace gentest
