/*
 * Finds out whether the program runs installed and, if so, moves it into a folder of the user's
 * own. enteruserworkspace drives the rest: the executable's path leads to the bundled maps, the
 * environment to the workspace, which is then prepared and entered. If either place is missing,
 * the current directory stays as it is.
 */
#include "platform/userworkspace.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/errors.h"

namespace fs = std::filesystem;

namespace kv {

namespace {

void check(const std::error_code& ec, const fs::path& path) {
  if (ec) throwioerror(ec.value(), path.string());
}

}  // namespace

std::optional<fs::path> bundledmaps(const fs::path& exe) {
  if (exe.empty()) return std::nullopt;
  // For /opt/bin/tool this gives /opt/share/korvane-randomizer/maps.
  const fs::path maps = exe.parent_path().parent_path() / "share" / "korvane-randomizer" / "maps";
  std::error_code ec;
  if (exe.parent_path().filename() != "bin" || !fs::is_directory(maps, ec)) return std::nullopt;
  return maps;
}

fs::path userworkspace() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is passed over in favour of HOME.
  if (data && *data == '/') return fs::path(data) / "korvane-randomizer";
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".local" / "share" / "korvane-randomizer";
  return {};
}

void prepareworkspace(const fs::path& bundled, const fs::path& workspace) {
  std::error_code ec;
  // symlink_status does not follow links, so even a dangling link counts as an existing workspace.
  if (!fs::exists(fs::symlink_status(workspace, ec))) {
    // Copied under a temporary name and renamed, so that a start that fails
    // half-way does not leave a workspace that would be kept as it is.
    fs::create_directories(workspace.parent_path(), ec);
    check(ec, workspace.parent_path());
    // The partial copy lies beside the workspace, where the rename normally stays within one file
    // system.
    const fs::path partial = workspace.string() + ".partial";
    fs::remove_all(partial, ec);
    fs::create_directory(partial, ec);
    check(ec, partial);
    fs::copy(bundled, partial / "maps", fs::copy_options::recursive, ec);
    check(ec, bundled);
    fs::rename(partial, workspace, ec);
    check(ec, workspace);
  }
  // Runs for an existing workspace too; create_directories reports no error for folders already
  // there.
  for (const fs::path& folder : {workspace / "maps" / "randomizer", workspace / "temp"}) {
    fs::create_directories(folder, ec);
    check(ec, folder);
  }
}

fs::path executablepath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // An empty path makes bundledmaps report no installation.
  return ec ? fs::path() : exe;
}

std::optional<fs::path> enteruserworkspace() {
  const auto bundled = bundledmaps(executablepath());
  if (!bundled) return std::nullopt;
  const fs::path workspace = userworkspace();
  if (workspace.empty()) return std::nullopt;
  prepareworkspace(*bundled, workspace);
  // Entered only after preparation, so a failure there leaves the current directory unchanged.
  if (chdir(workspace.c_str()) != 0) throwioerror(errno, workspace.string());
  return workspace;
}

}  // namespace kv
