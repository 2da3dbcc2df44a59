#include "output/commands.h"
#include "platform/files.h"

namespace kv {

void clearworkdir(const genstate& g) {
  for (const direntry& e : listdir(g.workdir + "\\*.*"))
    if (!e.folder) deletefile(e.host);
}

void copyfile(const text& source, const text& destination) {
  std::vector<uint8_t> bytes;
  {
    infile in(source);
    bytes = in.readrest();
  }
  outfile out(destination);
  out.write(bytes);
  out.close();
}

text previewpath(const genstate& g) { return g.mapsdir + "randomizer\\tmpminimap.bmp"; }

}  // namespace kv
