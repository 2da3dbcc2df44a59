#include "output/staging.h"

#include "platform/files.h"

namespace kv {

void removeleftovers(const genstate& g) {
  removestaletemporaries(g.mapsdir);
  removestaletemporaries(g.mapsdir + "randomizer");
}

staging::~staging() {
  for (size_t i = renamed_; i < files_.size(); ++i) deletefile(files_[i].first);
}

text staging::stage(const text& target) {
  // Short names: a target name at the file system's limit still has a temporary.
  text temporary = temporarybeside(target, static_cast<int>(files_.size()));
  files_.emplace_back(temporary, target);
  return temporary;
}

std::vector<text> staging::commit() {
  replaceall(files_);
  renamed_ = files_.size();
  std::vector<text> targets;
  for (const auto& f : files_) targets.push_back(f.second);
  return targets;
}

}  // namespace kv
