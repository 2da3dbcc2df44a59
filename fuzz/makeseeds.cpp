// Writes the seed corpora of the fuzz targets from the bundled map types:
// makeseeds DATA_MAPS OUTDIR makes OUTDIR/<target>/<seed> files.
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/tiledimport.h"
#include "authoring/tileterrain.h"
#include "catalogue/maptypes.h"
#include "fuzzsupport.h"
#include "generation/genstate.h"
#include "output/commands.h"
#include "output/presets.h"
#include "output/tiledcells.h"
#include "output/tmx.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct answeryes : kv::userchoices {
  bool confirmclassicsize(const kv::text&) override { return true; }
};

// A small map of the bundled temperate type saved in every mode, each as the
// savedmap target takes it: the ending's number, then the main file and the
// open mode's grid and minimap. Small inputs keep the target fast: the world
// file carries two tiles, and the sheet a full container carries is its top
// row of ten tiles cut short after eight pixel rows (its tiles draw grey).
void savedmapseeds(const fs::path& maps, const fs::path& out) {
  const fs::path back = fs::current_path();
  std::string scratch = (fs::temp_directory_path() / "kvseeds-XXXXXX").string();
  if (!mkdtemp(scratch.data())) std::abort();
  fs::current_path(scratch);
  fs::create_directories("maps/temperate");
  fs::create_directories("temp");
  fs::copy(maps / "randomizer", "maps/randomizer");
  const std::string sheet = slurp(maps / "temperate" / "blocks.bmp");
  const size_t rowbytes = 640 * 64;
  std::string top = sheet.substr(0, 1078) + sheet.substr(sheet.size() - rowbytes);
  top[22] = 64, top[23] = 0, top[24] = 0, top[25] = 0;  // height 64
  fs::copy_file(maps / "temperate" / "pass.dat", "maps/temperate/pass.dat");

  kv::genstate g;
  kv::setdefaults(g);
  kv::loadmaptypes(g.mapsdir, g.maptypes);
  for (kv::mapsdbtyp& t : g.maptypes) t.tilecount = 2;
  g.maptype = 0;
  g.mapname = "saved";
  g.mapwidth = 9;  // rows of the minimap padded to 12 bytes
  g.mapheight = 7;
  g.islandcount = 2;
  g.lakecount = 1;
  g.islandsize = 3;
  g.lakesize = 1;
  g.objectcount = 10;
  g.randseed = 5;
  kv::buildgenmap(g);
  answeryes yes;
  const struct {
    const char* seed;
    kv::mapformat format;
    kv::packing packing;
    char ending;  // 0 .kvmap, 1 .wrl, 2 .cfg
    const char* file;
  } modes[] = {{"compact", kv::mapformat::native, kv::packing::compact, 0, "saved.kvmap"},
               {"full", kv::mapformat::native, kv::packing::full, 0, "saved.kvmap"},
               {"open", kv::mapformat::native, kv::packing::open, 2, "saved.cfg"},
               {"classic", kv::mapformat::classic, kv::packing::compact, 1, "saved.wrl"}};
  for (const auto& mode : modes) {
    g.outformat = mode.format;
    g.packmode = mode.packing;
    const bool full = mode.packing == kv::packing::full && mode.format == kv::mapformat::native;
    write("maps/temperate/blocks.bmp", full ? top.substr(0, 1078 + 640 * 8) : top);
    kv::savemap(g, yes);
    std::vector<std::string> parts = {slurp(fs::path("maps") / mode.file)};
    if (mode.packing == kv::packing::open && mode.format == kv::mapformat::native)
      parts.insert(parts.end(), {slurp("maps/saved.dat"), slurp("maps/saved-minimap.bmp")});
    write(out / "savedmap" / mode.seed, std::string(1, mode.ending) + kvfuzz::joinpieces(parts));
  }
  fs::current_path(back);
  fs::remove_all(scratch);
}

std::string gzipped(const std::string& text) {
  std::vector<uint8_t> packed(compressBound(static_cast<uLong>(text.size())) + 64);
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  deflate(&z, Z_FINISH);
  deflateEnd(&z);
  return std::string(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(z.total_out));
}

