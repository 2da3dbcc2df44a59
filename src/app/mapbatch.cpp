#include "app/mapbatch.h"

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <mutex>

#include "app/mapcommands.h"
#include "app/parallel.h"
#include "output/commands.h"
#include "output/savedmap.h"
#include "output/savemodes.h"
#include "output/tileset.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/namelock.h"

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
  savedmap map;     // whole: the map as saved
};

ondisk look(const genstate& g, const std::vector<text>& files) {
  const folderindex* index = g.mapsindex.get();
  const auto present =
      std::count_if(files.begin(), files.end(), [&](const text& f) { return fileexists(f, index); });
  if (present == 0) return {};
  // A file missing: no map that could be opened, only the pieces a run
  // stopped between its renames leaves; made again.
  if (static_cast<size_t>(present) < files.size()) return {ondisk::partial, {}, {}};
  try {
    savedmap m = readsavedmap(hostpath(files.front(), index));
    if (m.width != g.mapwidth || m.height != g.mapheight)
      return {ondisk::other,
              "карта " + std::to_string(m.width) + " × " + std::to_string(m.height) + ", а не " +
                  std::to_string(g.mapwidth) + " × " + std::to_string(g.mapheight),
              {}};
    if (!fitsmaptype(m, g.maptypes.at(g.maptype)))
      return {ondisk::other, "карта другого типа, не «" + toutf8(g.maptypes[g.maptype].listname) + "»", {}};
    return {ondisk::whole, {}, std::move(m)};
  } catch (const kverror& e) {
    return {ondisk::other, "не читается как карта: " + e.usertext(), {}};
  }
}

std::string conflictline(const genstate& g, const std::vector<text>& files, const ondisk& found) {
  return hostpath(files.front(), g.mapsindex.get()).string() + ": " + found.why;
}

// Refuses, before anything is made, a name that cannot be saved and a map
// that would replace files of another map. Goes through the whole range, so
// it ends early, with nothing made, when stopped: false then.
bool checktargets(const genstate& base, const batchsettings& settings, const std::shared_ptr<folderindex>& index,
                  const std::atomic<bool>& stop) {
  if (!settings.save) return true;
  const int64_t total = settings.seeds.size();
  genstate probe = buildstate(base, base);
  probe.mapsindex = index;
  int64_t conflicts = 0;
  std::string first;
  for (int64_t k = 0; k < total; ++k) {
    if (stop.load()) return false;
    probe.mapname = batchname(settings.nametemplate, settings.seeds.seed(k));
    checkmapname(probe);
    if (settings.force) continue;
    const std::vector<text> files = savetargets(probe);
    const ondisk found = look(probe, files);
    if (found.state != ondisk::other) continue;
    if (++conflicts == 1) first = conflictline(probe, files, found);
  }
  if (conflicts > 0)
    throw refusal("Под именами пакета уже лежат другие карты (" + std::to_string(conflicts) +
                  "), например " + first +
                  ". Ничего не сделано: --force заменит их, или выберите другое имя (--name).");
  return true;
}

// A kept map as it lies on disk: its size and saved tiles; the other
// statistics are those of the map just built when its grids are the same.
void describekept(batchitem& item, const genmap& built, const savedmap& m, const std::vector<uint8_t>& pass) {
  if (m.tilemap == built.tilemap && m.classmap == built.classmap) return;
  mapstats s;
  s.width = m.width;
  s.height = m.height;
  measurepassable(s, m.tilemap, pass);
  item.stats = s;
  item.measured = false;
}

// Saves the map just built in g under its name, or keeps the one there,
// holding the name's lock from the look to the last rename.
void savebatchmap(genstate& g, batchitem& item, const batchsettings& settings, const std::vector<uint8_t>& pass) {
  item.files = savetargets(g);
  const namelock hold(hostpath(item.files.front(), g.mapsindex.get()).parent_path(), item.name);
  if (!settings.force) {
    ondisk found = look(g, item.files);
    // Another pack saved a map of other settings under this name since the
    // check before the first map.
    if (found.state == ondisk::other)
      throw refusal("Под именем карты пакета появилась другая карта: " + conflictline(g, item.files, found) +
                    ". Она не заменена: --force заменит её, или выберите другое имя (--name).");
    if (found.state == ondisk::whole) {
      item.kept = true;
      describekept(item, *g.map, found.map, pass);
      return;
    }
  }
  answered ask;
  item.files = savemap(g, ask);
}

// Hands the maps to made in seed order as they finish: those finished ahead
// of an earlier one still under way wait here.
class seedorder {
 public:
  explicit seedorder(const std::function<bool(const batchitem&)>& made) : made_(made) {}

  // false once made has asked to end the pack.
  bool add(int64_t k, batchitem item) {
    waiting_.emplace(k, std::move(item));
    while (!waiting_.empty() && waiting_.begin()->first == next_) {
      give(waiting_.begin()->second);
      waiting_.erase(waiting_.begin());
      ++next_;
    }
    return going_;
  }
  // The maps left behind one that never finished, at the end of the run.
  void flush() {
    for (auto& [k, item] : waiting_) give(item);
    waiting_.clear();
  }

 private:
  void give(const batchitem& item) {
    if (made_ && !made_(item)) going_ = false;
  }

