// The generation pipeline at the start-up settings and on large maps.
//
//   cmake -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF -DKV_UI=OFF
//   cmake --build build-rel --target bench_generation && build-rel/bin/bench_generation
//
// Each iteration prepares the grids as the generate command does and runs buildmap.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>
#include <stdexcept>

#include "catalogue/maptypes.h"
#include "app/seedsearch.h"
#include "generation/buildmap.h"
#include "generation/genmap.h"
#include "generation/genstate.h"
#include "generation/pipeline.h"

namespace {

// The bundled temperate map type: its land rules close every coast no tile
// can draw and its shore rules cover the other 94 masks, as real types do.
void loadtemperate(kv::genstate& g) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(KV_SOURCE_DIR "/data");
  kv::loadmaptypes(g.mapsdir, g.maptypes);
  std::filesystem::current_path(previous);
  const auto found = std::find_if(g.maptypes.begin(), g.maptypes.end(), [](const kv::mapsdbtyp& t) {
    return t.listname == kv::w1251("Умеренный");
  });
  if (found == g.maptypes.end()) throw std::runtime_error("the bundled temperate type is missing");
  g.maptype = static_cast<uint8_t>(found - g.maptypes.begin());
}

void runbuildmap(benchmark::State& state, kv::genstate& g) {
  loadtemperate(g);
  uint32_t seed = 0;
  for (auto _ : state) {
    kv::preparegrids(g);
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

// The start-up settings on a 4096 x 4096 map without and with a land plan:
// 0 none, 1 rotate180, 2 mirror-xy, 3 rotate90, 4 a margin of 3, 5 a mask
// (a light disc on a 256 x 256 picture), 6 all of rotate90, margin and mask.
void landplan(benchmark::State& state) {
  kv::genstate g;
  kv::setdefaults(g);
  g.mapwidth = g.mapheight = 4096;
  const int64_t which = state.range(0);
  const kv::symmetry syms[] = {kv::symmetry::none, kv::symmetry::rotate180, kv::symmetry::mirrorxy,
                               kv::symmetry::rotate90};
  if (which <= 3) g.plan.sym = syms[which];
  if (which == 6) g.plan.sym = kv::symmetry::rotate90;
  if (which == 4 || which == 6) g.plan.margin = 3;
  if (which == 5 || which == 6) {
    kv::landmask m{256, 256, std::vector<uint8_t>(256 * 256), "disc"};
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) m.light[size_t(y) * 256 + x] = (x - 128) * (x - 128) + (y - 128) * (y - 128) < 90 * 90;
    g.plan.mask = std::make_shared<const kv::landmask>(std::move(m));
  }
  runbuildmap(state, g);
}
BENCHMARK(landplan)
    ->Name("buildmap/startup_4096_landplan")
    ->DenseRange(0, 6)
    ->Unit(benchmark::kMillisecond);

// The passes split over the cores, on a heavy 4096 x 4096 map built up to
// them outside the timing, on one and two threads.
void splitpass(benchmark::State& state, bool colours) {
  kv::genstate g;
  kv::setdefaults(g);
  loadtemperate(g);
  g.mapwidth = g.mapheight = 4096;
  g.islandcount = g.lakecount = 200;
  g.islandsize = g.lakesize = 200;
  g.objectcount = 1000;
  g.threads = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    kv::preparegrids(g);
    g.randseed = 1;
    kv::buildphases(g, kv::statlevel::coast, nullptr);
    if (colours) {
      kv::tilepass(g);
      kv::placeobstacles(g);
    }
    state.ResumeTiming();
    if (colours)
      kv::colourpass(g);
    else
      kv::tilepass(g);
    benchmark::ClobberMemory();
  }
}
void tilepass(benchmark::State& state) { splitpass(state, false); }
void colourpass(benchmark::State& state) { splitpass(state, true); }
BENCHMARK(tilepass)->Name("pass/tiles_4096_heavy_threads")->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(colourpass)->Name("pass/colours_4096_heavy_threads")->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// The cost of one seed of a search by phase, at 112 x 112 with the start-up
// settings: each case runs the phases up to the one it names, so a phase costs
// the difference to the case before it.
enum searchphase { prepare, islands, lakes, landrules, landcount, islandgroups, lakegroups };
void searchphases(benchmark::State& state) {
  kv::genstate g;
  kv::setdefaults(g);
  loadtemperate(g);
  const auto upto = static_cast<searchphase>(state.range(0));
  uint32_t seed = 0;
  kv::mapstats s;
  for (auto _ : state) {
    g.randseed = seed++;
    kv::preparegrids(g);
    kv::gridbox box = kv::gridbox::whole(g);
    if (upto >= islands) kv::islandphase(g, box);
    if (upto >= lakes) kv::lakephase(g, box);
    if (upto >= landrules) kv::applylandrules(g);
    if (upto >= landcount) kv::measurelandstep(s, kv::landstep::count, g.classmap, g.mapwidth, g.mapheight);
    if (upto >= islandgroups) kv::measurelandstep(s, kv::landstep::islands, g.classmap, g.mapwidth, g.mapheight);
    if (upto >= lakegroups) kv::measurelandstep(s, kv::landstep::lakes, g.classmap, g.mapwidth, g.mapheight);
    benchmark::DoNotOptimize(g.classmap.data());
    benchmark::DoNotOptimize(s);
    benchmark::ClobberMemory();
  }
  state.counters["seeds_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(searchphases)
    ->Name("search/phases_112x112_upto")
    ->ArgName("phase")
    ->DenseRange(prepare, lakegroups)
    ->Unit(benchmark::kMicrosecond);

// Seed search at the start-up settings, at a map size, on one and two jobs,
// with conditions of three kinds: 0, the README's land conditions; 1, those
// and conditions on the whole map, which only the seeds meeting the land
// conditions are built in full for; 2, a condition every seed is built in
// full for. Reports seeds a second.
void seedsearch(benchmark::State& state) {
  kv::genstate g;
  kv::setdefaults(g);
  loadtemperate(g);
  g.mapwidth = g.mapheight = static_cast<int32_t>(state.range(1));
  kv::searchsettings s;
  static const char* const where[] = {"land>=30 islands>=8 largest<=40 lakes>=2",
                                      "land>=30 islands>=8 largest<=40 lakes>=2 passable>=45 obstacles>=30",
                                      "passable>=0"};
  s.where = kv::parseconditions(where[state.range(2)]);
  s.jobs = static_cast<int>(state.range(0));
  const std::atomic<bool> nostop{false};
  // The passability table is read from the maps folder as the program reads it.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(KV_SOURCE_DIR "/data");
  // About a second of work a round, whatever the size.
  const int64_t round = std::max<int64_t>(8, 4000 * 112 * 112 / (int64_t{g.mapwidth} * g.mapheight));
  int64_t first = 0, seeds = 0;
  for (auto _ : state) {
    s.seeds.first = first;
    s.seeds.count = round;
    first += round;
    const kv::searchresult r = kv::runsearch(g, s, nullptr, nostop);
    seeds += r.searched;
    benchmark::DoNotOptimize(r.hits.data());
  }
  std::filesystem::current_path(previous);
  state.counters["seeds_per_s"] = benchmark::Counter(static_cast<double>(seeds), benchmark::Counter::kIsRate);
}
BENCHMARK(seedsearch)
    ->Name("search")
    ->ArgNames({"jobs", "size", "conditions"})
    ->ArgsProduct({{1, 2}, {112, 256, 1024}, {0, 1, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
