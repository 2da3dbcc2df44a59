// Map packs run side by side in one maps folder (shards of one pack, or two
// packs), each saving maps under names of its own. Two of them that reach the
// same map name at once would interleave their renames and leave a map made
// of both. A namelock serialises the saves of one name in one folder across
// processes and threads: it is held from the look at what lies under the
// name to the last rename of its save, and nothing else waits for it.
//
// The locks are byte ranges of one lock file per workspace, namelockfile
// beside the maps folder (not among the maps, which users and the
// workspace's readers list), so that runs on every machine sharing the
// workspace (a cluster's file system: NFS and the common cluster file
// systems carry byte-range locks between machines) wait for each other.
// Where that file cannot be had or takes no lock (a read-only folder, a file
// system without locks), the lock file lies in a folder of the user's own on
// this machine ($XDG_RUNTIME_DIR, else kvrand-locks-UID in the temporary
// folder), which keeps this machine's runs apart only; where that cannot be
// had either the save is refused, naming both places and what to do: never
// run unguarded. Runs of other users in the same folder are not serialised.
#pragma once

#include <filesystem>
#include <string>

namespace kv {

// The lock file in the workspace, beside the maps folder.
inline constexpr const char* namelockfile = ".kvlock-names";

class namelock {
 public:
  // Waits until no other holder of name (Windows-1251) in folder (a host
  // path) is left; throws refusal when no lock can be had.
  namelock(const std::filesystem::path& folder, const std::string& name);
  ~namelock();
  namelock(const namelock&) = delete;
  namelock& operator=(const namelock&) = delete;

  // Whether the lock is held (false only without the maps folder).
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace kv
