// The word a slip of the keyboard most likely meant, among the known ones.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv {

// Edits (insertions, deletions, replacements, swaps of two neighbours) that
// turn a into b.
size_t editdistance(std::string_view a, std::string_view b);

// The candidate nearest to word when it is near enough to be what was meant:
// at most two edits, and fewer than half its length; the first of equals.
std::optional<std::string> nearestword(std::string_view word, std::span<const std::string> candidates);

}  // namespace kv
