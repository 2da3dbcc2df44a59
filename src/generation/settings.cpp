/*
 * Resets the settings from the row table plus fixed values for fields without a row; seed, whose
 * setatstart is false, keeps its value.
 */
#include "generation/settings.h"

namespace kv {
std::span<const settingrow> numericsettings() { return settingrows; }

void setdefaults(gensettings& g) {
  g.mapname = "Random";
  for (const settingrow& r : settingrows)
    if (r.setatstart) g.*r.member = r.startvalue;
  g.presetindex = 0;
  g.outformat = mapformat::native;
  g.packmode = packing::compact;
  g.mapsdir = "maps\\";
  g.workdir = "temp";
  g.plan = landplan{};
}

}  // namespace kv
