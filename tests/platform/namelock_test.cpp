/*
 * Checks that a lock on a name makes a second process wait, wherever the lock can be kept: the
 * user's runtime folder, the temporary folder or the workspace. A forked child takes the lock,
 * reports through a pipe and sleeps, then writes the file "released" and exits. The parent asks
 * for the same name meanwhile, and finding that file once it has the lock proves that it waited.
 * The environment variables are process-wide, so the tests that change them put them back.
 */
#include "platform/namelock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/errors.h"
#include "testsupport.h"

using namespace kv;
namespace fs = std::filesystem;

namespace {

// A process that holds the name Карта-7 of maps for 400 ms, then leaves the
// file "released"; runtime, when given, is its own runtime folder (another
// machine's). held is 'y' when it got the lock; pid -1 when it could not start.
struct holder {
  // Stays -1 when the pipe or the fork failed, which the callers assert against before waiting for
  // the child.
  pid_t pid = -1;
  char held = 0;
};

// Returns only after the child has reported or died, so the caller's own attempt always comes
// after the child's. The caller must reap the child with waitpid.
holder holdinchild(const char* runtime) {
  int ready[2];
  if (pipe(ready) != 0) return {};
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    close(ready[0]);
    // Set after the fork, so the parent keeps its own runtime folder.
    if (runtime) setenv("XDG_RUNTIME_DIR", fs::absolute(runtime).c_str(), 1);
    const namelock hold("maps", "Карта-7");
    const char held = hold.held() ? 'y' : 'n';
    if (write(ready[1], &held, 1) != 1) _exit(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // Written while the lock is still held. _exit runs no destructors, so the lock goes when the
    // process ends, and whoever gets it next must see this file.
    if (FILE* f = std::fopen("released", "w")) std::fclose(f);
    _exit(0);
  }
  // The parent has to drop its copy of the write end. Otherwise a child that died without writing
  // would leave the read below waiting forever instead of meeting the end of the pipe.
  close(ready[1]);
  holder h{child, 0};
  if (read(ready[0], &h.held, 1) != 1) h.held = 0;
  close(ready[0]);
  return h;
}

}  // namespace

TEST(NameLock, ASecondHolderOfANameWaitsAndOtherNamesDoNot) {
  kvtest::workfolder wf;
  fs::create_directories("maps");
  const holder first = holdinchild(nullptr);
  ASSERT_GE(first.pid, 0);
  ASSERT_NE(first.held, 0) << "the holder said nothing";
  const pid_t child = first.pid;
  const char held = first.held;
  // Without a lock in the child there is nothing to wait for, so the test is skipped, but the
  // child is reaped first.
  if (held != 'y') {
    waitpid(child, nullptr, 0);
    GTEST_SKIP() << "no lock of one's own can be had here";
  }
  {
    const namelock other("maps", "Карта-8");
    EXPECT_TRUE(other.held());
    // The child sleeps for 400 ms after reporting, so a missing file shows that another name was
    // granted without waiting for it.
    EXPECT_FALSE(fs::exists("released"));
  }
  {
    const namelock same("maps", "Карта-7");
    // The constructor above blocks until the child is gone.
    EXPECT_TRUE(same.held());
    EXPECT_TRUE(fs::exists("released"));
  }
  waitpid(child, nullptr, 0);
}

// Where no folder of one's own can be had: the runtime folder and the one in
// the temporary folder both open to others, as another user may have made them.
class NameLockWithoutAFolderOfOnesOwn : public testing::Test {
 protected:
  // The old values are saved before anything is replaced. wf_ is already built by then, so the
  // folders made here land in the work folder.
  void SetUp() override {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
      if (const char* v = std::getenv(name)) saved_[name] = v;
    fs::create_directories("run");
    fs::create_directories("tmp/kvrand-locks-" + std::to_string(geteuid()));
    // Mode 0755 lets other users in, which rules these folders out for locks; the tests that want
    // a usable runtime folder give it 0700.
    fs::permissions("run", fs::perms(0755));
    fs::permissions("tmp/kvrand-locks-" + std::to_string(geteuid()), fs::perms(0755));
    setenv("XDG_RUNTIME_DIR", fs::absolute("run").c_str(), 1);
    setenv("TMPDIR", fs::absolute("tmp").c_str(), 1);
    fs::create_directories("maps");
  }
  // A variable that was not set before is removed, not left empty, so later tests see the same
  // environment.
  void TearDown() override {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
      if (saved_.count(name))
        setenv(name, saved_[name].c_str(), 1);
      else
        unsetenv(name);
    }
  }
  kvtest::workfolder wf_;
  std::map<std::string, std::string> saved_;
};

