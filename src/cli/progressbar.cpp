#include "progressbar.h"

#include <unistd.h>

#include <cstdio>

namespace kv {

progressbar::progressbar(std::string what) : what_(std::move(what)), terminal_(isatty(STDERR_FILENO) != 0) {}

progressbar::~progressbar() { clear(); }

void progressbar::clear() {
  if (drawn_) std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  drawn_ = false;
}

void progressbar::show(int64_t done, int64_t total) {
  if (!terminal_ || total <= 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && done < total && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  drawn_ = true;
  constexpr int width = 30;
  const int filled = static_cast<int>(width * done / total);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(width, '.');
  std::fprintf(stderr, "\r%s [%s] %lld/%lld", what_.c_str(), bar.c_str(),
               static_cast<long long>(done), static_cast<long long>(total));
  std::fflush(stderr);
}

stagebar::stagebar() : terminal_(isatty(STDERR_FILENO) != 0) {}

stagebar::~stagebar() { clear(); }

void stagebar::clear() {
  if (drawn_) std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  drawn_ = false;
  shown_ = -1;
}

void stagebar::report(stage s, double done) {
  if (!terminal_) return;
  const int percent = static_cast<int>(overall(s, done) * 100.0);
  const auto now = std::chrono::steady_clock::now();
  // A new stage shows at once; within a stage, redrawn at most ten times a second.
  if (drawn_ && s == stage_ && (percent == shown_ || now - last_ < std::chrono::milliseconds(100))) return;
  last_ = now;
  shown_ = percent;
  stage_ = s;
  drawn_ = true;
  std::fprintf(stderr, "\r\033[K%s… %d%%", stagename(s), percent);
  std::fflush(stderr);
}

}  // namespace kv
