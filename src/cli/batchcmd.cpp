#include "batchcmd.h"

#include <filesystem>
#include <iostream>
#include <optional>

#include "app/mapbatch.h"
#include "manifestwriter.h"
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
    progressof(o.seeds);
    asusage([&] { checkbatchnames(nametemplate(o), range.size(), o.save != nullptr); });
  });
}

namespace {

// The pack's settings from the options, its save mode chosen in g.
batchsettings settingsof(genstate& g, const batchoptions& opts) {
  applymapoptions(g, opts.map);
  batchsettings settings;
  settings.seeds = seedsof(opts.seeds);
  settings.nametemplate = nametemplate(opts);
  settings.save = opts.save != nullptr;
  if (opts.save) choosesavemode(g, *opts.save);
  settings.force = opts.force;
  settings.yes = opts.yes;
  settings.jobs = jobsof(opts.seeds);
  return settings;
}

// The report of a long run must have a place to go before the run starts,
// and not one where it would replace a map of the pack.
void checkmanifest(const genstate& g, const batchsettings& settings, const std::string& manifest) {
  checkhosttarget(manifest);
  checkhosttarget(recordpath(manifest));
  if (packsaves(g, settings, std::filesystem::path(manifest)) ||
      packsaves(g, settings, recordpath(manifest)))
    throw refusal("--manifest " + manifest +
                  " is the name of a file of the pack's own maps: the manifest would replace that map. "
                  "Nothing made; give the manifest another name.");
}

// Where the pack's maps are reported as they are made: a line each on
// standard output (or the manifest there), the manifest file, the progress bar.
struct batchreport {
  batchreport(std::ostream& o, const batchoptions& b, const manifestformat& f)
      : out(o), opts(b), format(f), bar("batch", progressof(b.seeds), "maps") {}

  std::ostream& out;
  const batchoptions& opts;
  manifestformat format;
  bool manifestout = false;  // the manifest on standard output, in place of the lines
  progressbar bar;
  std::optional<manifestwriter> manifest;
  int64_t made = 0;
  // A reader of standard output that goes away (a closed pipe) ends the pack
  // as Ctrl-C does.
  bool closed = false;

  void say(const std::string& line) {
    bar.clear();
    out << line;
    try {
      flushstdout(out);
    } catch (const outputclosed&) {
      closed = true;
    }
  }

  // Each map's line as soon as it and those before it are made.
  bool add(const batchitem& item) {
    const bool first = made++ == 0;
    if (!closed && manifestout) say((first ? format.head() : std::string()) + format.row(item, first));
    if (!closed && !manifestout)
      say("seed\t" + std::to_string(item.seed) + '\t' + statusof(item, format.save) +
          (item.files.empty() ? "" : "\t") + hostfiles(item.files, "\t") + '\n');
    if (manifest) manifest->add(item);
    return !closed;
  }

  // What was made is listed and in the manifest however the pack ends.
  void finish(bool complete) {
    if (manifestout && made == 0 && !closed) say(format.head());
    if (!manifest || manifest->failed()) return;
    manifest->finish(complete);
    if (!closed) say("wrote\t" + *opts.manifest + '\n');
  }
};

}  // namespace

int batchcommand(commandenv& env, const batchoptions& opts) {
  genstate& g = env.g;
  const batchsettings settings = settingsof(g, opts);
  const bool manifestfile = opts.manifest && *opts.manifest != stdoutname;
  if (manifestfile) checkmanifest(g, settings, *opts.manifest);
  batchreport report(env.out, opts, {opts.manifest && opts.manifest->ends_with(".json"), settings.save});
  report.manifestout = opts.manifest && !manifestfile;
  if (manifestfile) {
    const packrecord record{packrun(g, settings, opts.save ? opts.save->name : nullptr), settings.seeds.shard,
                            settings.seeds.shards, false, 0};
    report.manifest.emplace(std::filesystem::path(*opts.manifest), report.format, record);
  }
  batchsinks sinks;
  sinks.progress = [&](int64_t done, int64_t total) { report.bar.show(done, total); };
  sinks.made = [&](const batchitem& item) { return report.add(item); };
  const auto howfar = [&] { return std::to_string(report.made) + " of " + std::to_string(settings.seeds.size()) + " maps"; };
  try {
    runbatch(g, settings, sinks, env.stop);
  } catch (const std::exception&) {
    // A pack refused, or failed, before its first map changed nothing, and
    // says no more than why.
    if (report.made == 0) throw;
    report.finish(false);
    std::cerr << "kvrand: the pack ended with an error after " << howfar() << ", listed above.\n";
    throw;
  }
  report.finish(!report.closed && !env.stop.load() && report.made == settings.seeds.size());
  if (report.closed) {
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
