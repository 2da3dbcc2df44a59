#include "batchcmd.h"

#include <filesystem>
#include <iostream>
#include <optional>

#include "app/mapbatch.h"
#include "optionvalues.h"
#include "output/savemodes.h"
#include "platform/files.h"
#include "platform/hostfiles.h"
#include "platform/replacingfile.h"
#include "progressbar.h"
#include "statsformat.h"

namespace kv {
namespace {

std::string hostfiles(const std::vector<text>& files, const char* separator) {
  std::string out;
  for (const text& f : files) {
    if (!out.empty()) out += separator;
    out += hostpath(f).string();
  }
  return out;
}

const char* statusof(const batchitem& item, bool save) {
  if (!save) return "made";
  return item.kept ? "kept" : "wrote";
}

// The statistics of a manifest row; those not known for a kept map (see
// batchitem) are given as unknown.
std::vector<std::pair<std::string, std::string>> manifestfields(const batchitem& item, const char* unknown) {
  auto fields = statfields(item.seed, item.stats);
  if (!item.measured)
    for (auto& [field, value] : fields)
      if (field != "seed" && field != "width" && field != "height" && field != "cells" && field != "passable")
        value = unknown;
  return fields;
}

// The manifest as CSV or JSON (by the file name's ending), a row as each map
// is made; written at the end under a temporary name and renamed, so that a
// manifest is never half written, also when the pack ends early.
class manifest {
 public:
  manifest(std::string path, bool save) : path_(std::move(path)), save_(save) {
    json_ = path_.size() >= 5 && path_.compare(path_.size() - 5, 5, ".json") == 0;
    if (json_) {
      bytes_ = "[\n";
      return;
    }
    bytes_ = "seed,name,status,files";
    for (const auto& [field, value] : statfields(0, mapstats{}))
      if (field != "seed") bytes_ += "," + field;
    bytes_ += "\n";
  }

  void add(const batchitem& item) {
    if (json_) {
      std::string files = "[";
      for (const text& f : item.files) {
        if (files.size() > 1) files += ',';
        files += jsonstring(hostpath(f).string());
      }
      files += "]";
      if (rows_ > 0) bytes_ += ",\n";
      bytes_ += "  " + statjson(manifestfields(item, "null"), {{"name", jsonstring(toutf8(item.name))},
                                                               {"status", jsonstring(statusof(item, save_))},
                                                               {"files", files}});
    } else {
      bytes_ += std::to_string(item.seed) + "," + csvfield(toutf8(item.name)) + "," + statusof(item, save_) + "," +
                csvfield(hostfiles(item.files, ";"));
      for (const auto& [field, value] : manifestfields(item, ""))
        if (field != "seed") bytes_ += "," + value;
      bytes_ += "\n";
    }
    ++rows_;
  }

