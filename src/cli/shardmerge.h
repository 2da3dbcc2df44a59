// Joining the results of shards (--shard I/N) into what one run over the
// whole range gives: search documents (--json) into one document, map pack
// manifests (CSV or JSON) into one manifest.
#pragma once

#include <string>
#include <vector>

namespace kv {

struct mergeinput {
  std::string name;   // as the user gave it, for the messages
  std::string bytes;  // the file's contents
};

enum class mergekind { search, csvmanifest, jsonmanifest };

// What a file holds, by its first bytes: "{" a search document, "[" a JSON
// manifest, else a CSV manifest.
mergekind kindof(const mergeinput& in);

// The document one unsharded search prints, from the documents of all of its
// shards (each once, in any order). Throws refusal for documents of different
// searches, a shard missing or given twice, hits that are no shard's, and a
// shard stopped before the merged result is known.
std::string mergesearches(const std::vector<mergeinput>& inputs);

}  // namespace kv
