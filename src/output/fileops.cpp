#include <algorithm>

#include "output/commands.h"
#include "platform/files.h"

namespace kv {

void clearworkdir(const genstate& g) {
  for (const direntry& e : listdir(g.workdir + "\\*.*"))
    if (!e.folder) deletefile(e.host);
}

void copyfile(const text& source, const text& destination, const text& within) {
  infile in(source);
  if (!within.empty()) in.confine(within);
  outfile out(destination);
  // Tile sheets may be large: a chunk at a time, never the whole file in memory.
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<uint64_t>(in.size(), 1u << 20)));
  while (!in.eof()) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), in.size() - in.pos()));
    in.read(chunk.data(), n);
    out.write(chunk.data(), n);
  }
  out.close();
}

text previewpath(const genstate& g) { return g.mapsdir + "randomizer\\tmpminimap.bmp"; }

}  // namespace kv
