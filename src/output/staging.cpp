#include "output/staging.h"

namespace kv {

void removeleftovers(const gensettings& g) {
  removestaletemporaries(g.mapsdir);
  removestaletemporaries(g.mapsdir + "randomizer");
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
  if (index_)
    for (const auto& f : files_)
      if (f->target().parent_path() == index_->folder()) index_->added(f->target().filename());
  return targets_;
}

}  // namespace kv
