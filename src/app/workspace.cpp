/*
 * Tests for the two folders a workspace needs, as a plain answer or as a refusal that names what
 * is missing.
 */
#include "app/workspace.h"

#include <filesystem>
#include <system_error>

#include "platform/errors.h"
#include "platform/files.h"

namespace kv {
namespace {

// The name is appended directly, so mapsdir must end with a separator.
text randomizerfolder(const gensettings& g) { return g.mapsdir + "randomizer"; }

}  // namespace

bool isworkspace(const gensettings& g) {
  return folderexists(randomizerfolder(g)) && folderexists(g.workdir);
}

void checkworkspace(const gensettings& g) {
  const bool types = folderexists(randomizerfolder(g));
  const bool work = folderexists(g.workdir);
  if (types && work) return;
  // With an error code, an unreadable current folder gives an empty name here, and the refusal is
  // still the exception thrown.
  std::error_code ec;
  const std::string here = std::filesystem::current_path(ec).string();
  std::string missing;
  if (!types) missing = "maps/randomizer/";
  if (!work) missing += std::string(missing.empty() ? "" : " и ") + "temp/";
  throw refusal("Папка " + here + " не рабочая папка Рандомайзера: в ней нет " + missing +
                ". Ничего не изменено. Укажите рабочую папку (kvrand -C ПАПКА) или сделайте "
                "эту папку рабочей командой kvrand init.");
}

}  // namespace kv
