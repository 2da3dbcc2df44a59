/*
 * Explains a command line that the parser rejected. explainparseerror walks the words in the order
 * typed: first kvrand's own options, then the command's name, then that command's options, and the
 * first unknown name becomes the message. Only when these scans find nothing unknown does reword
 * turn the parser's own error into the tool's wording. That step picks names and values out of the
 * text of CLI11's messages, so it depends on how the library phrases them.
 */
#include "suggest.h"

#include <algorithm>
#include <vector>

#include "helpformat.h"
#include "platform/nearest.h"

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

// Returns the end of a sentence with its punctuation, so callers add nothing after it.
std::string didyoumean(const std::optional<std::string>& near, const std::string& quote = "") {
  return near ? "; did you mean " + quote + *near + quote + "?" : ".";
}

// Where an option that app does not know belongs: the command of that name
// (search --sheet means kvrand sheet), or the first command that has it.
std::string elsewhere(const CLI::App& app, const std::string& name) {
  // Only a command has a parent. For kvrand itself there is nowhere else to look.
  const CLI::App* root = app.get_parent();
  if (!root) return "";
  const std::string bare = name.substr(name.find_first_not_of('-'));
  // Command names are tried before any options, so a word that is both is explained as the
  // command.
  for (const CLI::App* s : root->get_subcommands({}))
    if (s->get_name() == bare) {
      std::string what = s->get_description();
      // The description lands in brackets in mid-sentence, so its capital is lowered; only ASCII
      // letters are touched.
      if (!what.empty() && what[0] >= 'A' && what[0] <= 'Z') what[0] = static_cast<char>(what[0] - 'A' + 'a');
      return "; for that, use 'kvrand " + bare + "' (" + what + ")";
    }
  for (const CLI::App* s : root->get_subcommands({}))
    if (s != &app && findoption(*s, name)) return "; it is an option of 'kvrand " + s->get_name() + "'";
  return "";
}

// The first word of args[from...] that app's options do not know, with what
// it may have meant; values of the options are stepped over.
std::optional<std::string> unknownoption(const CLI::App& app, std::span<const std::string> args, size_t& at,
                                         const std::string& where) {
  // at belongs to the caller. When nothing unknown is found it is left on the "--", on the
  // command's name or at the end of args, and the caller goes on from there.
  for (; at < args.size(); ++at) {
    const std::string& a = args[at];
    if (a == "--") return std::nullopt;
    if (a.size() < 2 || a[0] != '-') {
      // An app with commands of its own takes the first plain word as the command's name and stops
      // on it; a command has none below it, so there the word is a value.
      if (app.get_subcommands({}).empty()) continue;  // a value of the command
      return std::nullopt;                            // the command's name
    }
    const size_t equals = a.find('=');
    // "--width=64" is looked up as "--width"; without an equals sign the whole word is the name.
    const std::string name = a.substr(0, equals);
    // -C DIR may also be written -CDIR.
    const std::string shortname = a[1] != '-' ? a.substr(0, 2) : name;
    // The whole word is tried first, and its first two characters only if that fails.
    const CLI::Option* o = findoption(app, name);
    if (!o && shortname != name) o = findoption(app, shortname);
    if (!o) {
      const std::vector<std::string> names = optionnames(app);
      const std::optional<std::string> near = nearestword(name, names);
      const std::string other = elsewhere(app, name);
      // A similar name in the same command wins over a match elsewhere. With neither, the sentence
      // simply ends in a full stop.
      return name + " is not an option of '" + where + "'" + (near || other.empty() ? didyoumean(near) : other + ".");
    }
    if (equals == std::string::npos && name == a && o->get_items_expected_max() > 0) ++at;
  }
  return std::nullopt;
}

}  // namespace

