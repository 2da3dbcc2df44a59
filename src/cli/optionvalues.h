// The values kvrand's options take, checked as the command line is read: what
// they refuse is a usage error.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <CLI/CLI.hpp>

#include "platform/errors.h"

namespace kv {

// A command line kvrand cannot run: exit status 2 with a hint to --help.
class usageerror : public std::runtime_error {
 public:
  explicit usageerror(const std::string& message) : std::runtime_error(message) {}
};

// A signed 32-bit decimal integer: optional sign, digits, nothing else.
std::optional<int32_t> decimalint32(const std::string& s);

// Accepts what decimalint32 accepts; CLI11's own integer reading would also
// take octal and hexadecimal.
CLI::Validator int32validator();

// A decimal integer of at least low.
CLI::Validator atleast(int32_t low);

// Text that Windows-1251 can hold.
CLI::Validator cp1251validator();

// A file to write other than standard output: "-" is refused where a picture
// or file on standard output would mix with the command's lines or make no
// sense.
CLI::Validator fileonly();

// A picture's name: kvrand draws PNG only, so another ending would put PNG
// bytes under a name that promises something else. "-" is left to fileonly.
CLI::Validator pngname();

// An option whose text is kept as given, once given.
CLI::Option* addtextoption(CLI::App& sub, const std::string& name, std::optional<std::string>& into,
                           const std::string& help);

// A decimal number of at least low, once given (into: int32_t or std::optional<int32_t>).
template <class Into>
CLI::Option* addnumberoption(CLI::App& sub, const std::string& name, Into& into, int32_t low,
                             const std::string& help) {
  return sub
      .add_option_function<std::string>(
          name, [&into](const std::string& s) { into = *decimalint32(s); }, help)
      ->check(atleast(low));
}

// Runs a check of a value read from the command line (a range, a shard,
// conditions): the refusal it throws becomes a usage error.
template <class Check>
auto asusage(Check check) {
  try {
    return check();
  } catch (const refusal& e) {
    throw usageerror(e.what());
  }
}

}  // namespace kv
