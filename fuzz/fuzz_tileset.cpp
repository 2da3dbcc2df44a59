// The Tiled tileset readers, XML (.tsx) and JSON (.tsj), over fuzzed bytes:
// the tileset of a map, and a whole tileset made into a map type (on a small
// picture of its own).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "authoring/tsxtype.h"
#include "output/tiledread.h"
#include "output/tsxread.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool json = size > 0 && data[0] == '{';
  try {
    json ? kv::parsetsj(bytes, "m.tsj") : kv::parsetsx(bytes, "m.tsx");
  } catch (const kv::kverror&) {
  }
  try {
    const kv::tsxdefinition d = json ? kv::parsetsjdefinition(bytes, "m.tsj") : kv::parsetsxdefinition(bytes, "m.tsx");
    kv::rgbaimage picture{96, 80, {}};
    for (int i = 0; i < picture.width * picture.height; ++i)
      picture.rgba.insert(picture.rgba.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i / 96), 90,
                                               static_cast<uint8_t>(i % 7 ? 255 : 0)});
    kv::plantsxtype(d, picture, {"m.tsx", "Land", "Water", "T", "t", "passable", true});
  } catch (const kv::kverror&) {
  }
  return 0;
}
