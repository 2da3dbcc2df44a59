#include "suggest.h"

#include <algorithm>
#include <vector>

namespace kv {
namespace {

// The names an option answers to on the command line (--width, -C).
std::vector<std::string> optionnames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* o : app.get_options()) {
    for (const std::string& l : o->get_lnames()) names.push_back("--" + l);
    for (const std::string& s : o->get_snames()) names.push_back("-" + s);
  }
  return names;
}

const CLI::Option* findoption(const CLI::App& app, const std::string& name) {
  for (const CLI::Option* o : app.get_options())
    if (o->check_name(name)) return o;
  return nullptr;
}

std::string didyoumean(const std::optional<std::string>& near, const std::string& quote = "") {
  return near ? "; did you mean " + quote + *near + quote + "?" : ".";
}

// The first word of args[from...] that app's options do not know, with what
// it may have meant; values of the options are stepped over.
std::optional<std::string> unknownoption(const CLI::App& app, std::span<const std::string> args, size_t& at,
                                         const std::string& where) {
  for (; at < args.size(); ++at) {
    const std::string& a = args[at];
    if (a == "--") return std::nullopt;
    if (a.size() < 2 || a[0] != '-') {
      if (app.get_subcommands({}).empty()) continue;  // a value of the command
      return std::nullopt;                            // the command's name
    }
    const size_t equals = a.find('=');
    const std::string name = a.substr(0, equals);
    // -C DIR may also be written -CDIR.
    const std::string shortname = a[1] != '-' ? a.substr(0, 2) : name;
    const CLI::Option* o = findoption(app, name);
    if (!o && shortname != name) o = findoption(app, shortname);
    if (!o) {
      const std::vector<std::string> names = optionnames(app);
      return name + " is not an option of '" + where + "'" + didyoumean(nearestword(name, names));
    }
    if (equals == std::string::npos && name == a && o->get_items_expected_max() > 0) ++at;
  }
  return std::nullopt;
}

}  // namespace

size_t editdistance(std::string_view a, std::string_view b) {
  // Rows of the table of edits between prefixes, the last two kept for swaps.
  std::vector<size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t replace = last[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, replace});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        row[j] = std::min(row[j], before[j - 2] + 1);
    }
    before.swap(last);
    last.swap(row);
  }
  return last[b.size()];
}

std::optional<std::string> nearestword(std::string_view word, std::span<const std::string> candidates) {
  std::optional<std::string> best;
  size_t bestdistance = 3;
  for (const std::string& c : candidates) {
    const size_t d = editdistance(word, c);
    if (d < bestdistance && 2 * d < word.size()) {
      best = c;
      bestdistance = d;
    }
  }
  return best;
}

std::string explainparseerror(const CLI::App& app, std::span<const std::string> args,
                              const CLI::ParseError& error) {
  size_t at = 0;
  if (auto unknown = unknownoption(app, args, at, "kvrand")) return *unknown;
  if (at < args.size() && args[at] != "--") {
    const std::string& word = args[at];
    const std::vector<const CLI::App*> subs = app.get_subcommands({});
    const auto sub = std::find_if(subs.begin(), subs.end(), [&](const CLI::App* s) { return s->check_name(word); });
    if (sub == subs.end()) {
      std::vector<std::string> names;
      for (const CLI::App* s : subs) names.push_back(s->get_name());
      return "'" + word + "' is not a kvrand command" + didyoumean(nearestword(word, names), "'");
    }
    ++at;
    if (auto unknown = unknownoption(**sub, args, at, "kvrand " + word)) return *unknown;
  }
  return error.what();
}

}  // namespace kv
