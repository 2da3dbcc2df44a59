// The tile-sheet cutter of the classic format over any bytes as the sheet.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzzsupport.h"
#include "generation/genstate.h"
#include "output/classic.h"
#include "output/commands.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvfuzz::freshfolder();
  kv::genstate g;
  kv::setdefaults(g);
  kv::clearworkdir(g);  // the tiles of the input before
  kvfuzz::put("maps/sheet.bmp", std::string(reinterpret_cast<const char*>(data), size));
  try {
    kv::cuttiles("maps\\sheet.bmp", g.workdir, g.mapsdir);
  } catch (const kv::kverror&) {
  }
  return 0;
}
