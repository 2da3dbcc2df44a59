#include "ui/settingplaces.h"

#include <array>
#include <stdexcept>

namespace kv {
namespace {

constexpr std::array<settingplace, 8> places{{
    {&gensettings::mapwidth, "inpxsiz", nullptr, "Label6", "Размер по X", 4, 58, 33, 40, 0},
    {&gensettings::mapheight, "inpysiz", nullptr, "Label7", "Размер по Y", 112, 58, 33, 150, 0},
    {&gensettings::islandcount, "inpinum", "scrinum", "Label1", "Кол-во островков", 4, 80, 33, 371, 200},
    {&gensettings::lakecount, "inplnum", "scrlnum", "Label2", "Кол-во озёр", 4, 96, 33, 371, 200},
    {&gensettings::islandsize, "inpisiz", "scrisiz", "Label3", "Размер ост-в", 4, 128, 33, 371, 200},
    {&gensettings::lakesize, "inplsiz", "scrlsiz", "Label4", "Размер озёр", 4, 144, 33, 371, 200},
    {&gensettings::objectcount, "inpmnum", "scrmnum", "Label5", "Кол-во объектов", 4, 112, 33, 371, 1000},
    {&gensettings::seed, "inprndnum", nullptr, "Label8", "#", 64, 164, 289, 56, 0},
}};

}  // namespace

const settingplace& placeof(const settingrow& row) {
  for (const settingplace& p : places)
    if (p.member == row.member) return p;
  throw std::logic_error("a setting without a place in the window");
}

}  // namespace kv
