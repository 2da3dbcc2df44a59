#include "platform/workspaceinit.h"

#include <algorithm>
#include <system_error>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/replacingfile.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

// The files below folder, by their paths relative to it, in a fixed order.
std::vector<fs::path> filesbelow(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), folder, ec));
  if (ec) throwioerror(ec.value(), folder.string());
  std::sort(files.begin(), files.end());
  return files;
}

// Copies source to target unless a file of target's name exists: written
// whole under a temporary name, then put in place without ever replacing a
// file that appeared meanwhile.
bool copynew(const fs::path& source, const text& target) {
  if (fileexists(target) || folderexists(target)) return false;
  const std::vector<uint8_t> bytes = [&] {
    infile in(source);
    return in.readrest();
  }();
  replacingfile out(hostpath(target));
  out.file().write(bytes.data(), bytes.size());
  return out.commitnew();
}

}  // namespace

std::vector<text> initworkspace(const std::optional<fs::path>& bundled) {
  std::vector<text> made;
  const text maps = "maps", types = "maps\\randomizer", work = "temp";
  const bool hadtypes = folderexists(types);
  for (const text& folder : {maps, types, work}) {
    if (folderexists(folder)) continue;
    makefolders(folder);
    made.push_back(folder);
  }
  if (hadtypes || !bundled) return made;
  for (const fs::path& rel : filesbelow(*bundled)) {
    text target = maps;
    for (const fs::path& part : rel) {
      const std::optional<text> name = tocp1251(part.string());
      if (!name) throw ioerror("Invalid filename", (*bundled / rel).string());
      target += "\\" + *name;
    }
    const size_t cut = target.find_last_of('\\');
    const text folder = target.substr(0, cut);
    if (!folderexists(folder)) {
      makefolders(folder);
      made.push_back(folder);
    }
    if (copynew(*bundled / rel, target)) made.push_back(target);
  }
  return made;
}

}  // namespace kv
