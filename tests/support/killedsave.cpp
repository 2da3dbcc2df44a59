/*
 * Forks a child that runs the replacement and kills itself at step k, then reads the outcome from
 * its wait status.
 */
#include "killedsave.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kvtest {

bool killedafter(int k, const std::function<void(const kv::replacestep&)>& replace) {
  const pid_t child = ::fork();
  // The child leaves by SIGKILL or _exit, so it never goes on into the parent's tests.
  if (child == 0) {
    try {
      replace([k](int done) {
        if (done == k) ::kill(::getpid(), SIGKILL);
      });
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  EXPECT_GT(child, 0);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the replacement failed, status " << status;
  return false;
}

}  // namespace kvtest
