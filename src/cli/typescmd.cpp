#include "typescmd.h"

#include <algorithm>


namespace kv {

namespace {

// A tab inside a field would split it in two for every reader of the lines.
std::string field(const text& t) {
  std::string s = toutf8(t);
  std::replace(s.begin(), s.end(), '\t', ' ');
  return s;
}

}  // namespace

void listtypes(const gencatalogue& g, std::ostream& out, std::ostream& err) {
  for (int k = 0; k < maptypecount(g); ++k) {
    const mapsdbtyp& t = g.maptypes[static_cast<size_t>(k)];
    if (!t.unusable.empty()) {
      // Its number stays unused, so that every other type keeps its own.
      err << "kvrand: " << k << ": " << t.unusable << '\n';
      continue;
    }
    out << k << '\t' << field(t.listname) << '\t' << field(t.sourcefile) << '\t' << t.landfirst << '+'
        << t.landrange << '\t' << t.waterfirst << '+' << t.waterrange << '\t' << t.landrulecount
        << '\t' << t.shorerulecount << '\t' << t.obstaclecount << '\t' << t.tilecount << '\n';
  }
}

}  // namespace kv
