// What a mistyped command line meant: the command or option it names that
// kvrand does not know, and the nearest one it does.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "platform/nearest.h"

namespace kv {

// A parser error of app (kvrand, or one of its commands) in the tool's own
// words: a value missing or given too often, an argument too many, a command
// or option required, options that exclude each other, a word outside a set.
std::string reword(const CLI::App& app, const CLI::ParseError& error);

// The usage error for a command line that app could not parse: the first
// unknown command or option in args with its nearest known one, or the
// parser's own words when every name was known.
std::string explainparseerror(const CLI::App& app, std::span<const std::string> args,
                              const CLI::ParseError& error);

}  // namespace kv
