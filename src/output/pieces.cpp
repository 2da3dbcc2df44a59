#include "output/pieces.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "output/bitmap.h"
#include "platform/bytes.h"
#include "platform/files.h"

namespace kv {

// The pieces hold a reference to the map: they are written while it lives.
// Grids go out a row or a chunk at a time, as they are stored: never a second
// copy of a whole grid.

streampiece minibmppiece(const genmap& m, const text& name) {
  const auto width = static_cast<uint32_t>(m.width), height = static_cast<uint32_t>(m.height);
  const uint64_t rowbytes = bmprowbytes(width);
  return {name, bmpdataoffset + rowbytes * height, [&m, width, height, rowbytes](chunkout& out) {
            out.put(bmpheaders(width, height, m.type.palette));
            // Bitmaps store the bottom row first; rows are padded to whole words.
            for (size_t y = height; y-- > 0;) {
              out.put(m.classmap.data() + y * width, width);
              out.zeros(rowbytes - width);
            }
          }};
}

streampiece mapdatpiece(const genmap& m, const text& name) {
  return {name, 2 * uint64_t{m.cells()}, [&m](chunkout& out) {
            const uint16_t* tiles = m.tilemap.data();
            constexpr size_t perchunk = chunkout::capacity / 2;
            for (size_t done = 0, cells = m.cells(); done < cells;) {
              const size_t n = std::min(perchunk, cells - done);
              uint8_t* at = out.room(2 * n);
              if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(at, tiles + done, 2 * n);
              } else {
                for (size_t i = 0; i < n; ++i) setu16(at + 2 * i, tiles[done + i]);
              }
              done += n;
            }
          }};
}

streampiece minidatpiece(const genmap& m, const text& name) {
  return {name, uint64_t{m.cells()}, [&m](chunkout& out) { out.put(m.classmap.data(), m.cells()); }};
}

streampiece textpiece(const text& name, const std::vector<text>& lines) {
  auto all = std::make_shared<const text>(textfilebytes(lines));
  return {name, all->size(), [all](chunkout& out) { out.put(all->data(), all->size()); }};
}

streampiece mapcfgpiece(const genmap& m, packing pack, const text& mapname, const text& name) {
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
  return textpiece(name, lines);
}

void writeminibmp(const genmap& m, const text& path) { writepiece(minibmppiece(m), path); }

void writemapdat(const genmap& m, const text& path) { writepiece(mapdatpiece(m), path); }

void writeminidat(const genmap& m, const text& path) { writepiece(minidatpiece(m), path); }

void writemapcfg(const genmap& m, packing pack, const text& mapname, const text& path) {
  writepiece(mapcfgpiece(m, pack, mapname), path);
}

}  // namespace kv
