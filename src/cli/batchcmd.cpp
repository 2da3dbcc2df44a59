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
#include "platform/stdoutput.h"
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

// The manifest's text, CSV or JSON (by the file name's ending; CSV on
// standard output): its head, a row a map, its tail.
struct manifestformat {
  bool json = false;
  bool save = false;

  std::string head() const {
    if (json) return "[\n";
    std::string bytes = "seed,name,status,files";
    for (const auto& [field, value] : statfields(0, mapstats{}))
      if (field != "seed") bytes += "," + field;
    return bytes + "\n";
  }

  std::string row(const batchitem& item, bool first) const {
    if (json) {
      std::string files = "[";
      for (const text& f : item.files) {
        if (files.size() > 1) files += ',';
        files += jsonstring(hostpath(f).string());
      }
      files += "]";
      return (first ? "  " : ",\n  ") +
             statjson(manifestfields(item, "null"), {{"name", jsonstring(toutf8(item.name))},
                                                     {"status", jsonstring(statusof(item, save))},
                                                     {"files", files}});
    }
    std::string bytes = std::to_string(item.seed) + "," + csvfield(toutf8(item.name)) + "," +
                        statusof(item, save) + "," + csvfield(hostfiles(item.files, ";"));
    for (const auto& [field, value] : manifestfields(item, ""))
      if (field != "seed") bytes += "," + value;
    return bytes + "\n";
  }

  std::string tail(bool rows) const {
    if (!json) return {};
    return rows ? "\n]\n" : "]\n";
  }
};

text nametemplate(const batchoptions& o) { return o.map.name ? *o.map.name : text(defaultbatchname); }

}  // namespace

std::string batchfooter() {
  return mapoptionsnote("Random-{seed}") +
         "Makes the map of every seed of --seeds (A-B, or A+N for N seeds from A), with\n"
         "the other settings as 'generate' takes them; --name is a pattern in which\n"
         "{seed} stands for the seed. With --save each map is\n"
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
         "statistics of 'kvrand stats' (--manifest - writes it as CSV on standard\n"
         "output in place of the lines). A progress bar goes to standard error on a\n"
         "terminal. Ctrl-C, an error or a closed standard output stops after the maps\n"
         "under way: every map made is listed and in the manifest, no file is left half\n"
         "written; the status is then 130, 1 or 141.";
}

void declarebatch(CLI::App& sub, batchoptions& o) {
  declaremapoptions(sub, o.map, false, "Map name pattern, UTF-8, {seed} for the seed");
  declareseedoptions(sub, o.seeds);
  declaresave(sub, o.save, o.yes, "Save every map in this format");
  sub.add_flag("--force", o.force, "Replace maps that exist already");
  addtextoption(sub, "--manifest", o.manifest,
                "Write seeds, files and statistics (CSV or JSON; - for CSV on standard output)")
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
  // With the manifest on standard output, it takes the place of the lines.
  const bool manifestout = opts.manifest && *opts.manifest == stdoutname;
  const bool manifestfile = opts.manifest && !manifestout;
  // The report of a long run must have a place to go before the run starts.
  if (manifestfile) checkhosttarget(*opts.manifest);
  settings.force = opts.force;
  settings.yes = opts.yes;
  settings.jobs = jobsof(opts.seeds);
  // And not one where it would replace a map of the pack.
  if (manifestfile && packsaves(g, settings, std::filesystem::path(*opts.manifest)))
    throw refusal("--manifest " + *opts.manifest +
                  " is the name of a file of the pack's own maps: the manifest would replace that map. "
                  "Nothing made; give the manifest another name.");

  progressbar bar("batch");
  const manifestformat format{opts.manifest && opts.manifest->ends_with(".json"), settings.save};
  // The manifest file, written row by row into a temporary beside it (a pack
  // of millions of maps keeps no rows in memory) and put in place at the end.
  std::optional<replacingfile> manifest;
  if (manifestfile) {
    // A pack killed outright left its temporary there: gone once its run is
    // (a file the user names clears such leftovers of its folder).
    manifest.emplace(std::filesystem::path(*opts.manifest), naming::user);
    const std::string head = format.head();
    manifest->file().write(head.data(), head.size());
  }
  int64_t made = 0;
  // A reader of standard output that goes away (a closed pipe) ends the pack
  // as Ctrl-C does.
  bool closed = false;
  const auto say = [&](const std::string& line) {
    bar.clear();
    out << line;
    try {
      flushstdout(out);
    } catch (const outputclosed&) {
      closed = true;
    }
  };
  batchsinks sinks;
  sinks.progress = [&](int64_t done, int64_t total) { bar.show(done, total); };
  // Each map's line as soon as it and those before it are made.
  sinks.made = [&](const batchitem& item) {
    const bool first = made++ == 0;
    if (!closed) {
      if (manifestout) {
        say((first ? format.head() : std::string()) + format.row(item, first));
      } else {
        say("seed\t" + std::to_string(item.seed) + '\t' + statusof(item, settings.save) +
            (item.files.empty() ? "" : "\t") + hostfiles(item.files, "\t") + '\n');
      }
    }
    if (manifest) {
      const std::string row = format.row(item, first);
      try {
        manifest->file().write(row.data(), row.size());
      } catch (...) {
        // A manifest that cannot take its rows ends the pack: the maps made
        // are listed, and the older manifest stays.
        manifest.reset();
        throw;
      }
    }
    return !closed;
  };
  // What was made is listed and in the manifest however the pack ends.
  const auto finish = [&] {
    if (manifestout) {
      if (made == 0 && !closed) say(format.head());
      return;
    }
    if (!manifest) return;
    const std::string tail = format.tail(made > 0);
    manifest->file().write(tail.data(), tail.size());
    manifest->commit();
    if (!closed) say("wrote\t" + *opts.manifest + '\n');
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
  if (closed) {
    std::cerr << "kvrand: standard output closed; stopped after " << howfar() << ".\n";
    return outputclosedstatus;
  }
  if (env.stop.load()) {
    std::cerr << "kvrand: stopped after " << howfar() << ".\n";
    return 130;
  }
  return 0;
}

}  // namespace kv
