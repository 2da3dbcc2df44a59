// Joining the manifests of a pack's shards (batch --manifest FILE, CSV or
// JSON, each with its record FILE.run) into the manifest of one run over the
// whole range, as a stream: the rows are read a block at a time, so memory
// does not grow with the rows, nor with the number of shards.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runrecord.h"

namespace kv {

// Checks every manifest and its record, then hands the merged manifest to
// write, piece by piece, and returns its record (shard 1/1, complete, every
// row). Throws refusal, before anything is handed to write, for a record
// missing, manifests of other runs or columns, a shard missing, given twice or
// stopped, and a manifest that is not what its record says (rows missing,
// cut short, out of place).
packrecord mergemanifests(const std::vector<std::string>& files, bool json,
                          const std::function<void(std::string_view)>& write);

}  // namespace kv
