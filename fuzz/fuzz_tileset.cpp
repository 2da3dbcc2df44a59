// The Tiled tileset reader (.tsx) over fuzzed bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "output/tiledread.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    kv::parsetsx(std::string_view(reinterpret_cast<const char*>(data), size), "m.tsx");
  } catch (const kv::kverror&) {
  }
  return 0;
}
