// The Tiled map readers (XML and JSON) over a fuzzed map and the external
// tileset it may name (XML, or JSON when the map names a .tsj): the first
// byte chooses the reader (bit 0) and whether the map is inflated from gzip
// first (bit 1), as a .tmx.gz is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzsupport.h"
#include "output/tiledcells.h"
#include "output/tiledread.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool json = data[0] & 1, gzip = data[0] & 2;
  std::vector<std::string> p = kvfuzz::pieces(data + 1, size - 1, 2);
  if (gzip) {
    std::vector<uint8_t> inflated;
    if (!kv::inflategzip(std::vector<uint8_t>(p[0].begin(), p[0].end()), uint64_t{1} << 24, inflated)) return 0;
    p[0].assign(inflated.begin(), inflated.end());
  }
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
