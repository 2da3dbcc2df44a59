// kvrand's help pages: the usage line as the guide writes it, each option with
// the value it takes, and the command's own notes and exit statuses at the end.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace kv {

// The help of kvrand and of each command; set on the main app before the
// commands are added, so that they take it over.
class helpformat : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
  std::string make_usage(const CLI::App* app, std::string name) const override;
  std::string make_option_name(const CLI::Option* opt, bool positional) const override;
  std::string make_option_opts(const CLI::Option* opt) const override;
  std::string make_option_desc(const CLI::Option* opt) const override;
};

// What an option's value is called in help and usage: its type name, a set of
// words as "a|b|c" (or its name when the set is long), "..." after a value
// that may repeat.
std::string valuename(const CLI::Option& opt);

}  // namespace kv
