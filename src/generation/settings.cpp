#include "generation/settings.h"

#include <array>

namespace kv {
namespace {

constexpr std::array<settingrow, 8> rows{{
    {&genstate::mapwidth, 112, true, 0, &presettyp::width,  //
     "inpxsiz", nullptr, "Label6", "Размер по X", 4, 58, 33, 40, 0,  //
     "--width", "Map width in cells"},
    {&genstate::mapheight, 112, true, 1, &presettyp::height,  //
     "inpysiz", nullptr, "Label7", "Размер по Y", 112, 58, 33, 150, 0,  //
     "--height", "Map height in cells"},
    {&genstate::islandcount, 24, true, 2, &presettyp::islandcount,  //
     "inpinum", "scrinum", "Label1", "Кол-во островков", 4, 80, 33, 371, 200,  //
     "--islands", "Number of islands"},
    {&genstate::lakecount, 12, true, 3, &presettyp::lakecount,  //
     "inplnum", "scrlnum", "Label2", "Кол-во озёр", 4, 96, 33, 371, 200,  //
     "--lakes", "Number of lakes"},
    {&genstate::islandsize, 10, true, 4, &presettyp::islandsize,  //
     "inpisiz", "scrisiz", "Label3", "Размер ост-в", 4, 128, 33, 371, 200,  //
     "--island-size", "Island size"},
    {&genstate::lakesize, 4, true, 5, &presettyp::lakesize,  //
     "inplsiz", "scrlsiz", "Label4", "Размер озёр", 4, 144, 33, 371, 200,  //
     "--lake-size", "Lake size"},
    {&genstate::objectcount, 100, true, 6, &presettyp::objectcount,  //
     "inpmnum", "scrmnum", "Label5", "Кол-во объектов", 4, 112, 33, 371, 1000,  //
     "--objects", "Number of obstacle attempts"},
    {&genstate::seed, 0, false, 7, &presettyp::seed,  //
     "inprndnum", nullptr, "Label8", "#", 64, 164, 289, 56, 0,  //
     "--seed", "Seed of the random source"},
}};

}  // namespace

std::span<const settingrow> numericsettings() { return rows; }

void setdefaults(genstate& g) {
  g.mapname = "Random";
  for (const settingrow& r : rows)
    if (r.setatstart) g.*r.member = r.startvalue;
  g.presetindex = 0;
  g.outformat = mapformat::native;
  g.packmode = packing::compact;
  g.mapsdir = "maps\\";
  g.workdir = "temp";
}

}  // namespace kv
