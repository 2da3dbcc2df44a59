// Progress and cancellation of long work (a large map's generation, a save, a
// picture). The work calls step() at coarse points: between phases, per shape,
// per band of rows, per chunk of a file. Without a sink (the default) a step
// is one pointer test and nothing else changes. With one, the sink hears the
// stage and how much of it is done, and a cancel request makes the next step
// throw `cancelled`, which the front ends catch: the work stops there, before
// anything it would replace has been replaced.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>

namespace kv {

// The stages of long work, in the order a generation and a save run them.
enum class stage : uint8_t {
  islands,
  lakes,
  landrules,
  shore,
  tiles,
  obstacles,
  colours,
  preview,  // the preview bitmap after a generation
  save,     // the files of a save
  picture,  // a drawn picture of the whole map
  reading,  // a map read in from another program's format
};
constexpr int stagecount = 11;

// The Russian name of a stage, in UTF-8, for the progress shown to the user.
inline const char* stagename(stage s) {
  constexpr const char* names[stagecount] = {
      "Острова", "Озёра", "Береговые правила", "Берег", "Плитки",
      "Объекты", "Цвета миникарты", "Миникарта", "Сохранение", "Рисунок", "Чтение",
  };
  return names[static_cast<int>(s)];
}

// The share of a whole run that ends with stage s, and the share it starts at:
// a generation runs islands to preview, a save, a picture and a reading are
// one stage each. Measured on a 4096 x 4096 map with many shapes; only the bar's even
// pace depends on them.
inline double stagestart(stage s) {
  constexpr double starts[stagecount + 1] = {0.0, 0.20, 0.30, 0.45, 0.55, 0.75, 0.80, 0.90, 0.0, 0.0, 0.0, 1.0};
  return starts[static_cast<int>(s)];
}
inline double stageend(stage s) {
  if (s >= stage::preview) return 1.0;
  return stagestart(static_cast<stage>(static_cast<int>(s) + 1));
}

// The share of the whole run done at fraction done (0 to 1) of stage s.
inline double overall(stage s, double done) {
  if (done < 0) done = 0;
  if (done > 1) done = 1;
  return stagestart(s) + (stageend(s) - stagestart(s)) * done;
}

// A cancelled run. Not an error: nothing is shown, the previous map and the
// files on disk stay as they were.
class cancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "Отменено"; }
};

// Where progress goes. report() is called on the working thread; cancel() may
// be called from any thread.
class progress {
 public:
  virtual ~progress() = default;

  void cancel() { cancel_.store(true, std::memory_order_relaxed); }
  bool cancelrequested() const { return cancel_.load(std::memory_order_relaxed); }

  // Throws cancelled once cancel() was called; tells the sink otherwise.
  void at(stage s, double done) {
    if (cancelrequested()) throw cancelled();
    report(s, done);
  }

 protected:
  virtual void report(stage s, double done) = 0;
  // For a sink that serves one run after another.
  void clearcancel() { cancel_.store(false, std::memory_order_relaxed); }

 private:
  std::atomic<bool> cancel_{false};
};

// One progress point: done of total of stage s. Nothing without a sink.
inline void step(progress* p, stage s, int64_t done, int64_t total) {
  if (p) p->at(s, total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0);
}

// A cancel point inside work split over threads: only the request is read
// and the sink hears nothing, so any thread may pass one.
inline void checkcancel(const progress* p) {
  if (p && p->cancelrequested()) throw cancelled();
}

}  // namespace kv
