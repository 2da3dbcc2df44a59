#include "app/mapbatch.h"

#include <algorithm>
#include <mutex>

#include "app/mapcommands.h"
#include "app/parallel.h"
#include "output/commands.h"
#include "output/savedmap.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace kv {
namespace {

// The classic size question was answered before the batch started.
class answered : public userchoices {
 public:
  bool confirmclassicsize(const text&) override { return true; }
};

// What the maps folder holds under the names of one map of the pack.
struct ondisk {
  enum { nothing, partial, whole, other } state = nothing;
  std::string why;  // other: why it is not this pack's map
};

ondisk look(const genstate& g, const std::vector<text>& files) {
  const auto present = std::count_if(files.begin(), files.end(), [](const text& f) { return fileexists(f); });
  if (present == 0) return {};
  // A file missing: no map that could be opened, only the pieces a run
  // stopped between its renames leaves; made again.
  if (static_cast<size_t>(present) < files.size()) return {ondisk::partial, {}};
  try {
    const savedmap m = readsavedmap(hostpath(files.front()));
    if (m.width != g.mapwidth || m.height != g.mapheight)
      return {ondisk::other, "карта " + std::to_string(m.width) + " × " + std::to_string(m.height) +
                                 ", а не " + std::to_string(g.mapwidth) + " × " +
                                 std::to_string(g.mapheight)};
    if (!fitsmaptype(m, g.maptypes.at(g.maptype)))
      return {ondisk::other, "карта другого типа, не «" + toutf8(g.maptypes[g.maptype].listname) + "»"};
    return {ondisk::whole, {}};
  } catch (const kverror& e) {
    return {ondisk::other, "не читается как карта: " + e.usertext()};
  }
}

// Which maps of the pack are kept; refuses, before anything is made, a name
// that cannot be saved and a map that would replace files of another map.
std::vector<char> checktargets(const genstate& base, const batchsettings& settings) {
  const int64_t total = settings.seeds.size();
  std::vector<char> keep(static_cast<size_t>(total), 0);
  if (!settings.save) return keep;
  genstate probe = buildstate(base, base);
  int64_t conflicts = 0;
  std::string first;
  for (int64_t k = 0; k < total; ++k) {
    probe.mapname = batchname(settings.nametemplate, settings.seeds.seed(k));
    checkmapname(probe);
    if (settings.force) continue;
    const std::vector<text> files = savetargets(probe);
    const ondisk found = look(probe, files);
    keep[static_cast<size_t>(k)] = found.state == ondisk::whole;
    if (found.state != ondisk::other) continue;
    if (++conflicts == 1) first = hostpath(files.front()).string() + ": " + found.why;
  }
  if (conflicts > 0)
    throw refusal("Под именами пакета уже лежат другие карты (" + std::to_string(conflicts) +
                  "), например " + first +
                  ". Ничего не сделано: --force заменит их, или выберите другое имя (--name).");
  return keep;
}

// A kept map as it lies on disk: its size and saved tiles; the other
// statistics are those of the map just built when its grids are the same.
void describekept(batchitem& item, const genmap& built, const std::vector<uint8_t>& pass) {
  try {
    const savedmap m = readsavedmap(hostpath(item.files.front()));
    if (m.tilemap == built.tilemap && m.classmap == built.classmap) return;
    mapstats s;
    s.width = m.width;
    s.height = m.height;
    measurepassable(s, m.tilemap, pass);
    item.stats = s;
  } catch (const kverror&) {
    mapstats s;
    s.width = built.width;
    s.height = built.height;
    item.stats = s;
  }
  item.measured = false;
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

void checkbatchnames(const text& nametemplate, int64_t count, bool save) {
  if (save && count > 1 && nametemplate.find("{seed}") == text::npos)
    throw refusal("В имени карт пакета нет «{seed}»: все карты получили бы одно имя.");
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
  checkbatchnames(settings.nametemplate, total, settings.save);
  if (settings.save && base.outformat == mapformat::classic && !settings.yes &&
      (base.mapwidth != 112 || base.mapheight != 112))
    throw refusal(questionforshow(classicsizequestion()) + " (--yes)");
  checkgenerate(base);
  const std::vector<char> keep = checktargets(base, settings);
  const std::vector<uint8_t> pass = passtable(base);

  const int jobs = static_cast<int>(std::clamp<int64_t>(settings.jobs, 1, std::max<int64_t>(total, 1)));
  // Each job builds in a state of its own: the settings and map types, no grids.
  std::vector<genstate> states(static_cast<size_t>(jobs), buildstate(base, base));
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
    measurepassable(item.stats, g.map->tilemap, pass);
    if (settings.save) {
      item.files = savetargets(g);
      item.kept = keep[static_cast<size_t>(k)] != 0;
      if (item.kept) {
        describekept(item, *g.map, pass);
      } else {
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
