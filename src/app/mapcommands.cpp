/*
 * Makes, reseeds, saves and hands over maps held in a genstate. A detached build takes settings
 * and catalogue from buildstate, runs makemap on that copy, and gives the result back through
 * adoptmap.
 */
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
  // Copying the drawn value into the setting lets makemap, which reloads randseed from seed,
  // repeat this map.
  g.seed = static_cast<int32_t>(g.randseed);
  return g.seed;
}

std::vector<text> savecommand(genstate& g, userchoices& ask) {
  std::vector<text> saved = savemap(g, ask);
  deletefile(previewpath(g));
  return saved;
}

genstate buildstate(const gensettings& settings, const gencatalogue& catalogue) {
  genstate work;
  static_cast<gensettings&>(work) = settings;
  static_cast<gencatalogue&>(work) = catalogue;
  return work;
}

void adoptmap(genstate& g, genstate&& work) {
  g.map = std::move(work.map);
  // Only the grid part is moved, so g keeps its own settings and catalogue.
  static_cast<gengrids&>(g) = std::move(static_cast<gengrids&>(work));
}

std::string unansweredrefusal(const text& question) {
  return questionforshow(question) + "\nНикто не ответил на вопрос, и карта не сохранена: ответ «Да» даёт --yes.";
}

std::string questionforshow(const text& question) {
  // The question's lines end in LF CR; one line break each is shown.
  const std::string s = toutf8(question);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    // Skips the CR of an LF CR pair; a CR elsewhere is kept.
    if (s[i] == '\n' && i + 1 < s.size() && s[i + 1] == '\r') ++i;
  }
  return out;
}

}  // namespace kv
