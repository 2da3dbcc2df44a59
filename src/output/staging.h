// Finished maps replace an older map of the same name only once they are
// complete: each is written into a replacingfile beside its target and put in
// place at the end, so a failed save leaves the older map intact (all of its
// files: the open mode's three are replaced together or not at all), and an
// error names the map's file, never a temporary.
#pragma once

#include <memory>
#include <vector>

#include "generation/genstate.h"
#include "platform/files.h"
#include "platform/folderindex.h"
#include "platform/replacingfile.h"
#include "platform/text.h"

namespace kv {

// Finishes or undoes the replacements a killed run left beside the maps and
// the presets, and deletes its temporaries. Returns the program paths of the
// journals left alone there, not certainly this program's own.
std::vector<text> removeleftovers(const gensettings& g);

class staging {
 public:
  staging() = default;
  // Targets in index's folder are matched there, and noted there once put
  // in place.
  explicit staging(folderindex* index) : index_(index) {}
  staging(const staging&) = delete;
  staging& operator=(const staging&) = delete;

  // The file to write the content of target (a program path) into. A
  // target that is a folder or a device is refused here, before anything
  // is written.
  outfile& stage(const text& target);
  // Puts every staged file in place of its target, all or nothing, so that
  // even a kill at any instant leaves the older files or the new ones once
  // the next run starts (platform/replacingfile.h); returns the targets.
  // after hears each step of the replacement. Files not committed are
  // removed when the staging goes.
  std::vector<text> commit(const replacestep& after = {});

 private:
  std::vector<std::unique_ptr<replacingfile>> files_;
  std::vector<text> targets_;
  folderindex* index_ = nullptr;
};

}  // namespace kv
