#include "app/mapcommands.h"

#include "generation/random.h"
#include "platform/files.h"

namespace kv {

void makemap(genstate& g) {
  g.randseed = static_cast<uint32_t>(g.seed);
  generatemap(g);
}

int32_t freshseed(genstate& g) {
  randomize(g);
  g.seed = static_cast<int32_t>(g.randseed);
  return g.seed;
}

std::vector<text> savecommand(genstate& g, userchoices& ask) {
  std::vector<text> saved = savemap(g, ask);
  deletefile(previewpath(g));
  return saved;
}

genstate workcopy(genstate& g) {
  // The grids and the map (up to gigabytes) stay out of the copy: they are
  // set aside while the rest is copied and put back whatever happens.
  auto map = std::move(g.map);
  g.map.reset();
  auto classmap = std::move(g.classmap);
  auto drawmap = std::move(g.drawmap);
  auto tilemap = std::move(g.tilemap);
  struct putback {
    genstate& g;
    decltype(map)& m;
    decltype(classmap)& c;
    decltype(drawmap)& d;
    decltype(tilemap)& t;
    ~putback() {
      g.map = std::move(m);
      g.classmap = std::move(c);
      g.drawmap = std::move(d);
      g.tilemap = std::move(t);
    }
  } restore{g, map, classmap, drawmap, tilemap};
  genstate work = g;
  work.report = nullptr;
  return work;
}

void adoptmap(genstate& g, genstate&& work) {
  g.map = std::move(work.map);
  g.classmap = std::move(work.classmap);
  g.drawmap = std::move(work.drawmap);
  g.tilemap = std::move(work.tilemap);
  g.randseed = work.randseed;
}

std::string questionforshow(const text& question) {
  // The question's lines end in LF CR; one line break each is shown.
  const std::string s = toutf8(question);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '\n' && i + 1 < s.size() && s[i + 1] == '\r') ++i;
  }
  return out;
}

}  // namespace kv
