/*
 * Reads the steady clock and keeps its tick count modulo 2^32.
 */
#include "platform/clock.h"

#include <chrono>

namespace kv {
uint32_t clockcounter() {
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return static_cast<uint32_t>(static_cast<uint64_t>(ticks));
}
}  // namespace kv
