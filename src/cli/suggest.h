// What a mistyped command line meant: the command or option it names that
// kvrand does not know, and the nearest one it does.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

namespace kv {

// Edits (insertions, deletions, replacements, swaps of two neighbours) that
// turn a into b.
size_t editdistance(std::string_view a, std::string_view b);

// The candidate nearest to word when it is near enough to be what was meant:
// at most two edits, and fewer than half its length; the first of equals.
std::optional<std::string> nearestword(std::string_view word, std::span<const std::string> candidates);

// The usage error for a command line that app could not parse: the first
// unknown command or option in args with its nearest known one, or the
// parser's own words when every name was known.
std::string explainparseerror(const CLI::App& app, std::span<const std::string> args,
                              const CLI::ParseError& error);

}  // namespace kv
