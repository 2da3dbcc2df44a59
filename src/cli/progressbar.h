// A progress bar on standard error while it is a terminal; nothing otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kv {

class progressbar {
 public:
  explicit progressbar(std::string what);
  ~progressbar();  // clears the bar
  progressbar(const progressbar&) = delete;
  progressbar& operator=(const progressbar&) = delete;

  // Shows done of total; redrawn at most ten times a second and at the end.
  void show(int64_t done, int64_t total);

 private:
  std::string what_;
  bool terminal_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace kv
