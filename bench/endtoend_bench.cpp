// What a user pays for one map, in-process: start-up (the catalogue read from
// disk), fresh grids every time (a new process never reuses memory), the
// build, the preview bitmap, and each way of saving. The whole process,
// program start included, is timed with hyperfine by bench/endtoend.sh.
//
//   cmake -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF -DKV_UI=OFF
//   cmake --build build-rel --target bench_endtoend && build-rel/bin/bench_endtoend

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/mapcommands.h"
#include "app/startup.h"
#include "generation/genstate.h"
#include "generation/progress.h"
#include "output/commands.h"

namespace {

namespace fs = std::filesystem;

// A workspace with the bundled map types, made once in a temporary folder
// that becomes the current directory, as it is for the tool.
void enterworkspace() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "kvbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    const fs::path p = pattern;
    fs::create_directories(p / "temp");
    fs::copy(KV_SOURCE_DIR "/data/maps", p / "maps", fs::copy_options::recursive);
    return p;
  }();
  fs::current_path(folder);
}

class sayyes : public kv::userchoices {
 public:
  bool confirmclassicsize(const kv::text&) override { return true; }
};

struct mapsize {
  int32_t side;
  bool heavy;  // 200 islands and lakes of size 200, 1000 objects
};

void setmap(kv::genstate& g, int32_t side, bool heavy, int32_t threads) {
  g.mapwidth = g.mapheight = side;
  if (heavy) {
    g.islandcount = g.lakecount = 200;
    g.islandsize = g.lakesize = 200;
    g.objectcount = 1000;
  }
  g.threads = threads;
  g.seed = 1;
}

// Start-up, then "Сделать!" on fresh grids: the catalogue, the build and the
// preview bitmap, as `kvrand generate` does them.
void generate(benchmark::State& state) {
  enterworkspace();
  const auto side = static_cast<int32_t>(state.range(0));
  const bool heavy = state.range(1) != 0;
  const auto threads = static_cast<int32_t>(state.range(2));
  for (auto _ : state) {
    kv::genstate g;
    kv::startup(g);
    setmap(g, side, heavy, threads);
    kv::makemap(g);
    benchmark::DoNotOptimize(g.map->classmap.data());
  }
  state.counters["ns_per_cell"] = benchmark::Counter(
      static_cast<double>(side) * side, benchmark::Counter::kIsIterationInvariantRate |
                                            benchmark::Counter::kInvert);
}
BENCHMARK(generate)
    ->Name("endtoend/generate")
    ->ArgNames({"side", "heavy", "threads"})
    ->Args({112, 0, 1})
    ->Args({4096, 0, 1})
    ->Args({4096, 0, 2})
    ->Args({4096, 1, 1})
    ->Args({4096, 1, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// How the progress of "Сделать!" moves on a large heavy map: the time from
// the start to the first report, the longest time between two reports, and
// how long a cancel takes to stop the work when asked for at a few moments.
// Each is what a user sees as a bar that does not move.
class stopwatch : public kv::progress {
 public:
  using clock = std::chrono::steady_clock;
  clock::time_point start = clock::now(), last = start;
  double first = -1, gap = 0;
  int gapstage = -1;  // the stage whose report ended the longest gap
  double gapdone = 0;

 protected:
  void report(kv::stage s, double done) override {
    const clock::time_point now = clock::now();
    const double since = std::chrono::duration<double>(now - last).count();
    if (first < 0) first = std::chrono::duration<double>(now - start).count();
    if (since > gap) {
      gap = since;
      gapstage = static_cast<int>(s);
      gapdone = done;
    }
    last = now;
  }
};

void progress(benchmark::State& state) {
  enterworkspace();
  const auto side = static_cast<int32_t>(state.range(0));
  double first = 0, gap = 0, cancel = 0;
  int gapstage = -1;
  double gapdone = 0;
  for (auto _ : state) {
    {
      kv::genstate g;
      kv::startup(g);
      setmap(g, side, true, 2);
      stopwatch watch;
      g.report = &watch;
      kv::makemap(g);
      first = std::max(first, watch.first);
      if (watch.gap > gap) {
        gap = watch.gap;
        gapstage = watch.gapstage;
        gapdone = watch.gapdone;
      }
    }
    // A cancel at several moments of the run: the time until the work stops.
    for (const double at : {0.2, 1.0, 3.0, 6.0, 10.0}) {
      kv::genstate g;
      kv::startup(g);
      setmap(g, side, true, 2);
      stopwatch watch;
      g.report = &watch;
      std::chrono::steady_clock::time_point asked;
      std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::duration<double>(at));
        asked = std::chrono::steady_clock::now();
        watch.cancel();
      });
      bool stopped = false;
      try {
        kv::makemap(g);
      } catch (const kv::cancelled&) {
        stopped = true;
      }
      const auto ended = std::chrono::steady_clock::now();
      canceller.join();
      if (stopped) cancel = std::max(cancel, std::chrono::duration<double>(ended - asked).count());
    }
  }
  state.counters["first_report_s"] = first;
  state.counters["longest_gap_s"] = gap;
  state.counters["cancel_s"] = cancel;
  state.counters["gap_ends_at_stage"] = gapstage;  // kv::stage, 0 islands ... 7 preview
  state.counters["gap_ends_at_share"] = gapdone;
}
BENCHMARK(progress)
    ->Name("endtoend/progress_heavy")
    ->ArgNames({"side"})
    ->Arg(16384)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The catalogue alone: both bundled map types read and checked.
void catalogue(benchmark::State& state) {
  enterworkspace();
  for (auto _ : state) {
    kv::genstate g;
    kv::startup(g);
    benchmark::DoNotOptimize(g.maptypes.data());
  }
}
BENCHMARK(catalogue)->Name("endtoend/startup_catalogue")->Unit(benchmark::kMicrosecond);

// "Сохранить" of a 4096 x 4096 map made at the start-up settings, in each
// format and packing: the save alone is timed.
void save(benchmark::State& state) {
  enterworkspace();
  kv::genstate g;
  kv::startup(g);
  setmap(g, 4096, false, 2);
  g.mapname = "bench";
  const auto mode = state.range(0);
  g.outformat = mode == 3 ? kv::mapformat::classic : kv::mapformat::native;
  if (mode < 3) g.packmode = static_cast<kv::packing>(mode);
  sayyes yes;
  for (auto _ : state) {
    state.PauseTiming();
    kv::makemap(g);
    state.ResumeTiming();
    const std::vector<kv::text> saved = kv::savecommand(g, yes);
    if (saved.empty()) throw std::runtime_error("nothing saved");
  }
}
BENCHMARK(save)
    ->Name("endtoend/save_4096")
    ->ArgName("compact0_full1_open2_classic3")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
