// A workspace on a folder that several machines share: what a run of another
// machine left is its own until it is old, whatever its process id means here.
#include "platform/runtag.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/replacingfile.h"
#include "testsupport.h"

using namespace kv;
namespace fs = std::filesystem;

namespace {

// A process id no process has: a child's, once it has ended.
int deadpid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

}  // namespace

TEST(RunTag, AMachinesLeftoversGoOnlyWhenItsOwnRunIsGoneOrTheyAreOld) {
  kvtest::workfolder wf;
  fs::create_directories("maps");
  const std::string self = std::to_string(getpid()), dead = std::to_string(deadpid()),
                    gone = std::to_string(deadpid());
  const std::string here = machinekey();
  const std::string other = here == "0123456789ab" ? "ba9876543210" : "0123456789ab";
  const auto old = fs::file_time_type::clock::now() - leftoverage - std::chrono::hours(1);
  struct leftovercase {
    std::string name;
    bool aged;
    bool stays;
  };
  const leftovercase cases[] = {
      // Another machine's process ids say nothing here, not even one equal to ours.
      {".kvtmp0-" + self + "." + other + "-0-aaaaaa", false, true},
      {".kvtmp0-" + dead + "." + other + "-1-aaaaaa", false, true},
      {".kvjournal-" + dead + "." + other + "-2-aaaaaa", false, true},
      // (A journal keeps the temporaries of its run.)
      {".kvtmp0-" + dead + "." + other + "-3-aaaaaa", true, true},
      {".kvtmp0-" + gone + "." + other + "-3-aaaaaa", true, false},
      // This machine's: by its process.
      {".kvtmp0-" + dead + "." + here + "-4-aaaaaa", false, false},
      {".kvtmp0-" + std::to_string(getppid()) + "." + here + "-5-aaaaaa", false, true},
      // Of older versions, by the process id alone, as they were.
      {".kvtmp0-" + dead + "-6-aaaaaa", false, false},
      {".kvtmp0-" + std::to_string(getppid()) + "-7-aaaaaa", false, true},
  };
  for (const leftovercase& c : cases) {
    kvtest::writefile(fs::path("maps") / c.name, "kvjournal 1\n");
    if (c.aged) fs::last_write_time(fs::path("maps") / c.name, old);
  }
  removestaletemporaries(fs::path("maps"), true);
  for (const leftovercase& c : cases) EXPECT_EQ(fs::exists(fs::path("maps") / c.name), c.stays) << c.name;
}

TEST(RunTag, NamesCarryTheRunsTagAndReadBack) {
  const std::string tag = runtag();
  const std::optional<runtagparts> parts = parseruntag(tag + "-0-abcdef");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->pid, getpid());
  EXPECT_EQ(parts->machine, machinekey());
  const text temporary = temporarybeside("maps\\a.kvmap", 0);
  EXPECT_EQ(temporary.substr(0, 13 + tag.size()), "maps\\.kvtmp0-" + tag);
  for (const char* bad : {"", "0", "x12", "12.abc", "12.0123456789AB", "1234567890"})
    EXPECT_FALSE(parseruntag(bad)) << bad;
}
