#include "helpformat.h"

#include <sstream>
#include <vector>

namespace kv {
namespace {

// A validator's set "MODE:{compact,full}" as "compact|full"; a set of more
// than four words by its name alone (its description lists them).
std::string setname(const std::string& type) {
  const size_t colon = type.find(":{");
  if (colon == std::string::npos) return type;
  std::string words = type.substr(colon + 2, type.find('}', colon) - colon - 2);
  size_t count = 1;
  for (char& c : words)
    if (c == ',') {
      c = '|';
      ++count;
    }
  return count > 4 ? type.substr(0, colon) : words;
}

bool takesvalue(const CLI::Option& opt) { return opt.get_expected_max() != 0; }

bool manyvalues(const CLI::Option& opt) { return opt.get_expected_max() > 1; }

// The name of a command line word: "-o, --output" or "--seed".
std::string flagnames(const CLI::Option& opt) {
  std::string out;
  for (const std::string& s : opt.get_snames()) out += (out.empty() ? "-" : ", -") + s;
  for (const std::string& l : opt.get_lnames()) out += (out.empty() ? "--" : ", --") + l;
  return out;
}

// An option as a usage line writes it: by its short name where it has one.
std::string usagename(const CLI::Option& opt) {
  return opt.get_snames().empty() ? "--" + opt.get_lnames().front() : "-" + opt.get_snames().front();
}

// The command's place on the command line: "kvrand [-C DIR] generate".
std::string commandline(const CLI::App* app) {
  if (!app->get_parent()) return "kvrand [-C DIR]";
  return "kvrand [-C DIR] " + app->get_name();
}

// One line for an option or argument, its description from the given column.
std::string optionline(const std::string& left, const std::string& desc, size_t column) {
  std::string out = "  " + left;
  if (out.size() + 1 >= column) out += "\n" + std::string(column, ' ');
  else out += std::string(column - out.size(), ' ');
  return out + desc + "\n";
}

}  // namespace

std::string valuename(const CLI::Option& opt) {
  std::string name = opt.get_type_name();
  // The parser's own names of types: an argument is called by its name, and
  // a number is N.
  const bool parsers = name.empty() || name == "TEXT" || name == "INT32" || name == "INT" || name == "UINT";
  if (parsers && opt.get_positional()) name = opt.get_name(true, false);
  else if (name.empty()) name = "VALUE";
  else if (name != "TEXT" && parsers) name = "N";
  name = setname(name);
  return manyvalues(opt) ? name + "..." : name;
}

std::string helpformat::make_usage(const CLI::App* app, std::string) const {
  std::string out = "Usage: " + commandline(app);
  if (!app->get_parent()) return out + " COMMAND [OPTIONS]\n       kvrand help [COMMAND]\n";
  for (const CLI::Option* o : app->get_options()) {
    if (!o->get_positional()) continue;
    out += o->get_required() ? " " + valuename(*o) : " [" + valuename(*o) + "]";
  }
  for (const CLI::Option* o : app->get_options())
    if (!o->get_positional() && o->get_required()) out += " " + usagename(*o) + " " + valuename(*o);
  return out + " [OPTIONS]\n";
}

std::string helpformat::make_option_name(const CLI::Option* opt, bool positional) const {
  return positional ? valuename(*opt) : flagnames(*opt);
}

std::string helpformat::make_option_opts(const CLI::Option* opt) const {
  return !opt->get_positional() && takesvalue(*opt) ? " " + valuename(*opt) : "";
}

std::string helpformat::make_option_desc(const CLI::Option* opt) const {
  std::string desc = opt->get_description();
  std::string others;
  for (const CLI::Option* e : opt->get_excludes()) others += (others.empty() ? "" : ", ") + flagnames(*e);
  if (!others.empty()) desc += " (not with " + others + ")";
  return desc;
}

std::string helpformat::make_help(const CLI::App* app, std::string name, CLI::AppFormatMode) const {
  constexpr size_t column = 30;
  std::ostringstream out;
  out << make_usage(app, name) << "\n" << app->get_description() << "\n";
  std::string arguments, options;
  for (const CLI::Option* o : app->get_options()) {
    const std::string left = make_option_name(o, o->get_positional()) + make_option_opts(o);
    (o->get_positional() ? arguments : options) += optionline(left, make_option_desc(o), column);
  }
  if (!arguments.empty()) out << "\nArguments:\n" << arguments;
  if (!options.empty()) out << "\nOptions:\n" << options;
  const std::vector<const CLI::App*> subs = app->get_subcommands({});
  if (!subs.empty()) {
    out << "\nCommands:\n";
    for (const CLI::App* s : subs) out << optionline(s->get_name(), s->get_description(), column);
  }
  const std::string footer = app->get_footer();
  if (!footer.empty()) out << "\n" << footer << "\n";
  return out.str();
}

}  // namespace kv
