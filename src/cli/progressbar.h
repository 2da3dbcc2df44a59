// A progress bar on standard error while it is a terminal; nothing otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "generation/progress.h"

namespace kv {

// How a pack or a search shows its progress.
struct progressstyle {
  enum kind { bar, none, lines } how = bar;
  int seconds = 60;  // between lines
};

// "bar", "none", "lines" or "lines:SECONDS" (1 to 86400); throws refusal for
// anything else, naming the values.
progressstyle parseprogress(const std::string& s);

class progressbar {
 public:
  // what: "batch" or "search"; items: what is counted ("maps", "seeds").
  explicit progressbar(std::string what, progressstyle style = {}, std::string items = {});
  ~progressbar();  // clears the bar
  progressbar(const progressbar&) = delete;
  progressbar& operator=(const progressbar&) = delete;

  // Shows done of total; redrawn at most ten times a second and at the end
  // (as lines: a line once style.seconds have passed since the last, and at
  // the end).
  void show(int64_t done, int64_t total);
  // Erases the bar, before a line goes to standard output; the next show
  // draws it again.
  void clear();

 private:
  std::string what_;
  progressstyle style_;
  std::string items_;
  bool terminal_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_, last_{};
};

// The progress of one long run (a generation, a save, a picture) on standard
// error while it is a terminal: the stage and the share of the whole run.
// Nothing when standard error is no terminal.
class stagebar : public progress {
 public:
  stagebar();
  ~stagebar() override;  // clears the line
  stagebar(const stagebar&) = delete;
  stagebar& operator=(const stagebar&) = delete;

  bool terminal() const { return terminal_; }
  // Where a run reports: this bar on a terminal, nowhere otherwise.
  progress* reportto() { return terminal_ ? this : nullptr; }
  // Erases the line shown, before results go to standard output.
  void clear();

 protected:
  void report(stage s, double done) override;

 private:
  bool terminal_;
  bool drawn_ = false;
  int shown_ = -1;
  stage stage_ = stage::islands;
  std::chrono::steady_clock::time_point last_{};
};

// Points a run's progress at a stage bar while it lives, when the bar shows
// on a terminal; the run reports nowhere again afterwards.
class showsprogress {
 public:
  showsprogress(progress*& report, stagebar& bar) : report_(report) {
    if (bar.terminal()) report_ = &bar;
  }
  ~showsprogress() { report_ = nullptr; }
  showsprogress(const showsprogress&) = delete;
  showsprogress& operator=(const showsprogress&) = delete;

 private:
  progress*& report_;
};

}  // namespace kv
