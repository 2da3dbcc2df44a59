#include "output/pieces.h"

#include "output/bitmap.h"
#include "platform/bytes.h"
#include "platform/files.h"

namespace kv {

void writeminibmp(const genmap& m, const text& path) {
  const std::vector<uint8_t> file = bmpfile(static_cast<uint32_t>(m.width),
                                            static_cast<uint32_t>(m.height), m.type.palette,
                                            m.classmap.data());
  writewholefile(path, file.data(), file.size());
}

void writemapdat(const genmap& m, const text& path) {
  std::vector<uint8_t> bytes;
  bytes.reserve(2 * m.cells());
  for (uint16_t tile : m.tilemap) putu16(bytes, tile);
  writewholefile(path, bytes.data(), bytes.size());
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
