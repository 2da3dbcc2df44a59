#include "platform/namelock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "testsupport.h"

using namespace kv;
namespace fs = std::filesystem;

TEST(NameLock, ASecondHolderOfANameWaitsAndOtherNamesDoNot) {
  kvtest::workfolder wf;
  fs::create_directories("maps");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    const namelock hold("maps", "Карта-7");
    const char held = hold.held() ? 'y' : 'n';
    if (write(ready[1], &held, 1) != 1) _exit(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    if (FILE* f = std::fopen("released", "w")) std::fclose(f);
    _exit(0);
  }
  close(ready[1]);
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  if (held != 'y') {
    waitpid(child, nullptr, 0);
    GTEST_SKIP() << "no lock of one's own can be had here";
  }
  {
    const namelock other("maps", "Карта-8");
    EXPECT_TRUE(other.held());
    EXPECT_FALSE(fs::exists("released"));
  }
  {
    const namelock same("maps", "Карта-7");
    EXPECT_TRUE(same.held());
    EXPECT_TRUE(fs::exists("released"));
  }
  waitpid(child, nullptr, 0);
}
