// The generation pipeline at the start-up settings and on large maps.
//
//   cmake -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF -DKV_UI=OFF
//   cmake --build build-rel --target bench_generation && build-rel/bin/bench_generation
//
// Each iteration prepares the grids as the generate command does and runs buildmap.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "generation/buildmap.h"
#include "generation/genstate.h"

namespace {

// A map type shaped like a real one: land rules that close one-cell channels,
// shore rules for straight coasts and corners, four obstacles.
kv::mapsdbtyp synthetictype() {
  kv::mapsdbtyp t;
  t.name = "Bench";
  t.landfirst = 100;
  t.landrange = 8;
  t.waterfirst = 1;
  t.waterrange = 4;
  t.minicolors = {10, 11, 20, 21, 30, 31, 40, 41};
  int32_t k = 0;
  for (int m = 1; m < 256; ++m) {
    if (((m & 8) && (m & 16)) || ((m & 2) && (m & 64))) {
      t.landmask[k] = static_cast<uint8_t>(m);
      t.landresult[k] = kv::land;
      ++k;
    }
  }
  t.landrulecount = k;
  const uint8_t masks[] = {2,  3,  6,   7,   64,  96,  192, 224, 8,   9,   40,  41,
                           16, 20, 144, 148, 1,   4,   32,  128, 11,  15,  43,  47,
                           22, 23, 150, 151, 104, 105, 232, 233, 208, 212, 240, 244};
  k = 0;
  for (const uint8_t m : masks) {
    t.shoreclass[k] = kv::shore;
    t.shorenear[k] = kv::land;
    t.shoremask[k] = m;
    t.shoretile[k] = static_cast<uint16_t>(20 + k / 4);
    ++k;
  }
  t.shorerulecount = k;
  t.obstacles = {{1, 1, {200}},
                 {2, 2, {201, 202, 203, 204}},
                 {3, 2, {205, 206, 207, 208, 209, 210}},
                 {2, 3, {211, 212, 213, 214, 215, 216}}};
  t.obstaclecount = 4;
  return t;
}

void prepare(kv::genstate& g) {
  const auto cells = static_cast<size_t>(int64_t{g.mapwidth} * g.mapheight);
  g.classmap.resize(cells + 1);
  g.drawmap.resize(cells + 1);
  g.tilemap.resize(cells + 1);
  std::fill(g.classmap.begin(), g.classmap.end() - 1, kv::water);
  std::fill(g.drawmap.begin(), g.drawmap.end() - 1, 1);
  std::fill(g.tilemap.begin(), g.tilemap.end() - 1, 0);
  g.classmap.back() = g.drawmap.back() = 0;
  g.tilemap.back() = 0;
}

void runbuildmap(benchmark::State& state, kv::genstate& g) {
  g.maptypes = {synthetictype()};
  g.maptype = 0;
  uint32_t seed = 0;
  for (auto _ : state) {
    prepare(g);
    g.randseed = seed++;
    kv::buildmap(g);
    benchmark::DoNotOptimize(g.classmap.data());
    benchmark::ClobberMemory();
  }
  state.counters["cells"] = static_cast<double>(int64_t{g.mapwidth} * g.mapheight);
}

void startupsettings(benchmark::State& state) {
  kv::genstate g;
  kv::setdefaults(g);
  runbuildmap(state, g);
}
BENCHMARK(startupsettings)->Name("buildmap/startup_112x112")->Unit(benchmark::kMicrosecond);

void largemap(benchmark::State& state) {
  kv::genstate g;
  kv::setdefaults(g);
  g.mapwidth = g.mapheight = static_cast<int32_t>(state.range(0));
  g.islandcount = 200;
  g.islandsize = 200;
  g.lakecount = 200;
  g.lakesize = 200;
  g.objectcount = 1000;
  runbuildmap(state, g);
}
BENCHMARK(largemap)
    ->Name("buildmap/200_islands_200_lakes_size_200_1000_objects")
    ->Arg(1024)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond);

}  // namespace
