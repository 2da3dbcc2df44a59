/*
 * Declares the command-line options that several commands share and turns their values into
 * settings, seed ranges and job counts. The declare functions store what was typed into option
 * structs, mostly as optionals, so an option not given stays distinct from one given its default.
 * applymapoptions, seedsof, jobsof and progressof are called after parsing and interpret those
 * values. The option structs must therefore outlive the parsing, since the callbacks hold
 * references to them.
 */
#include "mapoptions.h"

#include <iostream>

#include "app/maptypechoice.h"
#include "app/maskfile.h"
#include "app/parallel.h"
#include "generation/settings.h"
#include "platform/shown.h"
#include "optionvalues.h"

namespace kv {

namespace {

// The start-up values, as the window starts with them.
std::string startvalues(const char* name) {
  // Built from the same table as the options, so the help follows a changed start value by itself.
  std::vector<std::string> items = {"--type 0"};
  for (const settingrow& r : numericsettings())
    items.push_back(std::string(r.option) + " " + std::to_string(r.startvalue));
  items.push_back(std::string("--name \"") + name + "\".");
  std::string s = "The settings start at the window's:";
  size_t linelength = s.size();
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
    // Wraps at 78 columns, counting the space before the item and its comma: the opening line has
    // 35 characters, so "--type 0," brings it to 45 and stays on it.
    if (linelength + 1 + item.size() > 78) {
      s += "\n" + item;
      linelength = item.size();
    } else {
      s += " " + item;
      linelength += 1 + item.size();
    }
  }
  return s + "\n";
}

}  // namespace

void declaremapoptions(CLI::App& sub, mapoptions& o, bool withseed, const char* namehelp) {
  addtextoption(sub, "--type", o.maptype, "Map type: list number or name (see 'kvrand types')")
      ->type_name("TYPE");
  for (const settingrow& r : numericsettings()) {
    // With withseed false the seed option is not declared at all, so giving it is an error and not
    // silently ignored.
    if (!withseed && r.member == &gensettings::seed) continue;
    sub.add_option_function<std::string>(
           r.option,
           [&o, member = r.member](const std::string& s) {
             o.settings.emplace_back(member, *decimalint32(s));
           },
           r.help)
        ->type_name("INT32")
        ->check(int32validator());
  }
  sub.add_option_function<std::string>(
         "--name", [&o](const std::string& s) { o.name = *tocp1251(s); }, namehelp)
      ->check(cp1251validator());
  // The accepted names come from symmetries(), but the help text below lists them by hand and must
  // be kept in step.
  std::vector<std::string> symmetrynames;
  for (symmetry s : symmetries()) symmetrynames.emplace_back(symmetryname(s));
  sub.add_option_function<std::string>(
         "--symmetry", [&o](const std::string& s) { o.sym = *symmetrynamed(s); },
         "Symmetric land and obstacles: none, mirror-x, mirror-y, mirror-xy, rotate180, rotate90 (square maps)")
      ->check(CLI::IsMember(symmetrynames))
      ->type_name("KIND");
  addnumberoption(sub, "--margin", o.margin, 0, "Keep land this many cells away from every edge")->type_name("N");
  addtextoption(sub, "--mask", o.mask, "PNG picture: land where light, water where dark, islands and lakes on top")
      ->type_name("FILE.png");
}

void warncaveat(const gencatalogue& g, size_t type) {
  // An index past the end of the list is passed over without a warning, so callers need not check
  // it first.
  if (type < g.maptypes.size() && !g.maptypes[type].caveat.empty())
    std::cerr << "kvrand: предупреждение: " << shownmessage(g.maptypes[type].caveat) << '\n';
}

// Changes only what was given; everything else in g keeps its value. The type is settled first, so
// the caveat concerns the type in force, whether chosen by --type or already in g.
void applymapoptions(genstate& g, const mapoptions& o) {
  if (o.maptype) g.maptype = asusage([&] { return choosemaptype(g, *o.maptype); });
  warncaveat(g, g.maptype);
  for (const auto& [member, value] : o.settings) g.*member = value;
  if (o.name) g.mapname = *o.name;
  if (o.sym) g.plan.sym = *o.sym;
  if (o.margin) g.plan.margin = *o.margin;
  // The picture is read here, not while parsing, so an unreadable mask shows up only when the
  // options are applied, after the other fields are set.
  if (o.mask) g.plan.mask = readmaskfile(std::filesystem::path(*o.mask));
}

std::string mapoptionsnote(const char* name) {
  return "Numbers are signed 32-bit decimal integers, used as given (no clamping).\n" + startvalues(name);
}

void declarefigureoptions(CLI::App& sub, statparams& figures) {
  sub.add_option_function<std::string>(
         "--big", [&figures](const std::string& s) { figures.big = *decimalint32(s); },
         "bigislands counts islands of at least K cells (default 100)")
      ->check(atleast(1))
      ->type_name("K");
  addnumberoption(sub, "--parts", figures.parts, 1,
                  "parts compares N strips of columns (default: the symmetry's parts, else 2)")
      ->type_name("N");
}

void declareseedoptions(CLI::App& sub, seedoptions& o) {
  sub.add_option("--seeds", o.seeds, "Seeds A-B, or A+N for N seeds from A")->type_name("RANGE")->required();
  addtextoption(sub, "--shard", o.shard, "Take part I of N of the seeds")->type_name("I/N");
  addnumberoption(sub, "--jobs", o.jobs, 1, "Maps at once (default: every core)")->type_name("N");
  sub.add_option("--progress", o.progress,
                 "bar (on a terminal, the default), none, or lines: a line on standard error every 60 seconds "
                 "(lines:SECONDS, 1 to 86400) and at the end")
      ->type_name("MODE");
}

progressstyle progressof(const seedoptions& o) {
  return asusage([&] { return parseprogress(o.progress); });
}

seedrange seedsof(const seedoptions& o) {
  seedrange range = asusage([&] { return parseseedrange(o.seeds); });
  // The range must be parsed first, as parseshard writes the shard into it.
  if (o.shard) asusage([&] { parseshard(*o.shard, range); });
  return range;
}

// On a machine running 8 threads, no --jobs gives 8, --jobs 3 gives 3, and --jobs 32 gives 8 with
// a line on standard error.
int jobsof(const seedoptions& o) {
  const int machine = machinejobs();
  if (!o.jobs) return machine;
  // More jobs than the machine runs at once make nothing sooner; each holds
  // a map and a thread, and hundreds of them exhaust a process's limits.
  if (*o.jobs > machine) {
    std::cerr << "kvrand: --jobs " << *o.jobs << " lowered to " << machine << ", the threads this machine runs at once.\n";
    return machine;
  }
  return *o.jobs;
}

// save is a reference to the caller's pointer: it is set only when --save is given, so what the
// caller put there beforehand is the default. IsMember admits just the names in savemodes(), the
// table savemodenamed is asked about.
void declaresave(CLI::App& sub, const savemoderow*& save, bool& yes, const char* savehelp) {
  std::vector<std::string> names;
  for (const savemoderow& r : savemodes()) names.emplace_back(r.name);
  sub.add_option_function<std::string>(
         "--save", [&save](const std::string& s) { save = savemodenamed(s); }, savehelp)
      ->check(CLI::IsMember(names))
      ->type_name("MODE");
  sub.add_flag("--yes", yes, "Answer Yes to the classic size question");
}

}  // namespace kv
