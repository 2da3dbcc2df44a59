/*
 * Shows on standard error how far a long run has come. progressbar counts items and either redraws
 * a bar in place or prints plain lines at intervals; stagebar shows the stage and a percentage of
 * the whole run. Both remember whether something is drawn and when, so that updates are spaced out
 * and clear, which the destructors also call, erases only what is there. Drawing in place needs a
 * terminal; plain lines do not.
 */
#include "progressbar.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>

#include "platform/errors.h"

namespace kv {

progressstyle parseprogress(const std::string& s) {
  if (s == "bar") return {progressstyle::bar, 60};
  if (s == "none") return {progressstyle::none, 60};
  if (s == "lines") return {progressstyle::lines, 60};
  int seconds = 0;
  const char* first = s.data() + 6;
  const char* last = s.data() + s.size();
  if (s.starts_with("lines:")) {
    const auto [end, ec] = std::from_chars(first, last, seconds);
    // lines:90 gives 90 seconds; lines:90s leaves end short of last and falls through to the
    // refusal, as do lines:0 and lines:86401.
    if (ec == std::errc() && end == last && first != last && seconds >= 1 && seconds <= 86400)
      return {progressstyle::lines, seconds};
  }
  throw refusal("--progress " + s + " is not a progress: expected bar, none, lines or lines:SECONDS (1 to 86400).");
}

// terminal_ can be true only for the bar style. last_ starts at start_, so the first plain line
// waits a full interval unless the run ends sooner.
progressbar::progressbar(std::string what, progressstyle style, std::string items)
    : what_(std::move(what)),
      style_(style),
      items_(std::move(items)),
      terminal_(style.how == progressstyle::bar && isatty(STDERR_FILENO) != 0),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

progressbar::~progressbar() { clear(); }

void progressbar::clear() {
  if (drawn_) std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  drawn_ = false;
}

void progressbar::show(int64_t done, int64_t total) {
  const auto now = std::chrono::steady_clock::now();
  if (style_.how == progressstyle::lines && total > 0 &&
      (done == total || now - last_ >= std::chrono::seconds(style_.seconds))) {
    last_ = now;
    const long long elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - start_).count();
    std::fprintf(stderr, "kvrand: %s: %lld of %lld %s (%.1f %%), %lld s\n", what_.c_str(),
                 static_cast<long long>(done), static_cast<long long>(total), items_.c_str(),
                 100.0 * static_cast<double>(done) / static_cast<double>(total), elapsed);
    std::fflush(stderr);
    return;
  }
  if (!terminal_ || total <= 0) return;
  if (drawn_ && done < total && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  drawn_ = true;
  constexpr int width = 30;
  // Rounds down: 7 of 20 gives 30 * 7 / 20 = 10 marks, and the resize pads the rest with 20 dots.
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
  // The share is cut to a whole number, so 0.999 shows as 99%. Within a stage an unchanged
  // percentage is not redrawn, however much time has passed.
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
