// Work over the rows of a map split into parts that run side by side. The
// passes that use it give every part the random source at the draw it would
// have reached there, so a map is the same for any number of parts.
#pragma once

#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

#include "generation/genstate.h"

namespace kv {

// The rows of one part: [first, last).
struct rowpart {
  int32_t first = 0, last = 0;
};

// Maps smaller than this run as one part: starting a thread costs more than
// it saves.
constexpr int64_t partedcells = int64_t{1} << 20;

// The rows of g split into as many parts as g.threads allows, in order.
inline std::vector<rowpart> rowparts(const genstate& g) {
  int64_t n = g.threads < 1 ? 1 : g.threads;
  if (int64_t{g.mapwidth} * g.mapheight < partedcells) n = 1;
  if (n > g.mapheight) n = g.mapheight;
  std::vector<rowpart> parts;
  for (int64_t p = 0; p < n; ++p)
    parts.push_back({static_cast<int32_t>(g.mapheight * p / n),
                     static_cast<int32_t>(g.mapheight * (p + 1) / n)});
  return parts;
}

// Runs work(p) for every part p, the first on the calling thread and each
// other on a thread of its own; returns when all have ended. The first
// exception a part throws reaches the caller.
template <typename Work>
void eachpart(size_t parts, Work work) {
  std::vector<std::exception_ptr> failed(parts);
  auto guarded = [&](size_t p) {
    try {
      work(p);
    } catch (...) {
      failed[p] = std::current_exception();
    }
  };
  std::vector<std::thread> others;
  for (size_t p = 1; p < parts; ++p) others.emplace_back(guarded, p);
  if (parts > 0) guarded(0);
  for (std::thread& t : others) t.join();
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
}

}  // namespace kv
