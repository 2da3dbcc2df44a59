#include "output/pieces.h"

#include "output/bitmap.h"
#include "platform/bytes.h"
#include "platform/files.h"

namespace kv {

// Grids are written a row at a time, as they are stored: never a second copy
// of the whole grid.
void writeminibmp(const genmap& m, const text& path) {
  const auto width = static_cast<uint32_t>(m.width), height = static_cast<uint32_t>(m.height);
  outfile out(path);
  out.write(bmpheaders(width, height, m.type.palette));
  // Bitmaps store the bottom row first; rows are padded to whole words.
  const std::vector<uint8_t> padding(static_cast<size_t>(bmprowbytes(width) - width), 0);
  for (size_t y = height; y-- > 0;) {
    out.write(m.classmap.data() + y * width, width);
    out.write(padding);
  }
  out.close();
}

void writemapdat(const genmap& m, const text& path) {
  outfile out(path);
  std::vector<uint8_t> chunk(size_t{1} << 16);
  size_t used = 0;
  for (uint16_t tile : m.tilemap) {
    setu16(chunk.data() + used, tile);
    used += 2;
    if (used == chunk.size()) {
      out.write(chunk.data(), used);
      used = 0;
    }
  }
  out.write(chunk.data(), used);
  out.close();
}

void writeminidat(const genmap& m, const text& path) {
  writewholefile(path, m.classmap.data(), m.cells());
}

void writemapcfg(const genmap& m, packing pack, const text& mapname, const text& path) {
  std::vector<text> lines = {w1251("Размерx=") + numtext(m.width),
                             w1251("Размерy=") + numtext(m.height)};
  const text map = w1251("Карта="), blocks = w1251("Блоки="),
             pass = w1251("Проходимость="), mini = w1251("Миникарта=");
  switch (pack) {
    case packing::full:  // the tile sheet and passability table travel inside the container
      lines.insert(lines.end(), {map + "map.dat", blocks + "blocks.bmp", pass + "pass.dat",
                                 mini + "minimap.bmp"});
      break;
    case packing::open:  // loose files beside the description, named after the map
      lines.insert(lines.end(),
                   {map + mapname + ".dat", blocks + m.type.blocksfile, pass + m.type.passfile,
                    mini + mapname + "-minimap.bmp"});
      break;
    case packing::compact:
      lines.insert(lines.end(), {map + "map.dat", blocks + m.type.blocksfile,
                                 pass + m.type.passfile, mini + "minimap.bmp"});
      break;
  }
  writetextfile(path, lines);
}

}  // namespace kv
