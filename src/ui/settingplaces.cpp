/*
 * Ties each numeric setting to its edit, bar, label and position in one constant table, and finds
 * an entry by the setting's member pointer. The table is checked against settingrows while
 * compiling, in length and in order, so a setting added, removed or moved in one list has to be
 * changed in the other too. Lookups only read the table and need no setup.
 */
#include "ui/settingplaces.h"

#include <array>
#include <stdexcept>

namespace kv {
namespace {

constexpr std::array<settingplace, settingrows.size()> places{{
    {.member = &gensettings::mapwidth, .editname = "inpxsiz", .barname = nullptr, .labelname = "Label6",
     .caption = "Размер по X", .left = 4, .top = 58, .width = 33, .labelleft = 40, .upper = 0},
    {.member = &gensettings::mapheight, .editname = "inpysiz", .barname = nullptr, .labelname = "Label7",
     .caption = "Размер по Y", .left = 112, .top = 58, .width = 33, .labelleft = 150, .upper = 0},
    {.member = &gensettings::islandcount, .editname = "inpinum", .barname = "scrinum", .labelname = "Label1",
     .caption = "Кол-во островков", .left = 4, .top = 80, .width = 33, .labelleft = 371, .upper = 200},
    {.member = &gensettings::lakecount, .editname = "inplnum", .barname = "scrlnum", .labelname = "Label2",
     .caption = "Кол-во озёр", .left = 4, .top = 96, .width = 33, .labelleft = 371, .upper = 200},
    {.member = &gensettings::islandsize, .editname = "inpisiz", .barname = "scrisiz", .labelname = "Label3",
     .caption = "Размер ост-в", .left = 4, .top = 128, .width = 33, .labelleft = 371, .upper = 200},
    {.member = &gensettings::lakesize, .editname = "inplsiz", .barname = "scrlsiz", .labelname = "Label4",
     .caption = "Размер озёр", .left = 4, .top = 144, .width = 33, .labelleft = 371, .upper = 200},
    {.member = &gensettings::objectcount, .editname = "inpmnum", .barname = "scrmnum", .labelname = "Label5",
     .caption = "Кол-во объектов", .left = 4, .top = 112, .width = 33, .labelleft = 371, .upper = 1000},
    {.member = &gensettings::seed, .editname = "inprndnum", .barname = nullptr, .labelname = "Label8",
     .caption = "#", .left = 64, .top = 164, .width = 289, .labelleft = 56, .upper = 0},
}};

// Every setting has its place, in the order of the settings' rows.
constexpr bool placed() {
  // An entry left out of the initialiser has a null member, which equals no real setting, so a
  // forgotten place ends here as false.
  for (size_t i = 0; i < places.size(); ++i)
    if (places[i].member != settingrows[i].member) return false;
  return true;
}
static_assert(placed(), "the window's places and the settings' rows name other settings");

}  // namespace

const settingplace& placeof(const settingrow& row) {
  // Searched by member and not by position, so a copy of a row finds its place too; the reference
  // returned stays valid for the whole run.
  for (const settingplace& p : places)
    if (p.member == row.member) return p;
  throw std::logic_error("a setting without a place in the window");
}

}  // namespace kv
