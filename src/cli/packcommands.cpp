/*
 * Builds maps from the parsed options and reports on them: the figures of one map, a pack made
 * from a range of seeds, or the seeds whose maps meet conditions. Each command first applies the
 * shared map options to the genstate; batch and search then fill a settings object and hand both
 * to the runner. Results go to out, while progress and closing counts go to standard error, so
 * piped output stays parseable. batch and search look at stop once the run has returned and turn
 * it into exit status 130.
 */
#include "packcommands.h"

#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>

#include "app/mapbatch.h"
#include "app/maptypechoice.h"
#include "app/parallel.h"
#include "app/seedsearch.h"
#include "output/commands.h"
#include "output/savemodes.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/hostfiles.h"
#include "platform/replacingfile.h"
#include "progressbar.h"
#include "statsformat.h"

namespace kv {
namespace {

// The shard is applied to the range already parsed, so the order of the two calls matters.
seedrange rangeof(const cliopts& opts) {
  seedrange r = parseseedrange(opts.seeds);
  if (opts.shard) parseshard(*opts.shard, r);
  return r;
}

int jobsof(const cliopts& opts) { return opts.jobs ? *opts.jobs : machinejobs(); }

std::string hostfiles(const std::vector<text>& files, const char* separator) {
  std::string out;
  for (const text& f : files) {
    if (!out.empty()) out += separator;
    out += hostpath(f).string();
  }
  return out;
}

// save is tested first: in a run that saves nothing, kept is never looked at.
const char* statusof(const batchitem& item, bool save) {
  if (!save) return "made";
  return item.kept ? "kept" : "wrote";
}

// The statistics of a manifest row; those not known for a kept map (see
// batchitem) are given as unknown.
std::vector<std::pair<std::string, std::string>> manifestfields(const batchitem& item, const char* unknown) {
  auto fields = statfields(item.seed, item.stats);
  // Five fields keep their values even when the map was not measured; the rest are overwritten in
  // place, with null for JSON and an empty cell for CSV, so the columns do not shift.
  if (!item.measured)
    for (auto& [field, value] : fields)
      if (field != "seed" && field != "width" && field != "height" && field != "cells" && field != "passable")
        value = unknown;
  return fields;
}

// The manifest as CSV or JSON (by the file name's ending), written under a
// temporary name and renamed, so that a manifest is never half written.
void writemanifest(const std::string& path, const std::vector<batchitem>& items, bool save) {
  std::string bytes;
  // The match is case-sensitive, so pack.JSON is written as CSV; the size test keeps path.size() -
  // 5 from wrapping on a shorter path.
  const bool json = path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0;
  if (json) {
    bytes = "[\n";
    for (size_t i = 0; i < items.size(); ++i) {
      const batchitem& item = items[i];
      std::string files = "[";
      for (const text& f : item.files) {
        if (files.size() > 1) files += ',';
        files += jsonstring(hostpath(f).string());
      }
      files += "]";
      bytes += "  " + statjson(manifestfields(item, "null"),
                               {{"name", jsonstring(toutf8(item.name))},
                                {"status", jsonstring(statusof(item, save))},
                                {"files", files}});
      bytes += i + 1 < items.size() ? ",\n" : "\n";
    }
    bytes += "]\n";
  } else {
    bytes = "seed,name,status,files";
    // The header takes its names from statfields on an empty mapstats, the same function the rows
    // go through, so headings and values keep one order; seed is skipped because it is already the
    // first column.
    for (const auto& [field, value] : statfields(0, mapstats{}))
      if (field != "seed") bytes += "," + field;
    bytes += "\n";
    for (const batchitem& item : items) {
      bytes += std::to_string(item.seed) + "," + csvfield(toutf8(item.name)) + "," +
               statusof(item, save) + "," + csvfield(hostfiles(item.files, ";"));
      for (const auto& [field, value] : manifestfields(item, ""))
        if (field != "seed") bytes += "," + value;
      bytes += "\n";
    }
  }
  writehostfile(std::filesystem::path(path), bytes.data(), bytes.size());
}

}  // namespace

void applymapoptions(genstate& g, const cliopts& opts) {
  if (opts.maptype) g.maptype = choosemaptype(g, *opts.maptype);
  // Settings are assigned in list order, so the last entry for a member wins.
  for (const auto& [member, value] : opts.settings) g.*member = value;
  if (opts.name) g.mapname = *opts.name;
}

int statscommand(genstate& g, const cliopts& opts, std::ostream& out) {
  applymapoptions(g, opts);
  // The cast keeps the low 32 bits: seed 4294967297 gives randseed 1.
  g.randseed = static_cast<uint32_t>(g.seed);
  mapstats s;
  buildgenmap(g, &s);
  // Reads the finished tilemap, so it must come after buildgenmap.
  measurepassable(s, g.map->tilemap, passtable(g));
  const auto fields = statfields(g.seed, s);
  out << (opts.json ? statjson(fields) + "\n" : statlines(fields)) << std::flush;
  return 0;
}

int batchcommand(genstate& g, const cliopts& opts, std::ostream& out, const std::atomic<bool>& stop) {
  applymapoptions(g, opts);
  batchsettings settings;
  settings.seeds = rangeof(opts);
  settings.nametemplate = opts.name ? *opts.name : text(defaultbatchname);
  settings.save = opts.save.has_value();
  if (opts.save) choosesavemode(g, **opts.save);
  // The report of a long run must have a place to go before the run starts.
  if (opts.manifest) checkhosttarget(*opts.manifest);
  settings.force = opts.force;
  settings.yes = opts.yes;
  settings.jobs = jobsof(opts);

  progressbar bar("batch");
  std::vector<batchitem> items =
      runbatch(g, settings, [&](const batchitem&, int64_t done, int64_t total) { bar.show(done, total); },
               stop);
  for (const batchitem& item : items)
    out << "seed\t" << item.seed << '\t' << statusof(item, settings.save)
        << (item.files.empty() ? "" : "\t") << hostfiles(item.files, "\t") << '\n';
  out << std::flush;
  // The manifest is written after a stopped run too, with the items that runbatch returned.
  if (opts.manifest) {
    writemanifest(*opts.manifest, items, settings.save);
    out << "wrote\t" << *opts.manifest << '\n' << std::flush;
  }
  if (stop.load()) {
    std::cerr << "kvrand: stopped after " << items.size() << " of " << settings.seeds.size()
              << " maps.\n";
    // 130 is 128 plus 2, the number of SIGINT, as shells report a command ended by Ctrl-C.
    return 130;
  }
  return 0;
}

int searchcommand(genstate& g, const cliopts& opts, std::ostream& out, const std::atomic<bool>& stop) {
  applymapoptions(g, opts);
  searchsettings settings;
  settings.seeds = rangeof(opts);
  settings.where = parseconditions(opts.where);
  settings.top = opts.top;
  settings.first = opts.first;
  settings.jobs = jobsof(opts);
  if (opts.by) settings.by = parseby(*opts.by, settings.ascending);

  progressbar bar("search");
  const searchresult result =
      runsearch(g, settings, [&](int64_t done, int64_t total) { bar.show(done, total); }, stop);
  if (opts.json) {
    std::string hits = "[";
    for (const searchhit& h : result.hits) {
      if (hits.size() > 1) hits += ',';
      hits += statjson(statfields(h.seed, h.stats));
    }
    hits += "]";
    out << statjson({{"searched", std::to_string(result.searched)},
                     {"matched", std::to_string(result.matched)}},
                    {{"hits", hits}})
        << '\n';
  } else {
    for (const searchhit& h : result.hits) {
      bool firstfield = true;
      for (const auto& [name, value] : statfields(h.seed, h.stats)) {
        out << (firstfield ? "" : "\t") << name << '=' << value;
        firstfield = false;
      }
      out << '\n';
    }
  }
  out << std::flush;
  std::cerr << "kvrand: " << result.searched << " seeds measured, " << result.matched
            << " matched.\n";
  // The hits are already printed at this point, so a stopped search still gives what it found.
  return stop.load() ? 130 : 0;
}

}  // namespace kv
