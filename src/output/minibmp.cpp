#include <algorithm>

#include "output/bitmap.h"
#include "output/commands.h"
#include "output/pieces.h"
#include "output/staging.h"
#include "platform/files.h"

namespace kv {

void writeminibmp(genstate& g, bool forsave) {
  const mapsdbtyp& type = gridtype(g);
  const text path = forsave ? g.workdir + "\\minimap.bmp" : previewpath(g);
  const size_t width = static_cast<size_t>(g.gridwidth);
  const size_t height = static_cast<size_t>(g.gridheight);

  // Bitmaps store the bottom row first, so row 0 lands at the top of the picture.
  for (size_t y = 0; y < height; ++y)
    for (size_t x = 0; x < width; ++x)
      g.drawmap[(height - 1 - y) * width + x] = g.classmap[y * width + x];

  std::vector<uint8_t> file = bmpheaders(static_cast<uint32_t>(width),
                                         static_cast<uint32_t>(height), type.palette);
  const size_t rowbytes = static_cast<size_t>(bmprowbytes(static_cast<uint32_t>(width)));
  file.resize(bmpdataoffset + rowbytes * height, 0);
  for (size_t y = 0; y < height; ++y)
    std::copy_n(g.drawmap.begin() + static_cast<ptrdiff_t>(y * width), width,
                file.begin() + static_cast<ptrdiff_t>(bmpdataoffset + y * rowbytes));
  if (forsave) {
    writewholefile(path, file.data(), file.size());
    return;
  }
  // The preview appears whole or not at all: a full disk leaves no truncated
  // bitmap, and no older one that would pass for this map's.
  try {
    staging out;
    writewholefile(out.stage(path), file.data(), file.size());
    out.commit();
  } catch (...) {
    deletefile(path);
    throw;
  }
}

}  // namespace kv
