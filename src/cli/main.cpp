// kvrand: the map randomizer without its window, for scripts and servers.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/startup.h"
#include "app/workspace.h"
#include "command.h"
#include "helpformat.h"
#include "optionvalues.h"
#include "platform/errors.h"
#include "platform/lock.h"
#include "platform/shown.h"
#include "platform/stdoutput.h"
#include "platform/userworkspace.h"
#include "suggest.h"

namespace {

const char* const maindescription =
    "Korvane map Randomizer without its window: lists and checks the map types and\n"
    "generates, saves and draws maps exactly as the window does, in a workspace:\n"
    "the current directory or -C DIR, holding maps/randomizer/ (the map types) and\n"
    "temp/ ('kvrand init' makes one). Installed, kvrand works in the window's\n"
    "workspace when the current directory is none and -C is not given.";

const char* const mainfooter =
    "Exit status: 0 success; 1 an input/output or generation error, or a refusal\n"
    "(\"kvrand: \" and the error's text on standard error); 2 a usage error; 130\n"
    "batch, search or sheet stopped by Ctrl-C or kill, with what was made listed;\n"
    "141 standard output closed by its reader (a pipe into head).\n"
    "Run 'kvrand help COMMAND' (or 'kvrand COMMAND --help') for each command.";

// The end of a command's help: its own notes, then the statuses it ends with.
std::string commandfooter(const kv::commandrow& row) {
  std::string out = row.footer ? row.footer() + "\n\n" : "";
  out += "Exit status: 0 success; 1 an input/output or generation error, or a refusal;\n2 a usage error; ";
  if (row.stopsonctrlc) out += "130 stopped by Ctrl-C or kill, with what was made listed;\n";
  return out + "141 standard output closed by its reader.";
}

// "kvrand help" is "kvrand --help", and "kvrand help COMMAND" is "kvrand
// COMMAND --help" (-C DIR before it stays where it is).
std::vector<std::string> helpasked(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  size_t at = 1;
  while (at < args.size() && args[at].rfind("-C", 0) == 0) at += args[at] == "-C" ? 2 : 1;
  if (at >= args.size() || args[at] != "help" || args.size() > at + 2) return args;
  if (at + 1 < args.size()) {
    // A name that is no command is left alone, to be refused as one.
    const bool known = std::any_of(kv::commands().begin(), kv::commands().end(),
                                   [&](const kv::commandrow& row) { return args[at + 1] == row.name; });
    args[at] = args[at + 1];
    args[at + 1] = "--help";
    if (!known) args.pop_back();
  } else {
    args[at] = "--help";
  }
  return args;
}

// Ctrl-C (or a polite kill) during a batch or a search: the maps under way are
// finished, nothing is left half written, and the run ends early.
std::atomic<bool> interrupted{false};

void oninterrupt(int) { interrupted = true; }

void catchinterrupts() {
  struct sigaction action {};
  action.sa_handler = oninterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void changedirectory(const std::string& dir) {
  if (chdir(dir.c_str()) == 0) return;
  int err = errno;
  // A folder that is not there reads "Invalid filename", as for every path.
  if (err == ENOENT) throw kv::ioerror("Invalid filename", dir);
  kv::throwioerror(err, dir);
}

// Installed, kvrand works where the installed window works when the current
// folder is no workspace and no -C names one, and tells which folder it used.
void enterinstalledworkspace() {
  kv::genstate probe;
  kv::setdefaults(probe);
  if (kv::isworkspace(probe)) return;
  if (const auto folder = kv::enteruserworkspace())
    std::cerr << "kvrand: the current folder is no workspace; working in " << kv::shownname(folder->string()) << '\n';
}

// Where the usage of what went wrong is told: kvrand's help, or its command's.
std::string helpcommand(const std::string& command) {
  return "Run 'kvrand " + (command.empty() ? "" : command + " ") + "--help' for usage.";
}

int run(int argc, char** argv, std::string& command) {
  CLI::App app(maindescription, "kvrand");
  app.formatter(std::make_shared<kv::helpformat>());
  app.footer(mainfooter);
  app.set_version_flag("--version", std::string("kvrand ") + KV_VERSION);
  app.require_subcommand(1);
  std::optional<std::string> dir;
  kv::addtextoption(app, "-C", dir, "Change into DIR before doing anything else")->type_name("DIR");

  std::vector<kv::commandrun> runs;
  for (const kv::commandrow& row : kv::commands()) {
    CLI::App* sub = app.add_subcommand(row.name, row.description);
    sub->footer(commandfooter(row));
    runs.push_back(row.declare(*sub));
  }
  std::vector<std::string> words = helpasked(argc, argv);
  try {
    // CLI11 takes the words last first.
    std::vector<std::string> reversed(words.rbegin(), words.rend() - 1);
    app.parse(reversed);
  } catch (const CLI::Success& e) {
    // --help and --version, also on a subcommand.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    for (const CLI::App* sub : app.get_subcommands()) command = sub->get_name();
    const std::vector<std::string> args(words.begin() + 1, words.end());
    throw kv::usageerror(kv::explainparseerror(app, args, e));
  } catch (const kv::usageerror&) {
    // A check of the command's options, run as the command line is read.
    for (const CLI::App* sub : app.get_subcommands()) command = sub->get_name();
    throw;
  }
  size_t chosen = 0;
  while (!app.got_subcommand(kv::commands()[chosen].name)) ++chosen;
  const kv::commandrow& row = kv::commands()[chosen];
  command = row.name;

  if (dir) changedirectory(*dir);
  if (row.workspace != kv::workspaceuse::none && !dir) enterinstalledworkspace();
  // One run at a time in this folder, from the first file touched to the last;
  // map packs and searches work in private folders and may run side by side.
  std::optional<kv::workspacelock> lock;
  if (row.lock != kv::lockuse::none) lock.emplace(kv::lockwait, row.lock == kv::lockuse::sidebyside);
  kv::genstate g;
  if (row.workspace == kv::workspaceuse::mapsfolder) kv::setdefaults(g);
  if (row.workspace == kv::workspaceuse::startup) {
    // A type that failed to load is marked and refused where it is chosen;
    // the limits met are told once.
    const kv::startupnotes notes = kv::startup(g);
    for (const std::string& warning : notes.warnings)
      std::cerr << "kvrand: предупреждение: " << kv::shownmessage(warning) << '\n';
  }
  if (row.stopsonctrlc) catchinterrupts();
  kv::commandenv env{g, std::cout, interrupted};
  const int status = runs[chosen](env);
  kv::flushstdout(std::cout);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  kv::ignorebrokenpipes();
  std::string command;
  try {
    return run(argc, argv, command);
  } catch (const kv::outputclosed&) {
    // Whoever read the output has gone (a pipe into head): nothing to say.
    return kv::outputclosedstatus;
  } catch (const kv::usageerror& e) {
    std::cout << std::flush;
    std::cerr << "kvrand: " << kv::shownmessage(e.what()) << '\n' << helpcommand(command) << '\n';
    return 2;
  } catch (const kv::kverror& e) {
    std::cout << std::flush;
    std::cerr << "kvrand: " << kv::shownmessage(e.usertext()) << '\n';
    return 1;
  } catch (const std::bad_alloc&) {
    std::cout << std::flush;
    std::cerr << "kvrand: не хватило памяти: уменьшите карту или --jobs.\n";
    return 1;
  } catch (const std::exception& e) {
    std::cout << std::flush;
    std::cerr << "kvrand: " << kv::shownmessage(e.what()) << '\n';
    return 1;
  }
}