TEST_F(NameLockWithoutAFolderOfOnesOwn, TheLockLiesBesideTheMapsAndStillMakesASecondHolderWait) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    char held = 'n';
    // Taking the lock can throw here. The child must not carry an exception back into the test
    // runner, and it still sends a byte so the parent learns of the failure.
    try {
      const namelock hold("maps", "Карта-7");
      held = hold.held() ? 'y' : 'n';
      if (write(ready[1], &held, 1) != 1) _exit(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      if (FILE* f = std::fopen("released", "w")) std::fclose(f);
    } catch (...) {
      if (write(ready[1], &held, 1) != 1) _exit(1);
    }
    _exit(0);
  }
  close(ready[1]);
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  EXPECT_EQ(held, 'y');
  {
    const namelock same("maps", "Карта-7");
    EXPECT_TRUE(same.held());
    EXPECT_TRUE(fs::exists("released"));
  }
  waitpid(child, nullptr, 0);
}

TEST_F(NameLockWithoutAFolderOfOnesOwn, NoLockBesideTheMapsEitherRefusesTheSaveNamingTheFolder) {
  // Something that is no lock file stands under its name.
  fs::create_directories(namelockfile);
  std::string message;
  // If nothing is thrown, message stays empty and both searches below fail, so a silent success is
  // caught as well.
  try {
    const namelock hold("maps", "Карта-7");
  } catch (const refusal& e) {
    message = e.what();
  }
  const std::string shared = (fs::absolute("tmp") / ("kvrand-locks-" + std::to_string(geteuid()))).string();
  EXPECT_NE(message.find("«" + shared + "»"), std::string::npos) << message;
  EXPECT_NE(message.find("XDG_RUNTIME_DIR"), std::string::npos) << message;
}

// Two machines sharing one workspace each have a runtime folder of their own:
// the lock beside the maps is what both see.
TEST(NameLock, HoldersWithRuntimeFoldersOfTheirOwnStillWaitForEachOther) {
  kvtest::workfolder wf;
  fs::create_directories("maps");
  for (const char* run : {"run-a", "run-b"}) {
    fs::create_directories(run);
    fs::permissions(run, fs::perms(0700));
  }
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied at once, because setenv may invalidate the text getenv points to. Afterwards saved only
  // tells whether the variable was set.
  const std::string restore = saved ? saved : "";
  const holder first = holdinchild("run-a");
  ASSERT_GE(first.pid, 0);
  ASSERT_NE(first.held, 0) << "the holder said nothing";
  const pid_t child = first.pid;
  const char held = first.held;
  // The child holds its lock under run-a while this process looks in run-b, so those two folders
  // can never bring them together.
  setenv("XDG_RUNTIME_DIR", fs::absolute("run-b").c_str(), 1);
  {
    const namelock same("maps", "Карта-7");
    EXPECT_EQ(held, 'y');
    EXPECT_TRUE(same.held());
    EXPECT_TRUE(fs::exists("released"));
  }
  waitpid(child, nullptr, 0);
  // The shared lock file lies in the workspace, next to the maps folder and not inside it.
  EXPECT_TRUE(fs::is_regular_file(namelockfile));
  EXPECT_FALSE(fs::exists(fs::path("maps") / namelockfile));
  if (saved)
    setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(NameLock, AWorkspaceThatTakesNoLockFileFallsBackToTheUsersOwnFolder) {
  kvtest::workfolder wf;
  fs::create_directories("maps");
  // A folder under the lock file's name keeps the workspace from taking a lock file, which leaves
  // only the runtime folder.
  fs::create_directories(namelockfile);
  fs::create_directories("run");
  fs::permissions("run", fs::perms(0700));
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string restore = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", fs::absolute("run").c_str(), 1);
  {
    const namelock hold("maps", "Карта-7");
    EXPECT_TRUE(hold.held());
  }
  // Checked after the lock is gone: what it made in the runtime folder stays there, and shows that
  // this folder was used.
  EXPECT_FALSE(fs::is_empty("run"));
  if (saved)
    setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}