// The Tiled readers' seeds: a small map as the export writes it (with its
// properties and the tileset with its Wang set), the same layer in base64
// and zlib, and a JSON map as Tiled writes it.
void tiledseeds(const kv::mapsdbtyp& t, const fs::path& out) {
  const int32_t w = 6, h = 4;
  std::vector<uint16_t> tiles(w * h);
  std::vector<uint8_t> colours(w * h);
  for (size_t i = 0; i < tiles.size(); ++i) {
    tiles[i] = static_cast<uint16_t>(i % 20);
    colours[i] = t.minicolors[i % 8];
  }
  kv::tsxterrain terrain;
  terrain.corners = kv::tilecorners(t, t.tilecount);
  terrain.passable.assign(static_cast<size_t>(t.tilecount), 1);
  const std::string tsx = kv::tsxdocument("set", "m-tiles.png", t.tilecount, terrain);
  write(out / "tileset" / "export", tsx);
  const std::string tmx =
      kv::tmxdocument(w, h, tiles, "m.tsx", kv::tiledmapproperties(t, w, h, tiles, colours));
  write(out / "tiledmap" / "csv", std::string(1, '\0') + kvfuzz::joinpieces({tmx, tsx}));
  std::vector<uint8_t> raw;
  for (uint16_t tile : tiles)
    for (uint32_t v = tile + 1u, k = 0; k < 4; ++k, v >>= 8) raw.push_back(static_cast<uint8_t>(v));
  for (const bool zlib : {false, true}) {
    const size_t from = tmx.find("  <data"), to = tmx.find("</data>") + 7;
    const std::string data = std::string("  <data encoding=\"base64\"") + (zlib ? " compression=\"zlib\"" : "") +
                             ">" + kv::tobase64(zlib ? kv::deflatebytes(raw) : raw) + "</data>";
    write(out / "tiledmap" / (zlib ? "zlib" : "base64"),
          std::string(1, '\0') + kvfuzz::joinpieces({tmx.substr(0, from) + data + tmx.substr(to), tsx}));
  }
  const std::string tmj =
      R"({"type":"map","orientation":"orthogonal","width":3,"height":2,"tilewidth":64,"tileheight":64,)"
      R"("infinite":false,"properties":[{"name":"kvrand-type","type":"string","value":"x"}],)"
      R"("tilesets":[{"firstgid":1,"source":"m.tsx"}],)"
      R"("layers":[{"type":"tilelayer","name":"tiles","width":3,"height":2,"data":[1,2,3,4,5,6]}]})";
  write(out / "tiledmap" / "json", std::string(1, '\1') + kvfuzz::joinpieces({tmj, tsx}));
  // The same map gzip-compressed whole (as .tmx.gz), and the JSON map with a JSON tileset (.tsj).
  write(out / "tiledmap" / "gzip", std::string(1, '\2') + kvfuzz::joinpieces({gzipped(tmx), tsx}));
  const std::string tsj =
      R"({"type":"tileset","name":"set","tilewidth":64,"tileheight":64,"columns":10,"tilecount":20,)"
      R"("image":"m-tiles.png","properties":[{"name":"kvrand-sheet","type":"string","value":"20:0"}],)"
      R"("tiles":[{"id":3,"probability":0.5,"properties":[{"name":"passable","type":"bool","value":true}]}],)"
      R"("transformations":{"hflip":true,"vflip":false,"rotate":true,"preferuntransformed":false},)"
      R"("wangsets":[{"name":"Coast","type":"corner","tile":-1,"colors":[{"name":"Land"},{"name":"Water"}],)"
      R"("wangtiles":[{"tileid":0,"wangid":[0,2,0,2,0,2,0,2]},{"tileid":1,"wangid":[0,1,0,1,0,1,0,1]},)"
      R"({"tileid":2,"wangid":[0,1,0,2,0,2,0,2]}]}]})";
  write(out / "tileset" / "tsj", tsj);
  std::string tmjtsj = tmj;
  tmjtsj.replace(tmjtsj.find("m.tsx"), 5, "m.tsj");
  write(out / "tiledmap" / "tsj", std::string(1, '\1') + kvfuzz::joinpieces({tmjtsj, tsj}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: makeseeds DATA_MAPS OUTDIR\n");
    return 2;
  }
  const fs::path maps = fs::absolute(argv[1]), out = fs::absolute(argv[2]);
  const fs::path types = maps / "randomizer";
  for (const char* stem : {"temperate", "winter"}) {
    const std::string s = stem;
    const std::string nfo = slurp(types / (s + ".nfo"));
    const std::string pal = slurp(types / (s + ".pal"));
    const std::string land = slurp(types / (s + ".land"));
    const std::string shore = slurp(types / (s + ".shore"));
    const std::string obs = slurp(types / (s + ".obs"));
    write(out / "description" / s, nfo);
    // The description names the temperate files; the winter seed renames them.
    std::string renamed = nfo;
    for (size_t at; (at = renamed.find("winter")) != std::string::npos;) renamed.replace(at, 6, "temperate");
    write(out / "maptype" / s, kvfuzz::joinpieces({renamed, pal, land, shore, obs}));
    write(out / "rulefiles" / (s + "-pal"), std::string(1, '\0') + pal);
    write(out / "rulefiles" / (s + "-land"), std::string(1, '\1') + land);
    write(out / "rulefiles" / (s + "-shore"), std::string(1, '\2') + shore);
    write(out / "rulefiles" / (s + "-obs"), std::string(1, '\3') + obs);
    // The top row of ten tiles: a sheet of any height cuts the same way, and
    // small inputs keep the cutter fast.
    std::string sheet = slurp(maps / s / "blocks.bmp");
    const size_t rowbytes = 640 * 64;
    if (sheet.size() >= 1078 + rowbytes) {
      std::string top = sheet.substr(0, 1078) + sheet.substr(sheet.size() - rowbytes);
      top[22] = 64, top[23] = 0, top[24] = 0, top[25] = 0;  // height 64
      write(out / "tilesheet" / s, top);
    }
  }
  kv::presettyp p;
  p.width = 112, p.height = 112, p.islandcount = 24, p.lakecount = 12;
  p.islandsize = 10, p.lakesize = 4, p.objectcount = 100, p.seed = 0;
  const auto b = kv::presetbytes(p);
  const std::string one(b.begin(), b.end());
  write(out / "presets" / "one", kvfuzz::joinpieces({one}));
  write(out / "presets" / "three", kvfuzz::joinpieces({one, one.substr(0, 20), one + "tail"}));
  savedmapseeds(maps, out);
  {
    kv::genstate g;
    kv::setdefaults(g);
    const fs::path back = fs::current_path();
    fs::current_path(maps.parent_path());
    kv::loadmaptypes(g.mapsdir, g.maptypes);
    fs::current_path(back);
    tiledseeds(g.maptypes.at(0), out);
  }
  return 0;
}
