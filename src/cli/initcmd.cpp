/*
 * Builds the init command: its help text, its one argument and the run itself. The run looks up
 * the bundled map types, changes into the target folder, has initworkspace fill in what is missing
 * there, and prints what was made. The current directory is the shared state, since initworkspace
 * is handed no folder and works where the process stands.
 */
#include "initcmd.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include "optionvalues.h"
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

std::string initfooter() {
  return "Makes DIR (default: the current folder) a workspace: a folder holding maps/,\n"
         "maps/randomizer/ (the map types and presets) and temp/ (where maps are\n"
         "assembled); every command but the ones on saved maps works in one. Missing\n"
         "folders are made; when maps/randomizer/ was missing, the bundled map types\n"
         "are copied in. No file that exists is replaced. Output: 'made PATH' for\n"
         "each folder and file made, then 'workspace DIR'.";
}

void declareinit(CLI::App& sub, initoptions& o) {
  addtextoption(sub, "DIR", o.dir, "The folder (made if missing)")->type_name("DIR");
}

int initcommand(commandenv& env, const initoptions& o) {
  std::ostream& out = env.out;
  // Looked up before the folder changes, so the search runs from where the command was started.
  const std::optional<fs::path> bundled = bundledtypes();
  if (o.dir) {
    const fs::path dir = *o.dir;
    std::error_code ec;
    // The folder itself may be new; the one it is in must exist.
    if (!fs::is_directory(dir, ec) && !fs::create_directory(dir, ec) && ec)
      throwioerror(ec.value(), dir.string());
    // A path that is no folder but slipped past the test above fails here, before anything is
    // made.
    fs::current_path(dir, ec);
    if (ec) throwioerror(ec.value(), dir.string());
  }
  // The call finishes before the first line is printed, so an error thrown in it leaves no "made"
  // lines.
  for (const text& made : initworkspace(bundled)) out << "made\t" << hostpath(made).string() << '\n';
  std::error_code ec;
  out << "workspace\t" << fs::current_path(ec).string() << '\n' << std::flush;
  // Only a warning: the folders exist by now and the status stays 0.
  if (!bundled)
    std::cerr << "kvrand: no bundled map types were found: add map types to maps/randomizer/.\n";
  return 0;
}

}  // namespace kv
