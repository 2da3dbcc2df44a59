// Little-endian numbers: every binary number the map files hold is
// little-endian, whatever the host. Appending to byte buffers, patching them
// in place, and reading from bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

inline void putu16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void putu32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void setu16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

inline void setu32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void setu32(std::vector<uint8_t>& out, size_t at, uint32_t v) { setu32(out.data() + at, v); }

inline uint16_t getu16(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}

inline uint32_t getu32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

inline uint32_t getu32(const std::vector<uint8_t>& in, size_t at) { return getu32(in.data() + at); }

}  // namespace kv
