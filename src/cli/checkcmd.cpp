#include "checkcmd.h"

#include <filesystem>

#include "authoring/typecheck.h"
#include "authoring/coveragesheet.h"
#include "authoring/pngimage.h"
#include "platform/errors.h"

namespace kv {
namespace {

std::string plural(int count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

void writetext(const std::vector<typereport>& reports, std::ostream& out) {
  for (const typereport& r : reports) {
    const int errors = r.count(severity::error), warnings = r.count(severity::warning);
    out << r.file << ": type " << r.index << " \"" << r.name << "\": ";
    if (errors == 0 && warnings == 0) {
      out << "no problems\n";
      continue;
    }
    out << plural(errors, "error") << ", " << plural(warnings, "warning") << '\n';
    for (const finding& f : r.findings) {
      out << f.file;
      if (f.line > 0) out << ':' << f.line;
      out << ": " << (f.level == severity::error ? "error" : "warning") << ": ";
      if (!f.key.empty()) out << f.key << ": ";
      out << f.message << "\n    -> " << f.advice << '\n';
    }
  }
}

}  // namespace

int checkcommand(const text& mapsdir, const cliopts& opts, std::ostream& out) {
  const std::vector<typereport> reports = checkmaptypes(mapsdir, opts.checktypes);
  if (opts.sheet) {
    if (reports.size() != 1)
      throw refusal("Для --sheet укажите ровно один тип карты (сейчас выбрано " +
                    std::to_string(reports.size()) + ").");
    writepng(std::filesystem::path(*opts.sheet), coveragesheet(reports.front(), mapsdir));
  }
  if (opts.json) {
    out << reportjson(reports);
  } else {
    writetext(reports, out);
    if (opts.sheet) out << "wrote\t" << *opts.sheet << '\n';
  }
  for (const typereport& r : reports)
    if (r.count(severity::error) > 0) return 1;
  return 0;
}

}  // namespace kv
