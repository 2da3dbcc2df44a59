// The entries of one folder by name with letter case ignored, listed once and
// then kept by the writes of whoever holds it. A pack saves thousands of new
// files into one folder, and each new name would otherwise list the whole
// folder to find an existing entry of another letter case: the pack's cost
// grew with the square of its size. Names another program puts into the folder
// after the listing are not seen (a name it made in the same letter case still
// is: an exact name is always looked up on disk first).
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/text.h"

namespace kv {

class folderindex {
 public:
  // Lists host folder folder; one that cannot be read gives an empty index.
  explicit folderindex(std::filesystem::path folder);
  folderindex(const folderindex&) = delete;
  folderindex& operator=(const folderindex&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  // The entry name matches with letter case ignored, chosen as a listing of
  // the folder would choose it; none when the folder held none.
  std::optional<std::filesystem::path> find(const text& name) const;
  // Notes an entry this program has just put into the folder.
  void added(const std::filesystem::path& name);

 private:
  void note(const std::filesystem::path& name);

  std::filesystem::path folder_;
  mutable std::mutex lock_;
  // Upper-case Windows-1251 name: the entry's own name and its host name.
  std::unordered_map<text, std::pair<text, std::filesystem::path>> entries_;
};

}  // namespace kv
