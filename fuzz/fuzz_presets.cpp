// The preset reader over up to four fuzzed preset files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzzsupport.h"
#include "output/presets.h"
#include "platform/errors.h"

// Splits the input into preset files, loads them over default settings and applies one chosen by
// input size; a kverror is an accepted outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvfuzz::freshfolder();
  const std::vector<std::string> p = kvfuzz::pieces(data, size, 4);
  for (size_t k = 0; k < p.size(); ++k) {
    const std::string file = "maps/randomizer/p" + std::to_string(k) + ".sav";
    // Piece 0 is written even when empty, so one file always exists.
    if (!p[k].empty() || k == 0) kvfuzz::put(file, p[k]);
    else kvfuzz::drop(file);
  }
  kv::genstate g;
  kv::setdefaults(g);
  std::vector<kv::text> names;
  try {
    kv::loadpresets(g, names);
    // Ranges from -1 to 5, beyond file numbers 0 to 3: size 7 gives -1, size 6 gives 5.
    g.presetindex = static_cast<int32_t>(size % 7) - 1;
    kv::applypreset(g);
  } catch (const kv::kverror&) {
  }
  return 0;
}
