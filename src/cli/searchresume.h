// A stopped search shard taken up again (search --json -o FILE --resume):
// the seeds it measured are not measured again, the rest are, and the two
// parts make the document one uninterrupted run writes.
#pragma once

#include <filesystem>
#include <optional>

#include "searchdoc.h"

namespace kv {

// The document FILE holds when it records this very search and shard and was
// stopped before its end; none when FILE does not exist. Throws refusal for a
// document of another search (naming the first field that differs) or shard.
std::optional<searchdoc> stoppedsearch(const std::filesystem::path& file, const searchdoc& run);

// The seeds still to measure: the shard's, less the first before.searched.
seedrange remainingseeds(const seedrange& shard, int64_t searched);

// The document of the whole shard from the stopped one and that of the rest
// (measured on remainingseeds), for settings' ranking and --top or --first.
searchdoc continuedsearch(const searchdoc& before, const searchdoc& rest, const searchsettings& settings);

}  // namespace kv
