// Frame times of the map view on a 4096 x 4096 map (the bundled temperate
// type, 200 islands and 200 lakes of size 200, 1000 objects) in a 1280 x 800
// view: a pan step and a zoom step each followed by a full repaint, at the
// zoom levels from far out to 1:1, on Qt's offscreen platform.
//
//   cmake --build build --target bench_view
//   QT_QPA_PLATFORM=offscreen build/bin/bench_view
//   build/bin/bench_view --frames frames.txt   (checksums of frames, see writeframes)
//
// A frame within 16 ms keeps up with a 60 Hz display.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "catalogue/maptypes.h"
#include "generation/genstate.h"
#include "output/commands.h"
#include "output/tilesheet.h"
#include "platform/files.h"
#include "ui/formrnd.h"
#include "ui/mapview.h"

namespace {

struct fixture {
  kv::genstate g;
  std::shared_ptr<const kv::tilesheet> sheet;
  std::vector<uint8_t> pass;
  std::unique_ptr<kv::mapcanvas> canvas;

  fixture() {
    kv::setdefaults(g);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(KV_SOURCE_DIR "/data");
    kv::loadmaptypes(g.mapsdir, g.maptypes);
    const auto found = std::find_if(g.maptypes.begin(), g.maptypes.end(), [](const kv::mapsdbtyp& t) {
      return t.listname == kv::w1251("Умеренный");
    });
    if (found == g.maptypes.end()) throw std::runtime_error("the bundled temperate type is missing");
    g.maptype = static_cast<uint8_t>(found - g.maptypes.begin());
    sheet = std::make_shared<const kv::tilesheet>(kv::readtilesheet(g.mapsdir + found->blocksfile));
    pass = kv::readwholefile(g.mapsdir + found->passfile);
    std::filesystem::current_path(previous);
    g.mapwidth = g.mapheight = 4096;
    g.islandcount = g.lakecount = 200;
    g.islandsize = g.lakesize = 200;
    g.objectcount = 1000;
    g.randseed = 1;
    kv::buildgenmap(g);
    canvas = std::make_unique<kv::mapcanvas>();
    canvas->resize(1280, 800);
    canvas->show();
    // A window paints only once the platform shows it.
    for (int i = 0; i < 1000 && !(canvas->windowHandle() && canvas->windowHandle()->isExposed()); ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (!canvas->windowHandle() || !canvas->windowHandle()->isExposed())
      throw std::runtime_error("the view was never shown");
    canvas->setmap(&*g.map, sheet, pass);
  }
};

// Made when first used; ended before the application is, as every widget must be.
std::unique_ptr<fixture>& fixtureslot() {
  static std::unique_ptr<fixture> f;
  return f;
}

fixture& shared() {
  std::unique_ptr<fixture>& f = fixtureslot();
  if (!f) f = std::make_unique<fixture>();
  return *f;
}

int levelof(int num, int den) {
  const auto& l = kv::mapcanvas::levels();
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i].num == num && l[i].den == den) return static_cast<int>(i);
  throw std::runtime_error("no such zoom level");
}

kv::viewoverlays overlaysof(bool classes, bool pass, bool grid) {
  kv::viewoverlays o;
  o.shown[kv::overlayof("classes")] = classes;
  o.shown[kv::overlayof("pass")] = pass;
  o.shown[kv::overlayof("grid")] = grid;
  return o;
}

// Pan: a drag step of 7 x 5 pixels, then the frame drawn; back and forth so
// that the view stays over the map's middle.
void pan(benchmark::State& state, int num, int den, bool overlays, bool grid = false) {
  fixture& f = shared();
  f.canvas->setoverlays(overlaysof(overlays, overlays, overlays || grid));
  f.canvas->setzoom(levelof(num, den));
  f.canvas->showcell(1800, 1800);
  f.canvas->repaint();  // tiles of this level decoded before timing
  int64_t n = 0;
  for (auto _ : state) {
    const int sign = (n++ / 20) % 2 ? -1 : 1;
    f.canvas->panby(7 * sign, 5 * sign);
    f.canvas->repaint();
  }
  f.canvas->setoverlays({});
}

// Zoom: one wheel step in or out about the middle, then the frame drawn.
void zoom(benchmark::State& state) {
  fixture& f = shared();
  f.canvas->setzoom(levelof(1, 4));
  f.canvas->showcell(1800, 1800);
  int64_t n = 0;
  const int top = levelof(64, 1), bottom = levelof(1, 4);
  int direction = 1;
  for (auto _ : state) {
    if (f.canvas->zoom() >= top) direction = -1;
    if (f.canvas->zoom() <= bottom) direction = 1;
    f.canvas->setzoom(f.canvas->zoom() + direction);
    f.canvas->repaint();
    ++n;
  }
}

// The first frame at a level: every tile in sight decoded and scaled anew.
void firstframe(benchmark::State& state, int num, int den) {
  fixture& f = shared();
  for (auto _ : state) {
    state.PauseTiming();
    f.canvas->setmap(&*f.g.map, f.sheet, f.pass);  // empties the tile caches
    f.canvas->setzoom(levelof(num, den));
    f.canvas->showcell(1800, 1800);
    state.ResumeTiming();
    f.canvas->repaint();
  }
}

// With --frames FILE, instead of timing: a checksum of the frame at every
// zoom level, set of overlays and three places (the map's corners and middle),
// with and without the passability table, a line each. Two builds that draw
// alike write the same file.
void writeframes(const char* file) {
  fixture& f = shared();
  std::ofstream out(file);
  for (const bool table : {true, false}) {
    f.canvas->setmap(&*f.g.map, f.sheet, table ? f.pass : std::vector<uint8_t>());
    for (int z = 0; z < static_cast<int>(kv::mapcanvas::levels().size()); ++z) {
      for (int set = 0; set < 8; ++set) {
        for (const int cell : {0, 1800, 4095}) {
          f.canvas->setoverlays(overlaysof(set & 1, set & 2, set & 4));
          f.canvas->setzoom(z);
          f.canvas->showcell(cell, cell);
          const QImage frame = f.canvas->picture();
          uint64_t sum = 14695981039346656037u;  // FNV-1a over the pixels
          for (int y = 0; y < frame.height(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(frame.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x) sum = (sum ^ (row[x] & 0xFFFFFFu)) * 1099511628211u;
          }
          out << table << ' ' << z << ' ' << set << ' ' << cell << ' ' << std::hex << sum << std::dec << '\n';
        }
      }
    }
  }
}

}  // namespace

BENCHMARK_CAPTURE(pan, far_1_per_64_cells, 1, 64, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pan, far_1_per_16_cells, 1, 16, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pan, whole_1_per_4_cells, 1, 4, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pan, cells_1px, 1, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pan, cells_4px, 4, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pan, cells_16px, 16, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pan, cells_64px_1to1, 64, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pan, cells_1px_overlays, 1, 1, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pan, cells_16px_overlays, 16, 1, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pan, cells_16px_grid, 16, 1, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK(zoom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstframe, far_1_per_16_cells, 1, 16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstframe, cells_16px, 16, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstframe, cells_64px_1to1, 64, 1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  kv::setupapplication();
  if (argc == 3 && std::string_view(argv[1]) == "--frames") {
    writeframes(argv[2]);
    fixtureslot().reset();
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fixtureslot().reset();
  return 0;
}
