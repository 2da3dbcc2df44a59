/*
 * Collects newly written files beside their targets and swaps them in as one group: stage hands
 * out the file to write, and commit replaces the targets together.
 */
#include "output/staging.h"

#include "platform/replacejournal.h"

namespace kv {

std::vector<text> removeleftovers(const gensettings& g) {
  std::vector<text> stray;
  for (const text& folder : {g.mapsdir, g.mapsdir + "randomizer"}) {
    removestaletemporaries(folder);
    // An empty folder keeps an empty prefix, since a lone backslash would name the root of the
    // drive.
    const text prefix = folder.empty() || folder.back() == '\\' ? folder : folder + "\\";
    for (const std::string& name : strayjournals(hostpath(folder))) stray.push_back(prefix + name);
  }
  return stray;
}

outfile& staging::stage(const text& target) {
  files_.push_back(
      std::make_unique<replacingfile>(hostpath(target, index_), naming::program, static_cast<int>(files_.size())));
  targets_.push_back(target);
  return files_.back()->file();
}

std::vector<text> staging::commit(const replacestep& after) {
  std::vector<replacingfile*> files;
  for (const auto& f : files_) files.push_back(f.get());
  commitall(files, after);
  // Names enter the index only once commitall has returned.
  if (index_)
    for (const auto& f : files_)
      if (f->target().parent_path() == index_->folder()) index_->added(f->target().filename());
  return targets_;
}

}  // namespace kv
