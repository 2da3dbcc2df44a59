// The manifest of a pack: its text, CSV or JSON (by the file name's ending;
// CSV on standard output), a row a map; and, for a file, its record beside it
// (runrecord.h), the two put in place together when the pack ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/mapbatch.h"
#include "platform/replacingfile.h"
#include "runrecord.h"

namespace kv {

// "wrote" or "kept" for a saved map, "made" for one only made.
const char* statusof(const batchitem& item, bool save);
// The files of a map as host paths, separated by separator.
std::string hostfiles(const std::vector<text>& files, const char* separator);

struct manifestformat {
  bool json = false;
  bool save = false;

  std::string head() const;
  std::string row(const batchitem& item, bool first) const;
  std::string tail(bool rows) const;
};

// The manifest file, written row by row into a temporary beside it (a pack of
// millions of maps keeps no rows in memory), and its record.
class manifestwriter {
 public:
  // A pack killed outright left its temporaries there: gone once its run is
  // (a file the user names clears such leftovers of its folder).
  manifestwriter(const std::filesystem::path& target, const manifestformat& format, packrecord record);
  // Throws what the write throws; the pack then ends and the manifest is not
  // written (the older one stays).
  void add(const batchitem& item);
  // Puts the manifest and its record in place; complete: every seed of the
  // shard made.
  void finish(bool complete);
  bool failed() const { return !manifest_; }

 private:
  manifestformat format_;
  packrecord record_;
  std::optional<replacingfile> manifest_;
};

}  // namespace kv
