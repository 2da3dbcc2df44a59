// The Tiled map readers (XML and JSON) over a fuzzed map and the external
// tileset it may name: the first byte chooses the reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzsupport.h"
#include "output/tiledread.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool json = data[0] & 1;
  const std::vector<std::string> p = kvfuzz::pieces(data + 1, size - 1, 2);
  const std::string& tsx = p.size() > 1 ? p[1] : std::string();
  const kv::sidefiles side = [&tsx](const std::string&) { return std::vector<uint8_t>(tsx.begin(), tsx.end()); };
  try {
    if (json) {
      kv::parsetmj(p[0], "m.tmj", std::nullopt, side);
    } else {
      kv::parsetmx(p[0], "m.tmx", std::string("tiles"), side);
    }
  } catch (const kv::kverror&) {
  }
  return 0;
}
