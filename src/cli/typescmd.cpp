#include "typescmd.h"

#include <algorithm>

#include "startup.h"

namespace kv {

namespace {

// A tab inside a field would split it in two for every reader of the lines.
std::string field(const text& t) {
  std::string s = toutf8(t);
  std::replace(s.begin(), s.end(), '\t', ' ');
  return s;
}

}  // namespace

void listtypes(const genstate& g, std::ostream& out) {
  int count = loadedtypes(g);
  for (int k = 0; k < count; ++k) {
    const mapsdbtyp& t = g.maptypes[k];
    const text& name = k < static_cast<int>(g.maptypenames.size()) ? g.maptypenames[k] : t.name;
    out << k << '\t' << field(name) << '\t' << field(t.sourcefile) << '\t' << t.landfirst << '+'
        << t.landrange << '\t' << t.waterfirst << '+' << t.waterrange << '\t' << t.landrulecount
        << '\t' << t.shorerulecount << '\t' << t.obstaclecount << '\t' << t.tilecount << '\n';
  }
}

}  // namespace kv
