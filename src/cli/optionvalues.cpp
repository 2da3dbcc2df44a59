/*
 * Turns option text into values or refusals while CLI11 parses the command line. decimalint32
 * holds the strict reading of integers, and both number validators call it, so a check and a later
 * conversion agree on what a number is. A validator accepts by returning an empty string and
 * refuses by returning the message to show.
 */
#include "optionvalues.h"

#include <charconv>

#include "platform/text.h"

namespace kv {

std::optional<int32_t> decimalint32(const std::string& s) {
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (first != last && *first == '+') ++first;
  // from_chars takes a leading minus but no plus, and no second sign after the plus.
  if (first != last && *first == '+') return std::nullopt;
  if (first == last) return std::nullopt;
  int32_t value = 0;
  auto [end, ec] = std::from_chars(first, last, value, 10);
  // ec catches text without digits and overflow, such as 2147483648; end != last catches a tail,
  // as in 12x, where reading stops at the x.
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}

CLI::Validator int32validator() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        if (decimalint32(s)) return {};
        return "'" + s + "' is not a signed 32-bit decimal integer";
      },
      "", "int32");
}

CLI::Validator atleast(int32_t low) {
  return CLI::Validator(
      [low](std::string& s) -> std::string {
        auto v = decimalint32(s);
        if (v && *v >= low) return {};
        return "'" + s + "' is not a whole number of at least " + std::to_string(low);
      },
      "", "atleast");
}

CLI::Validator cp1251validator() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        if (tocp1251(s)) return {};
        return "'" + s + "' holds a character that Windows-1251 cannot hold";
      },
      "", "cp1251");
}

CLI::Validator fileonly() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        if (s != "-") return {};
        return "'-' (standard output) is taken only by 'render -o' and 'batch --manifest'; name a file "
               "('./-' for one called -)";
      },
      "", "file");
}

CLI::Validator pngname() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        const std::string ending = s.size() >= 4 ? asciilower(s.substr(s.size() - 4)) : "";
        // The size test refuses a bare .png and the slash test refuses maps/.png, which have an
        // ending but no name before it; Map.PNG passes because the ending is compared in lower
        // case.
        if (s == "-" || (ending == ".png" && s.size() > 4 && s[s.size() - 5] != '/')) return {};
        return "'" + s + "' is no FILE.png: kvrand draws PNG pictures only";
      },
      "", "png");
}

// The callback keeps a reference to into, so the optional must outlive the parsing; left empty, it
// says the option was not given.
CLI::Option* addtextoption(CLI::App& sub, const std::string& name, std::optional<std::string>& into,
                           const std::string& help) {
  return sub.add_option_function<std::string>(
      name, [&into](const std::string& s) { into = s; }, help);
}

}  // namespace kv
