#include "catalogue/maptypes.h"

#include <cstddef>

#include "catalogue/parsefile.h"
#include "catalogue/typefiles.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {
namespace {

// Applies one entry of t's description file. listed tells whether t has its
// name from the file already.
void applyentry(const text& mapsdir, mapsdbtyp& t, const parserectyp& e, bool& listed) {
  const typekeys& k = descriptionkeys();
  const text randomizer = mapsdir + "randomizer\\";
  if (e.key == k.name) {
    t.name = e.value;
    t.listname = e.value;
    listed = true;
  } else if (e.key == k.palette) {
    checkmapsrelative(e.value, 1);
    readpalette(t, randomizer + e.value, mapsdir);
  } else if (e.key == k.landfirst) {
    t.landfirst = e.number;
  } else if (e.key == k.landrange) {
    t.landrange = e.number;
  } else if (e.key == k.waterfirst) {
    t.waterfirst = e.number;
  } else if (e.key == k.waterrange) {
    t.waterrange = e.number;
  } else if (e.key == k.tilecount) {
    t.tilecount = e.number;
  } else if (e.key == k.landrules) {
    checkmapsrelative(e.value, 1);
    readlandrules(t, randomizer + e.value, mapsdir);
  } else if (e.key == k.shorerules) {
    checkmapsrelative(e.value, 1);
    readshorerules(t, randomizer + e.value, mapsdir);
  } else if (e.key == k.blocks) {
    // Copied into saved maps later: refused now, before anyone shares it.
    checkmapsrelative(e.value, 0);
    t.blocksfile = e.value;
  } else if (e.key == k.pass) {
    checkmapsrelative(e.value, 0);
    t.passfile = e.value;
  } else if (e.key == k.obstacles) {
    checkmapsrelative(e.value, 1);
    readobstacles(t, randomizer + e.value, mapsdir);
  }
}

}  // namespace

void checkmapsrelative(const text& name, int depth) {
  auto refuse = [&] { throw ioerror("Invalid filename", toutf8(name)); };
  if (!name.empty() && (name[0] == '\\' || name[0] == '/')) refuse();
  if (name.size() >= 2 && name[1] == ':') {
    char c = name[0];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) refuse();
  }
  text part;
  auto step = [&] {
    if (part == "..") {
      if (--depth < 0) refuse();
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    part.clear();
  };
  for (char c : name) {
    if (c == '\\' || c == '/') {
      step();
    } else {
      part += c;
    }
  }
  step();
}

void loadmaptypes(const text& mapsdir, std::vector<mapsdbtyp>& maptypes) {
  maptypes.clear();
  std::vector<direntry> files;
  for (direntry& d : listdir(mapsdir + "randomizer\\*.nfo")) {
    if (!d.regular) continue;  // folders, FIFOs, devices, dangling links
    if (files.size() == static_cast<size_t>(maxmaptypes)) break;
    files.push_back(std::move(d));
  }
  maptypes.reserve(files.size());

  std::vector<parserectyp> parselist;
  for (const direntry& d : files) {
    mapsdbtyp& t = maptypes.emplace_back();
    t.sourcefile = d.name;
    bool listed = false;
    try {
      parsefile(d.host, parselist);
      for (const parserectyp& e : parselist) applyentry(mapsdir, t, e, listed);
    } catch (...) {
      // The window lists what was read: a type whose name came before the
      // failure keeps its place in the list.
      if (!listed) maptypes.pop_back();
      throw;
    }
    if (!listed) t.listname = d.name.substr(0, d.name.size() - 4);
  }
}

}  // namespace kv
