// kvrand's help and usage errors read in its own words: usage lines as the
// guide writes them, each command's own notes and exit statuses, and the
// parser's refusals reworded with what was meant.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command.h"
#include "clirun.h"
#include "testsupport.h"

extern char** environ;

namespace {

using kvtest::kvrand;
using kvtest::runresult;


// A workspace with the bundled map types in a folder of the test's own.
struct workspace {
  kvtest::workfolder wf;
  workspace() { EXPECT_EQ(kvrand({"init", "."}).status, 0); }
};

TEST(kvrandhelp, EachCommandsHelpIsItsOwnWithoutParserArtefacts) {
  // Words only the parser would write: type names, markers, set syntax, a
  // name written twice ("DIR DIR", "TYPE TYPE").
  const std::regex artefacts(R"(TEXT REQUIRED|INT32|REQUIRED|Excludes|Needs:|SUBCOMMAND|Positionals|:\{|\b([A-Z][A-Z.]+) \1\b)");
  const std::string mainfooter = "Run 'kvrand help COMMAND'";
  // Its own folder: kvrand's output files must not meet those of tests run beside it.
  kvtest::workfolder wf;
  for (const kv::commandrow& row : kv::commands()) {
    const std::string command = row.name;
    SCOPED_TRACE(command);
    const runresult asked = kvrand({"help", command});
    EXPECT_EQ(asked.status, 0);
    EXPECT_EQ(asked.out, kvrand({command, "--help"}).out);
    EXPECT_EQ(asked.out.rfind(std::string("Usage: kvrand [-C DIR] ") + command, 0), 0u) << asked.out;
    EXPECT_FALSE(std::regex_search(asked.out, artefacts)) << asked.out;
    EXPECT_EQ(asked.out.find(mainfooter), std::string::npos) << asked.out;
    EXPECT_NE(asked.out.find("Exit status: 0 success;"), std::string::npos) << asked.out;
    EXPECT_NE(asked.out.find("141 standard output closed by its reader."), std::string::npos);
    // Only the commands that stop on Ctrl-C end with 130.
    EXPECT_EQ(asked.out.find("130 stopped by Ctrl-C") != std::string::npos, row.stopsonctrlc) << asked.out;
  }
  const runresult main = kvrand({"help"});
  EXPECT_EQ(main.status, 0);
  EXPECT_EQ(main.out, kvrand({"--help"}).out);
  EXPECT_EQ(main.out.rfind("Usage: kvrand [-C DIR] COMMAND [OPTIONS]\n       kvrand help [COMMAND]\n", 0), 0u);
  for (const char* status : {"0 success", "1 an input/output", "2 a usage error", "130", "141"})
    EXPECT_NE(main.out.find(status), std::string::npos) << status;
  EXPECT_FALSE(std::regex_search(main.out, artefacts)) << main.out;
}

TEST(kvrandhelp, UsageLinesAndOptionsReadAsTheGuideWritesThem) {
  kvtest::workfolder wf;
  struct usagecase {
    std::vector<std::string> args;
    std::string line;  // a line the help holds whole
  };
  const std::vector<usagecase> cases = {
      {{"help", "render"}, "Usage: kvrand [-C DIR] render FILE -o FILE.png [OPTIONS]"},
      {{"help", "check"}, "Usage: kvrand [-C DIR] check [TYPE...] [OPTIONS]"},
      {{"help", "init"}, "Usage: kvrand [-C DIR] init [DIR] [OPTIONS]"},
      {{"help", "extract"}, "Usage: kvrand [-C DIR] extract FILE DIR [OPTIONS]"},
      {{"help", "batch"}, "Usage: kvrand [-C DIR] batch --seeds RANGE [OPTIONS]"},
      {{"help", "generate"}, "  --seed N                    Seed of the random source (not with --random-seed)"},
      {{"help", "generate"}, "  --save compact|full|open|classic"},
      {{"help", "merge"}, "  -o, --output OUT            Write the result to this file"},
      {{"-C", ".", "help", "types"}, "Usage: kvrand [-C DIR] types [OPTIONS]"},
  };
  for (const usagecase& c : cases) {
    SCOPED_TRACE(c.line);
    const runresult r = kvrand(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(("\n" + r.out).find("\n" + c.line + "\n"), std::string::npos) << r.out;
  }
  // A pack has no seed of its own: its seeds are --seeds.
  EXPECT_EQ(kvrand({"help", "batch"}).out.find("  --seed "), std::string::npos);
}

TEST(kvrandhelp, UsageErrorsSayWhatWasMeant) {
  workspace ws;
  const auto hint = [](const std::string& command) {
    return "\nRun 'kvrand " + (command.empty() ? "" : command + " ") + "--help' for usage.\n";
  };
  struct errorcase {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<errorcase> cases = {
      {{"generate", "--seed"}, 2, "kvrand: --seed needs a value: --seed N" + hint("generate")},
      {{"generate", "--seed", "1", "--seed", "2"}, 2,
       "kvrand: --seed takes one value: --seed N, given once" + hint("generate")},
      {{"extract", "a", "b", "c"}, 2, "kvrand: 'kvrand extract' does not take 'c': it takes FILE DIR and options" +
                                          hint("extract")},
      {{"types", "extra"}, 2, "kvrand: 'kvrand types' does not take 'extra': it takes options alone" + hint("types")},
      {{}, 2,
       "kvrand: no command given: kvrand [-C DIR] COMMAND, with COMMAND one of types, init, check, make-type, "
       "generate, inspect, extract, render, export, import, stats, batch, search, sheet, merge" + hint("")},
      {{"render", "saved.kvmap"}, 2, "kvrand: 'kvrand render' needs -o FILE.png" + hint("render")},
      {{"extract", "saved.kvmap"}, 2, "kvrand: 'kvrand extract' needs DIR" + hint("extract")},
      {{"generate", "--seed", "1", "--random-seed"}, 2,
       "kvrand: --seed and --random-seed cannot go together" + hint("generate")},
      {{"generate", "--save", "bogus"}, 2,
       "kvrand: --save bogus: expected one of compact, full, open, classic" + hint("generate")},
      // The nearest figure of a mistyped one; the list where none is near.
      {{"search", "--seeds", "0-9", "--where", "lnad>=30"}, 2,
       "kvrand: --where lnad>=30 is not a condition: lnad is not a figure; did you mean land?" + hint("search")},
      {{"search", "--seeds", "0-9", "--by", "-lnad"}, 2,
       "kvrand: --by -lnad is not a figure; did you mean -land? See 'kvrand stats --help'." + hint("search")},
      {{"search", "--seeds", "0-9", "--by", "zzz"}, 2,
       "kvrand: --by zzz is not a figure: see 'kvrand stats --help'." + hint("search")},
      {{"sheet", "--seeds", "0-9", "-o", "x.png", "--show", "land,isands"}, 2,
       "kvrand: --show isands is not a figure; did you mean islands? See 'kvrand stats --help'." + hint("sheet")},
      // An option of another command points there.
      {{"search", "--seeds", "0-9", "--sheet", "x.png"}, 2,
       "kvrand: --sheet is not an option of 'kvrand search'; for that, use 'kvrand sheet' (draw the minimaps of "
       "many seeds on one picture)." + hint("search")},
      {{"generate", "--where", "land>=3"}, 2,
       "kvrand: --where is not an option of 'kvrand generate'; it is an option of 'kvrand search'." +
           hint("generate")},
      {{"help", "generat"}, 2, "kvrand: 'generat' is not a kvrand command; did you mean 'generate'?" + hint("")},
      // Paths with one separator; a file named that is not there is not found.
      {{"generate", "--name", "a/b", "--save", "compact"}, 1, "kvrand: Invalid filename.\nmaps/a/b\n"},
      {{"make-type", "nofolder/x.txt", "x.png"}, 1, "kvrand: File not found.\nnofolder/x.txt\n"},
      {{"merge", "nofolder/search-*.json"}, 1, "kvrand: File not found.\nnofolder/search-*.json\n"},
  };
  for (const errorcase& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const runresult r = kvrand(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
}

// What a run writes to a terminal that is both its standard output and error.
std::string onterminal(const std::vector<std::string>& args) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(master, 0);
  EXPECT_EQ(grantpt(master), 0);
  EXPECT_EQ(unlockpt(master), 0);
  const std::string exe = KV_BIN_DIR "/kvrand";
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, ptsname(master), O_WRONLY | O_NOCTTY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Read while it runs, so that a full terminal never holds it up.
  std::string seen;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got > 0) seen.append(buffer, static_cast<size_t>(got));
    else if (got < 0 && errno == EINTR) continue;
    else break;  // EIO: the run closed the terminal's last slave side
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  close(master);
  return seen;
}

TEST(kvrandhelp, SearchErasesItsBarBeforeTheFirstResult) {
  workspace ws;
  const std::string seen =
      onterminal({"search", "--seeds", "0+40", "--width", "24", "--height", "24", "--islands", "3", "--top", "2"});
  ASSERT_NE(seen.find("search ["), std::string::npos) << seen;  // the bar was drawn
  const size_t first = seen.find("seed=");
  ASSERT_NE(first, std::string::npos) << seen;
  // The result starts a clean line: after a line break or the erasing of the bar.
  const std::string before = seen.substr(0, first);
  EXPECT_TRUE(before.ends_with("\n") || before.ends_with("\r\033[K")) << before;
}

}  // namespace
