#include "generation/settings.h"

#include <array>

namespace kv {
namespace {

constexpr std::array<settingrow, 8> rows{{
    {&gensettings::mapwidth, 112, true, 0, &presettyp::width, "--width", "Map width in cells"},
    {&gensettings::mapheight, 112, true, 1, &presettyp::height, "--height", "Map height in cells"},
    {&gensettings::islandcount, 24, true, 2, &presettyp::islandcount, "--islands", "Number of islands"},
    {&gensettings::lakecount, 12, true, 3, &presettyp::lakecount, "--lakes", "Number of lakes"},
    {&gensettings::islandsize, 10, true, 4, &presettyp::islandsize, "--island-size", "Island size"},
    {&gensettings::lakesize, 4, true, 5, &presettyp::lakesize, "--lake-size", "Lake size"},
    {&gensettings::objectcount, 100, true, 6, &presettyp::objectcount, "--objects", "Number of obstacle attempts"},
    {&gensettings::seed, 0, false, 7, &presettyp::seed, "--seed", "Seed of the random source"},
}};

}  // namespace

std::span<const settingrow> numericsettings() { return rows; }

void setdefaults(gensettings& g) {
  g.mapname = "Random";
  for (const settingrow& r : rows)
    if (r.setatstart) g.*r.member = r.startvalue;
  g.presetindex = 0;
  g.outformat = mapformat::native;
  g.packmode = packing::compact;
  g.mapsdir = "maps\\";
  g.workdir = "temp";
  g.plan = landplan{};
}

}  // namespace kv
