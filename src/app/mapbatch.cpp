#include "app/mapbatch.h"

#include <algorithm>
#include <mutex>

#include "app/mapcommands.h"
#include "app/parallel.h"
#include "output/commands.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {
namespace {

// The classic size question was answered before the batch started.
class answered : public userchoices {
 public:
  bool confirmclassicsize(const text&) override { return true; }
};

bool anyexists(const std::vector<text>& files) {
  return std::any_of(files.begin(), files.end(), [](const text& f) { return fileexists(f); });
}

}  // namespace

text batchname(const text& nametemplate, int32_t seed) {
  static const text mark = "{seed}";
  text name;
  size_t from = 0;
  for (size_t at; (at = nametemplate.find(mark, from)) != text::npos; from = at + mark.size())
    name += nametemplate.substr(from, at - from) + numtext(seed);
  return name + nametemplate.substr(from);
}

std::vector<uint8_t> passtable(const genstate& g) {
  if (g.maptype >= g.maptypes.size()) return {};
  try {
    return readwholefile(g.mapsdir + g.maptypes[g.maptype].passfile);
  } catch (const ioerror&) {
    return {};
  }
}

std::vector<batchitem> runbatch(
    const genstate& base, const batchsettings& settings,
    const std::function<void(const batchitem&, int64_t done, int64_t total)>& report,
    const std::atomic<bool>& stop) {
  const int64_t total = settings.seeds.size();
  if (settings.save && total > 1 && settings.nametemplate.find("{seed}") == text::npos)
    throw refusal("В имени карт пакета нет «{seed}»: все карты получили бы одно имя.");
  if (settings.save && base.outformat == mapformat::classic && !settings.yes &&
      (base.mapwidth != 112 || base.mapheight != 112))
    throw refusal(questionforshow(classicsizequestion()) + " (--yes)");
  checkgenerate(base);
  const std::vector<uint8_t> pass = passtable(base);

  const int jobs = static_cast<int>(std::clamp<int64_t>(settings.jobs, 1, std::max<int64_t>(total, 1)));
  std::vector<genstate> states(static_cast<size_t>(jobs), base);
  std::vector<text> folders;
  struct cleanup {
    std::vector<text>& folders;
    ~cleanup() {
      for (const text& f : folders) removefolder(f);
    }
  } removal{folders};
  for (genstate& g : states) {
    // Maps side by side already fill the cores.
    if (jobs > 1) g.threads = 1;
    folders.push_back(makeprivatefolder("kvrand-batch"));
    g.workdir = folders.back();
  }

  std::vector<batchitem> items(static_cast<size_t>(total));
  std::vector<char> made(static_cast<size_t>(total), 0);
  std::mutex reportlock;
  int64_t done = 0;
  runparallel(jobs, total, [&](int job, int64_t k) {
    genstate& g = states[static_cast<size_t>(job)];
    batchitem item;
    item.seed = settings.seeds.seed(k);
    item.name = batchname(settings.nametemplate, item.seed);
    g.mapname = item.name;
    g.seed = item.seed;
    g.randseed = static_cast<uint32_t>(item.seed);
    buildgenmap(g, &item.stats);
    if (!pass.empty()) item.stats.passable = passableshare(g.map->tilemap, pass);
    if (settings.save) {
      item.files = savetargets(g);
      item.kept = !settings.force && anyexists(item.files);
      if (!item.kept) {
        answered ask;
        item.files = savemap(g, ask);
      }
    }
    std::lock_guard<std::mutex> hold(reportlock);
    items[static_cast<size_t>(k)] = std::move(item);
    made[static_cast<size_t>(k)] = 1;
    ++done;
    if (report) report(items[static_cast<size_t>(k)], done, total);
  }, stop);

  std::vector<batchitem> out;
  for (size_t k = 0; k < items.size(); ++k)
    if (made[k]) out.push_back(std::move(items[k]));
  return out;
}

}  // namespace kv
