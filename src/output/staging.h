// Finished maps replace an older map of the same name only once they are
// complete: each is written under a temporary name beside its target and
// renamed over it at the end, so a failed save leaves the older map intact
// (all of its files: the open mode's three are replaced together or not at all).
#pragma once

#include <utility>
#include <vector>

#include "generation/genstate.h"
#include "platform/text.h"

namespace kv {

// Deletes the temporaries a killed run left beside the maps and the presets.
void removeleftovers(const genstate& g);

class staging {
 public:
  staging() = default;
  staging(const staging&) = delete;
  staging& operator=(const staging&) = delete;
  // Removes every temporary file not renamed yet.
  ~staging();

  // The temporary path to write target's content to.
  text stage(const text& target);
  // Renames every staged file over its target, all or nothing; returns the
  // targets.
  std::vector<text> commit();

 private:
  std::vector<std::pair<text, text>> files_;  // temporary, target
  size_t renamed_ = 0;
};

}  // namespace kv