  void write() {
    std::string bytes = bytes_;
    if (json_) bytes += rows_ > 0 ? "\n]\n" : "]\n";
    writehostfile(std::filesystem::path(path_), bytes.data(), bytes.size());
  }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool save_;
  bool json_ = false;
  std::string bytes_;
  int64_t rows_ = 0;
};

text nametemplate(const batchoptions& o) { return o.map.name ? *o.map.name : text(defaultbatchname); }

}  // namespace

std::string batchfooter() {
  return mapoptionsnote() +
         "Makes the map of every seed of --seeds (A-B, or A+N for N seeds from A), with\n"
         "the other settings as 'generate' takes them; --name is a pattern in which\n"
         "{seed} stands for the seed (default \"Random-{seed}\"). With --save each map is\n"
         "written byte for byte as 'kvrand generate --seed S --name NAME --save MODE'\n"
         "writes it; a map whose files all exist and read as a map of this size and\n"
         "type is kept (and reported) unless --force, one with a file missing is made\n"
         "again, and other files under the pack's names are replaced only with --force.\n"
         "--shard I/N takes every N-th seed from the I-th on, so N runs (on one machine\n"
         "or many) make the pack together. --jobs N maps at once (default: every core;\n"
         "no more than the machine runs at once). Packs side by side in one folder wait\n"
         "for each other on a map name, never mixing two maps under it.\n"
         "Output lines: 'seed<TAB>S<TAB>wrote|kept|made<TAB>FILES' per map, in seed\n"
         "order, as the maps are made; --manifest FILE.csv or FILE.json adds the\n"
         "statistics of 'kvrand stats'. A progress bar goes to standard error on a\n"
         "terminal. Ctrl-C, an error or a closed standard output stops after the maps\n"
         "under way: every map made is listed and in the manifest, no file is left half\n"
         "written; the status is then 130, 1 or 141.";
}

void declarebatch(CLI::App& sub, batchoptions& o) {
  declaremapoptions(sub, o.map, false, "Map name pattern, UTF-8, {seed} for the seed");
  declareseedoptions(sub, o.seeds);
  declaresave(sub, o.save, o.yes, "Save every map in this format");
  sub.add_flag("--force", o.force, "Replace maps that exist already");
  addtextoption(sub, "--manifest", o.manifest, "Write seeds, files and statistics (CSV or JSON)")
      ->type_name("FILE");
  sub.callback([&o] {
    const seedrange range = seedsof(o.seeds);
    asusage([&] { checkbatchnames(nametemplate(o), range.size(), o.save != nullptr); });
  });
}

int batchcommand(commandenv& env, const batchoptions& opts) {
  genstate& g = env.g;
  std::ostream& out = env.out;
  applymapoptions(g, opts.map);
  batchsettings settings;
  settings.seeds = seedsof(opts.seeds);
  settings.nametemplate = nametemplate(opts);
  settings.save = opts.save != nullptr;
  if (opts.save) choosesavemode(g, *opts.save);
  // The report of a long run must have a place to go before the run starts.
  if (opts.manifest) checkhosttarget(*opts.manifest);
  settings.force = opts.force;
  settings.yes = opts.yes;
  settings.jobs = jobsof(opts.seeds);

  progressbar bar("batch");
  std::optional<manifest> rows;
  if (opts.manifest) rows.emplace(*opts.manifest, settings.save);
  int64_t made = 0;
  // Each map's line as soon as it and those before it are made; a reader
  // that goes away (a closed pipe) ends the pack as Ctrl-C does.
  bool outputclosed = false;
  batchsinks sinks;
  sinks.progress = [&](int64_t done, int64_t total) { bar.show(done, total); };
  sinks.made = [&](const batchitem& item) {
    ++made;
    if (rows) rows->add(item);
    if (outputclosed) return false;
    bar.clear();
    out << "seed\t" << item.seed << '\t' << statusof(item, settings.save) << (item.files.empty() ? "" : "\t")
        << hostfiles(item.files, "\t") << '\n' << std::flush;
    outputclosed = !out;
    return !outputclosed;
  };
  // What was made is listed and in the manifest however the pack ends.
  const auto finish = [&] {
    if (!rows) return;
    rows->write();
    if (!outputclosed) out << "wrote\t" << rows->path() << '\n' << std::flush;
  };
  const auto howfar = [&] { return std::to_string(made) + " of " + std::to_string(settings.seeds.size()) + " maps"; };
  try {
    runbatch(g, settings, sinks, env.stop);
  } catch (const std::exception&) {
    // A pack refused, or failed, before its first map changed nothing, and
    // says no more than why.
    if (made == 0) throw;
    finish();
    std::cerr << "kvrand: the pack ended with an error after " << howfar() << ", listed above.\n";
    throw;
  }
  finish();
  if (outputclosed) {
    std::cerr << "kvrand: standard output closed; stopped after " << howfar() << ".\n";
    return 141;
  }
  if (env.stop.load()) {
    std::cerr << "kvrand: stopped after " << howfar() << ".\n";
    return 130;
  }
  return 0;
}

}  // namespace kv
