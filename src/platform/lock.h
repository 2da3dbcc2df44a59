// One run at a time per workspace. Two runs in the same current directory
// would share "temp" and the temporaries in the maps folders, each emptying
// and filling them under the other: a run holds an advisory lock on the
// current directory itself for the length of a command, so that no lock file
// ever lands in the workspace and from there in a packed map.
#pragma once

#include <chrono>

namespace kv {

// The wait before a second run gives up.
constexpr std::chrono::milliseconds lockwait{2000};

class workspacelock {
 public:
  // Takes the lock on the current directory, waiting up to wait for another
  // run to finish; then throws refusal: the folder is busy. Taking it again
  // inside the same process while held is free (commands do not nest, but
  // a message box may run one inside another's event loop).
  // shared: runs that use neither the workspace nor another run's files
  // (map packs and seed searches, each in private folders and under names
  // of its own) hold the lock together, and only runs that empty or fill
  // the workspace wait for them.
  explicit workspacelock(std::chrono::milliseconds wait = lockwait, bool shared = false);
  ~workspacelock();
  workspacelock(const workspacelock&) = delete;
  workspacelock& operator=(const workspacelock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace kv