namespace {

// The words after the first ": " of a parser message, split at spaces.
std::string aftercolon(const std::string& message) {
  // Only the first ": " counts, so a value that contains another one stays whole. A message
  // without any comes back unchanged.
  const size_t colon = message.find(": ");
  return colon == std::string::npos ? message : message.substr(colon + 2);
}

std::string commandname(const CLI::App& app) {
  return app.get_parent() ? "kvrand " + app.get_name() : "kvrand";
}

// What the command takes besides its options: "FILE DIR", or "" for none.
std::string argumentsof(const CLI::App& app) {
  std::string out;
  for (const CLI::Option* o : app.get_options())
    if (o->get_positional()) out += (out.empty() ? "" : " ") + valuename(*o);
  return out;
}

// An option or argument as its usage shows it: "-o PICTURE.png", "FILE".
std::string usageof(const CLI::Option& o) {
  if (o.get_positional()) return valuename(o);
  // The short name is preferred; an option without one must have a long name. The value's name is
  // left out for flags, which expect no value.
  const std::string name = o.get_snames().empty() ? "--" + o.get_lnames()[0] : "-" + o.get_snames()[0];
  return o.get_expected_max() != 0 ? name + " " + valuename(o) : name;
}

// The message starts with the option's name and a colon. The word "missing" in it separates too
// few values from too many.
std::string missingvalue(const CLI::App& app, const std::string& message) {
  const std::string name = message.substr(0, message.find(':'));
  const CLI::Option* o = findoption(app, name);
  const std::string shown = o ? usageof(*o) : name;
  if (message.find("missing") != std::string::npos) return name + " needs a value: " + shown;
  return name + " takes one value: " + shown + ", given once";
}

std::string required(const CLI::App& app, const std::string& message) {
  // At the top level the missing thing is taken to be the command, so the known ones are listed.
  if (!app.get_parent()) {
    std::string names;
    for (const CLI::App* s : app.get_subcommands({})) names += (names.empty() ? "" : ", ") + s->get_name();
    return "no command given: kvrand [-C DIR] COMMAND, with COMMAND one of " + names;
  }
  // The message opens with the name of what is required, up to the first space. If no option
  // answers to it, the parser's text is returned as it is.
  const std::string name = message.substr(0, message.find(' '));
  for (const CLI::Option* o : app.get_options())
    if (o->check_name(name) || (o->get_positional() && o->get_name(true, false) == name)) {
      if (o->get_positional() && o->get_expected_max() > 1)
        return "'" + commandname(app) + "' needs at least one " + o->get_name(true, false);
      return "'" + commandname(app) + "' needs " + usageof(*o);
    }
  return message;
}

// A value outside a set: "--save bogus: expected one of compact, full, open, classic".
std::string notinset(const std::string& message) {
  // The caller has checked that " not in {" is there; the 9 below is its length. "--save: bogus
  // not in {compact,full}" gives the name --save, the value bogus and the set compact,full, and so
  // "--save bogus: expected one of compact, full".
  const size_t open = message.find(" not in {");
  const std::string name = message.substr(0, message.find(':'));
  const std::string value = aftercolon(message.substr(0, open));
  std::string set = message.substr(open + 9, message.find('}', open) - open - 9);
  std::string words;
  for (char c : set) words += c == ',' ? std::string(", ") : std::string(1, c);
  return name + " " + value + ": expected one of " + words;
}

}  // namespace

// The class of the error picks the wording. A kind not handled here, or a message without the
// expected phrase, keeps the parser's own text.
std::string reword(const CLI::App& app, const CLI::ParseError& error) {
  const std::string message = error.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) return missingvalue(app, message);
  if (dynamic_cast<const CLI::RequiredError*>(&error)) return required(app, message);
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
    const std::string takes = argumentsof(app);
    return "'" + commandname(app) + "' does not take '" + aftercolon(message) + "'" +
           (takes.empty() ? ": it takes options alone" : ": it takes " + takes + " and options");
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error)) {
    // "--seeds excludes --seeds-file" becomes "--seeds and --seeds-file cannot go together"; the
    // 10 below is the length of " excludes ".
    const size_t word = message.find(" excludes ");
    if (word != std::string::npos)
      return message.substr(0, word) + " and " + message.substr(word + 10) + " cannot go together";
  }
  if (dynamic_cast<const CLI::ValidationError*>(&error) && message.find(" not in {") != std::string::npos)
    return notinset(message);
  return message;
}

std::string explainparseerror(const CLI::App& app, std::span<const std::string> args,
                              const CLI::ParseError& error) {
  // Shared by both scans: the first leaves it on the command's name, and the second starts one
  // word later.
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
    return reword(**sub, error);
  }
  // Reached when the line names no command, or when "--" comes before one.
  return reword(app, error);
}

}  // namespace kv
