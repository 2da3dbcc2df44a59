// The palette, land-rule, shore-rule and obstacle readers over any bytes; the
// first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/typefiles.h"
#include "fuzzsupport.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  kvfuzz::freshfolder();
  kvfuzz::put("maps/randomizer/f", std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  static kv::mapsdbtyp t;
  const kv::text path = "maps\\randomizer\\f";
  try {
    switch (data[0] % 4) {
      case 0: kv::readpalette(t, path, "maps\\"); break;
      case 1: kv::readlandrules(t, path, "maps\\"); break;
      case 2: kv::readshorerules(t, path, "maps\\"); break;
      default: kv::readobstacles(t, path, "maps\\"); break;
    }
  } catch (const kv::kverror&) {
  }
  return 0;
}
