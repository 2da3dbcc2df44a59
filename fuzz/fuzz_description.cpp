// The description file reader over any bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/parsefile.h"
#include "fuzzsupport.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvfuzz::freshfolder();
  kvfuzz::put("maps/randomizer/t.nfo", std::string(reinterpret_cast<const char*>(data), size));
  std::vector<kv::parserectyp> list;
  try {
    kv::parsefile("maps\\randomizer\\t.nfo", list);
  } catch (const kv::kverror&) {
  }
  // Every line's entry by itself, as the reader sees it.
  std::string line(reinterpret_cast<const char*>(data), size < 4096 ? size : 4096);
  kv::parseline(line);
  return 0;
}
