/*
 * Runs the map-type checker on the chosen types and prints its findings. declarecheck binds the
 * options to a checkoptions, which checkcommand hands to checkmaptypes. The reports that come back
 * feed the sheet, the JSON or text output and the exit status, in that order.
 */
#include "checkcmd.h"

#include <filesystem>

#include "authoring/typecheck.h"
#include "authoring/coveragesheet.h"
#include "authoring/pngimage.h"
#include "optionvalues.h"
#include "platform/errors.h"

namespace kv {
namespace {

// Adds an "s" for every count but 1: "0 errors", "1 error", "2 errors".
std::string plural(int count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

void writetext(const std::vector<typereport>& reports, std::ostream& out) {
  for (const typereport& r : reports) {
    const int errors = r.count(severity::error), warnings = r.count(severity::warning);
    out << r.file << ": type " << r.index << " \"" << r.name << "\": ";
    // A type without errors or warnings gets its single line and no list.
    if (errors == 0 && warnings == 0) {
      out << "no problems\n";
      continue;
    }
    out << plural(errors, "error") << ", " << plural(warnings, "warning") << '\n';
    for (const finding& f : r.findings) {
      out << f.file;
      // The line number is printed only when above 0, and the key below only when there is one, so
      // a finding about a whole file starts with just "FILE: ".
      if (f.line > 0) out << ':' << f.line;
      out << ": " << (f.level == severity::error ? "error" : "warning") << ": ";
      if (!f.key.empty()) out << f.key << ": ";
      out << f.message << "\n    -> " << f.advice << '\n';
    }
  }
}

}  // namespace

std::string checkfooter() {
  return "Reads every file of each map type and explains every problem: the file, the\n"
         "line or key, what was found and what to do. TYPE is a list number (as in\n"
         "'kvrand types'), a name or a description file; every type when none is\n"
         "given. Each type is checked on its own, so a broken one hides no other.\n"
         "Output: a line per type, then one per problem:\n"
         "  FILE[:LINE]: error|warning: [KEY: ]what was found\n"
         "      -> what to do\n"
         "--json writes the same as one JSON object. --sheet FILE.png draws every\n"
         "neighbour mask m (column m mod 16, row m div 16) with the tile the rules\n"
         "give it; frames: green a coast tile, red a fallback to water, orange rules\n"
         "that disagree, grey made land, black mask 0.\n"
         "A type with errors ends the check with status 1; warnings alone with 0.";
}

// The options write into o while the command line is parsed, so o must outlive sub. The two checks
// on --sheet run then as well, before checkcommand starts.
void declarecheck(CLI::App& sub, checkoptions& o) {
  sub.add_option("TYPE", o.types, "List number, name or description file")->type_name("TYPE");
  sub.add_flag("--json", o.json, "Write the report as JSON");
  addtextoption(sub, "--sheet", o.sheet, "Draw the coverage sheet of one type as PNG")
      ->type_name("FILE.png")
      ->check(fileonly())
      ->check(pngname());
}

int checkcommand(commandenv& env, const checkoptions& opts) {
  const text& mapsdir = env.g.mapsdir;
  std::ostream& out = env.out;
  // A name that matches no type is the one refusal of the reading.
  const std::vector<typereport> reports = asusage([&] { return checkmaptypes(mapsdir, opts.types); });
  // Comes before any output: with three types chosen the command is refused and nothing is
  // printed, and a sheet that fails to be written leaves no report either.
  if (opts.sheet) {
    if (reports.size() != 1)
      throw usageerror("--sheet draws one map type: name exactly one (now " + std::to_string(reports.size()) +
                       " are chosen).");
    writepng(std::filesystem::path(*opts.sheet), coveragesheet(reports.front(), mapsdir));
  }
  // The "wrote" line belongs to the text form only; after the JSON object it would spoil the
  // output for a program that parses it.
  if (opts.json) {
    out << reportjson(reports);
  } else {
    writetext(reports, out);
    if (opts.sheet) out << "wrote\t" << *opts.sheet << '\n';
  }
  // Tested after all output, so the first type with an error can settle the status without cutting
  // the report short.
  for (const typereport& r : reports)
    if (r.count(severity::error) > 0) return 1;
  return 0;
}

}  // namespace kv
