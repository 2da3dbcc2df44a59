#include "initcmd.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/userworkspace.h"
#include "platform/workspaceinit.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

// The map types that come with kvrand: installed, beside it under share/;
// run from its build tree, the source tree's data/maps.
std::optional<fs::path> bundledtypes() {
  if (auto installed = bundledmaps(executablepath())) return installed;
  std::error_code ec;
  const fs::path source = KV_SOURCE_MAPS;
  if (fs::is_directory(source, ec)) return source;
  return std::nullopt;
}

}  // namespace

void initcommand(const cliopts& opts, std::ostream& out) {
  const std::optional<fs::path> bundled = bundledtypes();
  if (opts.initdir) {
    const fs::path dir = *opts.initdir;
    std::error_code ec;
    // The folder itself may be new; the one it is in must exist.
    if (!fs::is_directory(dir, ec) && !fs::create_directory(dir, ec) && ec)
      throwioerror(ec.value(), dir.string());
    fs::current_path(dir, ec);
    if (ec) throwioerror(ec.value(), dir.string());
  }
  for (const text& made : initworkspace(bundled)) out << "made\t" << hostpath(made).string() << '\n';
  std::error_code ec;
  out << "workspace\t" << fs::current_path(ec).string() << '\n' << std::flush;
  if (!bundled)
    std::cerr << "kvrand: no bundled map types were found: add map types to maps/randomizer/.\n";
}

}  // namespace kv
