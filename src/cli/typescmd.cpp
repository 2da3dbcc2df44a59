#include "typescmd.h"

#include <algorithm>
#include <iostream>

#include "platform/shown.h"

namespace kv {

namespace {

// A tab inside a field would split it in two for every reader of the lines.
std::string field(const text& t) {
  std::string s = toutf8(t);
  std::replace(s.begin(), s.end(), '\t', ' ');
  return s;
}

}  // namespace

std::string typesfooter() {
  return "Output: one line per map type, in the order the window lists them, nine\n"
         "fields separated by tabs:\n"
         "  index  name  description-file  land  water  land-rules  shore-rules  obstacles  TileN\n"
         "index (or the name) is what --type takes; land and water are the plain tile\n"
         "numbers as first+count (\"16+4\"); names are shown in UTF-8, a tab in a\n"
         "name or file name as a space. No map types: no lines, exit status 0.";
}

void declaretypes(CLI::App&, typesoptions&) {}

int typescommand(commandenv& env, const typesoptions&) {
  const gencatalogue& g = env.g;
  for (int k = 0; k < maptypecount(g); ++k) {
    const mapsdbtyp& t = g.maptypes[static_cast<size_t>(k)];
    if (!t.unusable.empty()) {
      // Its number stays unused, so that every other type keeps its own.
      std::cerr << "kvrand: " << k << ": " << shownmessage(t.unusable) << '\n';
      continue;
    }
    env.out << k << '\t' << field(t.listname) << '\t' << field(t.sourcefile) << '\t' << t.landfirst << '+'
            << t.landrange << '\t' << t.waterfirst << '+' << t.waterrange << '\t' << t.landrulecount << '\t'
            << t.shorerulecount << '\t' << t.obstaclecount << '\t' << t.tilecount << '\n';
  }
  return 0;
}

}  // namespace kv
