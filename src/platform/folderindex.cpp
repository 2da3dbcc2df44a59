/*
 * Lists a folder once into a map keyed by upper-cased name; later lookups and additions go to that
 * map under one lock, not to the disk.
 */
#include "platform/folderindex.h"

#include <system_error>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace kv {

folderindex::folderindex(fs::path folder) : folder_(std::move(folder)) {
  std::error_code ec;
  fs::directory_iterator it(folder_.empty() ? fs::path(".") : folder_, ec);
  if (ec) return;
  for (const auto& entry : it) note(entry.path().filename());
}

void folderindex::note(const fs::path& name) {
  text image = tocp1251lossy(name.native());
  auto [at, isnew] = entries_.try_emplace(w1251upper(image), image, name);
  // Names differing only in case share a key, and the one listsbefore puts first stays, whatever
  // order the directory gave them in.
  if (!isnew && listsbefore(image, at->second.first)) at->second = {std::move(image), name};
}

std::optional<fs::path> folderindex::find(const text& name) const {
  std::lock_guard<std::mutex> hold(lock_);
  const auto at = entries_.find(w1251upper(name));
  if (at == entries_.end()) return std::nullopt;
  return at->second.second;
}

void folderindex::added(const fs::path& name) {
  std::lock_guard<std::mutex> hold(lock_);
  note(name);
}

}  // namespace kv
