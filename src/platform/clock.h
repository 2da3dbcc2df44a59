#pragma once
#include <cstdint>

namespace kv {
// The low 32 bits of a high-resolution monotonic counter: the source of fresh seeds.
uint32_t clockcounter();
}  // namespace kv
