// kvmaptypes OUTDIR: writes every file of the bundled map types into OUTDIR,
// laid out as a maps folder: OUTDIR/randomizer/<stem>.nfo with the palette,
// land-rule, shore-rule and obstacle files beside it, and the tile sheet and
// passability table in OUTDIR/<stem>/. The output depends on nothing but this
// program's source: data/maps holds exactly what it writes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "authoring/coastmodel.h"
#include "authoring/maketype.h"
#include "catalogue/typefiles.h"
#include "generation/genstate.h"
#include "output/tilesheet.h"
#include "paint.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tiles.h"
#include "typedesc.h"

namespace fs = std::filesystem;

namespace kv {

namespace {

// Where each kind of tile stands in a type's sheet.
struct sheetplan {
  int waterfirst = 0, watercount = 0;
  int landfirst = 0, landcount = 0;
  int coastfirst = 0;
  std::vector<int> coastcorners;          // corner pattern of coast tile k
  std::vector<std::vector<int>> obstacletiles;  // tiles of each obstacle, row by row
  int tilecount = 0;                      // whole rows of ten
};

struct tileset {
  sheetplan plan;
  std::vector<picture> tiles;
  std::vector<uint8_t> passable;
};

void addpicturetiles(tileset& s, const picture& p, std::vector<int>& numbers) {
  for (int ty = 0; ty < p.height() / tilesize; ++ty) {
    for (int tx = 0; tx < p.width() / tilesize; ++tx) {
      picture tile(tilesize, tilesize);
      for (int y = 0; y < tilesize; ++y) {
        for (int x = 0; x < tilesize; ++x) tile.at(x, y) = p.at(tx * tilesize + x, ty * tilesize + y);
      }
      numbers.push_back(static_cast<int>(s.tiles.size()));
      s.tiles.push_back(tile);
      s.passable.push_back(0);
    }
  }
}

// The coast model must give two cells that share an edge the same picture
// along it: on the edge line the coast distance may depend on the edge's two
// corners only (as far as it shows), and an edge with two land corners is
// plain ground, one with two water corners plain water, pixel for pixel.
void checkcoastedges(const maptypedesc& t, const tileset& s) {
  const coaststyle& c = t.coast;
  // Only distances between these two show: below is plain ground, above open water.
  const double ground = c.shoreline - c.beach - c.wobble;
  const double shows = c.shoreline + c.shallows + c.wobble;
  const picture& bareland = s.tiles[s.plan.landfirst];
  const picture& barewater = s.tiles[s.plan.waterfirst];
  // For each edge: its two corners and how a point along it is placed.
  struct edgeinfo {
    int a, b;
    bool vertical;
    double at;  // the fixed coordinate
  };
  const edgeinfo edges[4] = {{cornerupleft, cornerupright, false, 0},
                             {cornerdownleft, cornerdownright, false, tilesize},
                             {cornerupleft, cornerdownleft, true, 0},
                             {cornerupright, cornerdownright, true, tilesize}};
  std::map<std::pair<int, int>, std::vector<double>> seen;  // (edge, corners on it) -> profile
  for (size_t k = 0; k < s.plan.coastcorners.size(); ++k) {
    const int corners = s.plan.coastcorners[k];
    const picture& tile = s.tiles[s.plan.coastfirst + static_cast<int>(k)];
    for (int e = 0; e < 4; ++e) {
      const edgeinfo& ed = edges[e];
      const int on = corners & (ed.a | ed.b);
      std::vector<double> profile;
      for (int i = 0; i < 4 * tilesize; ++i) {
        const double along = (i + 0.5) / 4;
        const double u = ed.vertical ? ed.at : along, v = ed.vertical ? along : ed.at;
        profile.push_back(std::clamp(coastdistance(corners, u, v, c.rounding), ground, shows));
      }
      auto [it, fresh] = seen.emplace(std::make_pair(e, on), profile);
      if (!fresh && it->second != profile) {
        throw std::runtime_error(std::string(t.stem) + ": coast tiles disagree along an edge");
      }
      if (on == (ed.a | ed.b) || on == 0) {
        const picture& bare = on ? bareland : barewater;
        for (int i = 0; i < tilesize; ++i) {
          const int x = ed.vertical ? (ed.at == 0 ? 0 : tilesize - 1) : i;
          const int y = ed.vertical ? i : (ed.at == 0 ? 0 : tilesize - 1);
          if (tile.at(x, y).ramp != bare.at(x, y).ramp || tile.at(x, y).level != bare.at(x, y).level) {
            throw std::runtime_error(std::string(t.stem) + ": a coast tile edge differs from the plain tile");
          }
        }
      }
    }
  }
}

tileset drawtiles(const maptypedesc& t) {
  tileset s;
  sheetplan& plan = s.plan;
  plan.waterfirst = static_cast<int>(s.tiles.size());
  for (size_t v = 0; v < t.watervariants.size(); ++v) {
    s.tiles.push_back(drawwater(t, static_cast<int>(v)));
    s.passable.push_back(0);
  }
  plan.watercount = static_cast<int>(t.watervariants.size());
  plan.landfirst = static_cast<int>(s.tiles.size());
  for (size_t v = 0; v < t.landvariants.size(); ++v) {
    s.tiles.push_back(drawland(t, static_cast<int>(v)));
    s.passable.push_back(1);
  }
  plan.landcount = static_cast<int>(t.landvariants.size());
  plan.coastfirst = static_cast<int>(s.tiles.size());
  plan.coastcorners = coastpatterns();
  for (int corners : plan.coastcorners) {
    s.tiles.push_back(drawcoast(t, corners));
    // A coast is passable where a unit standing in its middle stands on land.
    s.passable.push_back(coastcentreisland(t, corners) ? 1 : 0);
  }
  for (size_t i = 0; i < t.obstacles.size(); ++i) {
    plan.obstacletiles.emplace_back();
    addpicturetiles(s, drawobstacle(t, t.obstacles[i], static_cast<int>(i)), plan.obstacletiles.back());
  }
  // Whole rows of ten: the rest of the last row repeats the bare water tile.
  while (s.tiles.size() % sheetcolumns != 0) {
    s.tiles.push_back(s.tiles[plan.waterfirst]);
    s.passable.push_back(0);
  }
  plan.tilecount = static_cast<int>(s.tiles.size());
  checkcoastedges(t, s);
  return s;
}

void writebytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  outfile f(path);
  f.write(bytes);
  f.close();
}

// The tile sheet, quantised to the type's palette: rows of 640 indices from the top.
std::vector<uint8_t> sheetpixels(const tileset& s, const palettelayout& pal) {
  const int rows = static_cast<int>(s.tiles.size()) / sheetcolumns;
  picture sheet(sheetrowbytes, rows * tilesize);
  for (size_t n = 0; n < s.tiles.size(); ++n) {
    const int ox = static_cast<int>(n % sheetcolumns) * tilesize;
    const int oy = static_cast<int>(n / sheetcolumns) * tilesize;
    for (int y = 0; y < tilesize; ++y) {
      for (int x = 0; x < tilesize; ++x) sheet.at(ox + x, oy + y) = s.tiles[n].at(x, y);
    }
  }
  return quantize(sheet, pal);
}

// The plan make-type writes from: the drawn sheet, where each kind of tile
// stands in it, the palette and the obstacles.
typeplan typeplanof(const maptypedesc& t, const tileset& s, const palettelayout& pal) {
  const sheetplan& plan = s.plan;
  if (plan.coastcorners != coastpatterns()) throw std::runtime_error(std::string(t.stem) + ": coast order");
  typeplan p;
  p.stem = t.stem;
  p.name = w1251(t.name);
  p.comments = {w1251(t.about), w1251("Сделано программой kvmaptypes: правьте её описание, а не этот файл.")};
  p.waterfirst = plan.waterfirst;
  p.watercount = plan.watercount;
  p.landfirst = plan.landfirst;
  p.landcount = plan.landcount;
  p.coastfirst = plan.coastfirst;
  for (int i = 0; i < 8; ++i) p.minicolors[static_cast<size_t>(i)] = static_cast<uint8_t>(minimapentry + i);
  for (size_t i = 0; i < 256; ++i) {
    p.palette[3 * i] = static_cast<uint8_t>(pal.colours[i].r);
    p.palette[3 * i + 1] = static_cast<uint8_t>(pal.colours[i].g);
    p.palette[3 * i + 2] = static_cast<uint8_t>(pal.colours[i].b);
  }
  for (size_t i = 0; i < t.obstacles.size(); ++i) {
    obstyp o;
    o.width = t.obstacles[i].width;
    o.height = t.obstacles[i].height;
    for (int tile : plan.obstacletiles[i]) o.tiles.push_back(static_cast<uint16_t>(tile));
    p.obstacles.push_back(std::move(o));
  }
  p.pixels = sheetpixels(s, pal);
  p.passable = s.passable;
  return p;
}

void writetype(const fs::path& outdir, const maptypedesc& t) {
  if (t.ramps.size() != rampcount) throw std::runtime_error(std::string(t.stem) + ": one ramp for each rampid");
  const palettelayout pal = makepalette(t.minimap, t.ramps);
  const tileset s = drawtiles(t);
  for (const typefile& f : plannedfiles(typeplanof(t, s, pal))) {
    const fs::path path = outdir / f.path;
    fs::create_directories(path.parent_path());
    writebytes(path, f.bytes);
  }
}

}  // namespace

}  // namespace kv

int main(int argc, char** argv) {
  // An option is never taken for the folder to write into.
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: kvmaptypes OUTDIR\n"
                 "Writes every file of the bundled map types into OUTDIR, laid out as a maps folder.\n");
    return argc == 2 && std::string(argv[1]) == "--help" ? 0 : 2;
  }
  try {
    const fs::path outdir = argv[1];
    for (const kv::maptypedesc& t : kv::bundledtypes()) kv::writetype(outdir, t);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvmaptypes: %s\n", e.what());
    return 1;
  }
  return 0;
}