  const std::function<bool(const batchitem&)>& made_;
  std::map<int64_t, batchitem> waiting_;
  int64_t next_ = 0;
  bool going_ = true;
};

}  // namespace

text batchname(const text& nametemplate, int32_t seed) {
  static const text mark = "{seed}";
  text name;
  size_t from = 0;
  for (size_t at; (at = nametemplate.find(mark, from)) != text::npos; from = at + mark.size())
    name += nametemplate.substr(from, at - from) + numtext(seed);
  return name + nametemplate.substr(from);
}

bool packsaves(const gensettings& g, const batchsettings& settings, const std::filesystem::path& host) {
  if (!settings.save) return false;
  std::error_code ec;
  const std::filesystem::path folder = host.parent_path().empty() ? "." : host.parent_path();
  if (!std::filesystem::equivalent(folder, hostpath(g.mapsdir), ec)) return false;
  const text file = w1251upper(tocp1251lossy(host.filename().string()));
  const text& pattern = settings.nametemplate;
  const size_t mark = pattern.find("{seed}");
  const text before = w1251upper(pattern.substr(0, mark));
  for (const char* suffix : savemodeof(g).suffixes) {
    const text ending = w1251upper(suffix);
    if (file.size() < ending.size() || file.compare(file.size() - ending.size(), ending.size(), ending) != 0) continue;
    const text name = file.substr(0, file.size() - ending.size());
    if (name.compare(0, before.size(), before) != 0) continue;
    // The seed a name of the pack would hold after the text before "{seed}".
    size_t at = before.size(), digits = 0;
    if (at < name.size() && name[at] == '-') ++at;
    while (at + digits < name.size() && digits < 11 && name[at + digits] >= '0' && name[at + digits] <= '9') ++digits;
    int64_t seed = settings.seeds.first;
    if (mark != text::npos) {
      if (digits == 0) continue;
      seed = std::stoll(name.substr(before.size(), at - before.size() + digits));
      if (seed < INT32_MIN || seed > INT32_MAX) continue;
    }
    if (settings.seeds.contains(seed) &&
        w1251upper(batchname(pattern, static_cast<int32_t>(seed))) == name)
      return true;
  }
  return false;
}

void checkbatchnames(const text& nametemplate, int64_t count, bool save) {
  if (save && count > 1 && nametemplate.find("{seed}") == text::npos)
    throw refusal("--name has no {seed}: every map of the pack would get the same name.");
}

std::vector<uint8_t> passtable(const genstate& g) {
  if (g.maptype >= g.maptypes.size()) return {};
  return readpasstable(g.mapsdir, g.maptypes[g.maptype].passfile);
}

void runbatch(const genstate& base, const batchsettings& settings, const batchsinks& sinks,
              const std::atomic<bool>& stop) {
  const int64_t total = settings.seeds.size();
  checkbatchnames(settings.nametemplate, total, settings.save);
  checkgenerate(base);
  if (settings.save) {
    const text question = checksavefit(base, base.maptypes[base.maptype].tilecount);
    if (!question.empty() && !settings.yes) throw refusal(unansweredrefusal(question));
  }
  // Listed once: each new name of the pack is then matched without listing
  // the folder again.
  const auto index = settings.save ? std::make_shared<folderindex>(hostpath(base.mapsdir)) : nullptr;
  if (!checktargets(base, settings, index, stop)) return;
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
    g.mapsindex = index;
    folders.push_back(makeprivatefolder("kvrand-batch"));
    g.workdir = folders.back();
  }

  std::mutex lock;
  seedorder order(sinks.made);
  int64_t done = 0;
  // Set when stopped or when made ends the pack: no further map is begun.
  std::atomic<bool> ending{false};
  try {
    runparallel(jobs, total, [&](int job, int64_t k) {
      if (stop.load()) {
        ending = true;
        return;
      }
      genstate& g = states[static_cast<size_t>(job)];
      batchitem item;
      item.seed = settings.seeds.seed(k);
      item.name = batchname(settings.nametemplate, item.seed);
      g.mapname = item.name;
      g.seed = item.seed;
      g.randseed = static_cast<uint32_t>(item.seed);
      buildgenmap(g, &item.stats);
      measurepassable(item.stats, g.map->tilemap, pass);
      if (settings.save) savebatchmap(g, item, settings, pass);
      std::lock_guard<std::mutex> hold(lock);
      ++done;
      if (sinks.progress) sinks.progress(done, total);
      if (!order.add(k, std::move(item))) ending = true;
    }, ending);
  } catch (...) {
    std::lock_guard<std::mutex> hold(lock);
    order.flush();
    throw;
  }
  order.flush();
}

std::vector<batchitem> runbatch(
    const genstate& base, const batchsettings& settings,
    const std::function<void(const batchitem&, int64_t done, int64_t total)>& report,
    const std::atomic<bool>& stop) {
  std::vector<batchitem> out;
  batchsinks sinks;
  sinks.made = [&](const batchitem& item) {
    out.push_back(item);
    if (report) report(out.back(), static_cast<int64_t>(out.size()), settings.seeds.size());
    return true;
  };
  runbatch(base, settings, sinks, stop);
  return out;
}

}  // namespace kv
