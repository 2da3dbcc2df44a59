#include "generatecmd.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "generation/random.h"
#include "output/classic.h"
#include "output/commands.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "render.h"

namespace kv {

namespace {

// The size question in UTF-8, its CR LF pair as one line break.
std::string questiontext(const text& question) {
  const std::string s = toutf8(question);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '\n' && i + 1 < s.size() && s[i + 1] == '\r') ++i;
  }
  return out;
}

// The classic size question: --yes answers it; a person at a terminal is asked;
// a script without --yes gets a refusal before anything is deleted or written.
class cliuserchoices : public userchoices {
 public:
  explicit cliuserchoices(bool yes) : yes_(yes) {}

  bool confirmclassicsize(const text& question) override {
    if (yes_) return true;
    std::string q = questiontext(question);
    if (!isatty(STDIN_FILENO)) throw refusal(q);
    std::cerr << q << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) answer.clear();
    if (answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes") return true;
    declined = true;
    return false;
  }

  bool declined = false;

 private:
  bool yes_;
};

void set(int32_t& setting, const std::optional<int32_t>& given) {
  if (given) setting = *given;
}

}  // namespace

void generatecommand(genstate& g, const cliopts& opts, std::ostream& out) {
  if (opts.maptype) {
    // The window keeps its list position in one byte; a number that does not
    // fit names no map type, and must not wrap onto one that exists.
    if (*opts.maptype < 0 || *opts.maptype > 255)
      throw refusal("Тип карты " + std::to_string(*opts.maptype) + " не загружен.");
    g.maptype = static_cast<uint8_t>(*opts.maptype);
  }
  set(g.mapwidth, opts.width);
  set(g.mapheight, opts.height);
  set(g.islandcount, opts.islands);
  set(g.lakecount, opts.lakes);
  set(g.islandsize, opts.islandsize);
  set(g.lakesize, opts.lakesize);
  set(g.objectcount, opts.objects);
  set(g.seed, opts.seed);
  if (opts.name) g.mapname = *opts.name;

  if (opts.render) checkrendersize(g.mapwidth, g.mapheight, opts.tilesize);

  // Every option is checked before the first file is written: a refused
  // name or size must not leave a preview bitmap behind.
  checkgenerate(g);
  cliuserchoices ask(opts.yes);
  if (opts.save) {
    if (*opts.save == savemode::classic) {
      g.outformat = 1;
    } else {
      g.outformat = 0;
      g.packmode = static_cast<uint8_t>(*opts.save);
    }
    checkmapname(g);
    if (g.outformat == 1) checkclassicfit(g.mapwidth, g.mapheight, g.maptypes[g.maptype].tilecount);
  }

  if (opts.randomseed) {
    randomize(g);
    g.seed = static_cast<int32_t>(g.randseed);
  } else {
    g.randseed = static_cast<uint32_t>(g.seed);
  }
  out << "seed\t" << g.seed << '\n' << std::flush;

  generatemap(g);

  if (opts.save) {
    for (const text& file : savecommand(g, ask)) out << "wrote\t" << hostpath(file).string() << '\n';
    out << std::flush;
    if (ask.declined) throw refusal("Карта не сохранена.");
  }

  if (opts.render) {
    renderpng(g, *opts.render, opts.tilesize);
    out << "wrote\t" << *opts.render << '\n' << std::flush;
  }

  if (fileexists(previewpath(g))) out << "wrote\t" << hostpath(previewpath(g)).string() << '\n';
}

}  // namespace kv
