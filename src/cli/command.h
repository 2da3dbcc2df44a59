// kvrand's subcommands, one row each: what the command line shows of it, what
// is made ready before it runs (folder, lock, start-up, Ctrl-C) and the
// function that runs it. main does what the chosen row says.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>

#include <CLI/CLI.hpp>

#include "generation/genstate.h"

namespace kv {

// What a command needs of the workspace before it runs.
enum class workspaceuse {
  none,        // works on the files named alone: no workspace is entered
  mapsfolder,  // reads the workspace's maps folder; no start-up
  startup,     // the workspace started up: temp emptied, the map types loaded
};

// The lock on the workspace a command holds while it runs.
enum class lockuse {
  none,        // touches no workspace
  sidebyside,  // works in private folders: runs of such commands share the lock
  exclusive,   // one run at a time in the workspace
};

// What main has made ready when a command runs.
struct commandenv {
  genstate& g;  // empty (none), with its defaults (mapsfolder) or started up
  std::ostream& out;
  const std::atomic<bool>& stop;  // set by Ctrl-C, for a command that stops on it
};

// A command bound to options of its own, which are filled as the command
// line is parsed; it returns the exit status and throws its errors.
using commandrun = std::function<int(commandenv&)>;

struct commandrow {
  const char* name;
  const char* description;  // one line, in 'kvrand --help'
  std::string (*footer)();  // the end of 'kvrand NAME --help'; nullptr: none
  workspaceuse workspace;
  lockuse lock;
  bool stopsonctrlc = false;  // ends early, with what is done, on Ctrl-C
  // Declares the command's options on its subcommand, into options made for
  // this run, and gives the run over them. Checks that need several options
  // run once the command line is parsed and throw usageerror.
  commandrun (*declare)(CLI::App& sub);
};

// The rows in the order 'kvrand --help' lists them.
std::span<const commandrow> commands();

// The row of a command whose options are an Options record: declare adds
// them to the subcommand, run runs on them.
template <class Options, void (*declare)(CLI::App&, Options&), int (*run)(commandenv&, const Options&)>
commandrun bindcommand(CLI::App& sub) {
  auto options = std::make_shared<Options>();
  declare(sub, *options);
  return [options](commandenv& env) { return run(env, *options); };
}

}  // namespace kv
