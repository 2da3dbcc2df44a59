#include "batchcmd.h"

#include <filesystem>
#include <iostream>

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

// The manifest as CSV or JSON (by the file name's ending; CSV on standard
// output), written under a temporary name and renamed, so that a manifest is
// never half written.
void writemanifest(const std::string& path, const std::vector<batchitem>& items, bool save) {
  std::string bytes;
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
      bytes += "  " + statjson(manifestfields(item, "null"), {{"name", jsonstring(toutf8(item.name))},
                                                              {"status", jsonstring(statusof(item, save))},
                                                              {"files", files}});
      bytes += i + 1 < items.size() ? ",\n" : "\n";
    }
    bytes += "]\n";
  } else {
    bytes = "seed,name,status,files";
    for (const auto& [field, value] : statfields(0, mapstats{}))
      if (field != "seed") bytes += "," + field;
    bytes += "\n";
    for (const batchitem& item : items) {
      bytes += std::to_string(item.seed) + "," + csvfield(toutf8(item.name)) + "," + statusof(item, save) +
               "," + csvfield(hostfiles(item.files, ";"));
      for (const auto& [field, value] : manifestfields(item, ""))
        if (field != "seed") bytes += "," + value;
      bytes += "\n";
    }
  }
  if (path == stdoutname) {
    writestdout(bytes.data(), bytes.size());
  } else {
    writehostfile(std::filesystem::path(path), bytes.data(), bytes.size());
  }
}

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
         "or many) make the pack together. --jobs N maps at once (default: every core).\n"
         "Output lines: 'seed<TAB>S<TAB>wrote|kept|made<TAB>FILES' per map, in seed\n"
         "order; --manifest FILE.csv or FILE.json adds the statistics of 'kvrand stats'\n"
         "(--manifest - writes it as CSV on standard output in place of the lines).\n"
         "A progress bar goes to standard error on a terminal. Ctrl-C stops after the\n"
         "maps under way: no file is left half written.";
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
  // The report of a long run must have a place to go before the run starts.
  if (opts.manifest && !manifestout) checkhosttarget(*opts.manifest);
  settings.force = opts.force;
  settings.yes = opts.yes;
  settings.jobs = jobsof(opts.seeds);

  progressbar bar("batch");
  std::vector<batchitem> items = runbatch(
      g, settings, [&](const batchitem&, int64_t done, int64_t total) { bar.show(done, total); }, env.stop);
  if (!manifestout)
    for (const batchitem& item : items)
      out << "seed\t" << item.seed << '\t' << statusof(item, settings.save) << (item.files.empty() ? "" : "\t")
          << hostfiles(item.files, "\t") << '\n';
  out << std::flush;
  if (opts.manifest) {
    writemanifest(*opts.manifest, items, settings.save);
    if (!manifestout) out << "wrote\t" << *opts.manifest << '\n' << std::flush;
  }
  if (env.stop.load()) {
    std::cerr << "kvrand: stopped after " << items.size() << " of " << settings.seeds.size() << " maps.\n";
    return 130;
  }
  return 0;
}

}  // namespace kv
