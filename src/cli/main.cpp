// kvrand: the map randomizer without its window, for scripts and servers.
#include <unistd.h>

#include <atomic>
#include <csignal>

#include <cerrno>
#include <exception>
#include <iostream>

#include "app/workspace.h"
#include "checkcmd.h"
#include "generatecmd.h"
#include "initcmd.h"
#include "maketypecmd.h"
#include "packcommands.h"
#include "app/startup.h"
#include "options.h"
#include "platform/errors.h"
#include "platform/lock.h"
#include "platform/userworkspace.h"
#include "typescmd.h"

namespace {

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
    std::cerr << "kvrand: the current folder is no workspace; working in " << folder->string() << '\n';
}

int run(int argc, char** argv) {
  kv::parseresult parsed = kv::parseargs(argc, argv);
  if (parsed.exitnow) return *parsed.exitnow;
  const kv::cliopts& opts = parsed.opts;
  if (opts.dir) changedirectory(*opts.dir);
  // Commands on saved maps leave the workspace and the preview bitmap alone.
  if (opts.saved) {
    kv::runsavedcommand(*opts.saved, std::cout);
    return 0;
  }
  if (opts.command == kv::clicommand::init) {
    kv::initcommand(opts, std::cout);
    return 0;
  }
  if (!opts.dir) enterinstalledworkspace();

  // One run at a time in this folder, from the first file touched to the last;
  // map packs and searches work in private folders and may run side by side.
  const bool sidebyside = opts.command == kv::clicommand::batch || opts.command == kv::clicommand::search;
  kv::workspacelock lock(kv::lockwait, sidebyside);
  kv::genstate g;
  if (opts.command == kv::clicommand::check) {
    // Reads the files only: no start-up, which would empty the workspace
    // and stop at the first broken type.
    kv::setdefaults(g);
    const int status = kv::checkcommand(g.mapsdir, opts, std::cout);
    std::cout << std::flush;
    return status;
  }
  if (opts.command == kv::clicommand::maketype) {
    kv::setdefaults(g);
    kv::maketypecommand(g.mapsdir, opts, std::cout);
    std::cout << std::flush;
    return 0;
  }
  kv::startup(g);
  int status = 0;
  switch (opts.command) {
    case kv::clicommand::types:
      kv::listtypes(g, std::cout);
      break;
    case kv::clicommand::generate:
      kv::generatecommand(g, opts, std::cout);
      break;
    case kv::clicommand::stats:
      status = kv::statscommand(g, opts, std::cout);
      break;
    case kv::clicommand::batch:
      catchinterrupts();
      status = kv::batchcommand(g, opts, std::cout, interrupted);
      break;
    case kv::clicommand::search:
      catchinterrupts();
      status = kv::searchcommand(g, opts, std::cout, interrupted);
      break;
    case kv::clicommand::check:
    case kv::clicommand::maketype:
    case kv::clicommand::init:
      break;  // run above, without the start-up
  }
  std::cout << std::flush;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const kv::usageerror& e) {
    std::cout << std::flush;
    std::cerr << "kvrand: " << e.what() << "\nRun 'kvrand --help' for usage.\n";
    return 2;
  } catch (const kv::kverror& e) {
    std::cout << std::flush;
    std::cerr << "kvrand: " << e.usertext() << '\n';
    return 1;
  } catch (const std::exception& e) {
    std::cout << std::flush;
    std::cerr << "kvrand: " << e.what() << '\n';
    return 1;
  }
}
