#include "output/staging.h"

#include "platform/files.h"

namespace kv {

staging::~staging() {
  for (size_t i = renamed_; i < files_.size(); ++i) deletefile(files_[i].first);
}

text staging::stage(const text& target) {
  text temporary = target + ".kvtmp";
  files_.emplace_back(temporary, target);
  return temporary;
}

std::vector<text> staging::commit() {
  std::vector<text> targets;
  for (; renamed_ < files_.size(); ++renamed_) {
    renamefile(files_[renamed_].first, files_[renamed_].second);
    targets.push_back(files_[renamed_].second);
  }
  return targets;
}

}  // namespace kv
