// Writes the seed corpora of the fuzz targets from the bundled map types:
// makeseeds DATA_MAPS OUTDIR makes OUTDIR/<target>/<seed> files.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzzsupport.h"
#include "output/presets.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: makeseeds DATA_MAPS OUTDIR\n");
    return 2;
  }
  const fs::path maps = argv[1], out = argv[2];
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
  return 0;
}
