#include "platform/stdoutput.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace kv {
namespace {

constexpr const char* shownname = "standard output";

// Whether fd 1 is a pipe or socket nobody reads any more: poll reports an
// error condition on its writing end.
bool readergone() {
  pollfd p{STDOUT_FILENO, POLLOUT, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
}

[[noreturn]] void failed(int err) {
  if (err == EPIPE || readergone()) throw outputclosed();
  throwioerror(err == 0 ? EIO : err, shownname, naming::user);
}

}  // namespace

void ignorebrokenpipes() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

bool stdoutisterminal() { return ::isatty(STDOUT_FILENO) == 1; }

void writestdout(const void* data, size_t n) {
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t done = ::write(STDOUT_FILENO, p, n);
    if (done < 0) {
      if (errno == EINTR) continue;
      failed(errno);
    }
    p += done;
    n -= static_cast<size_t>(done);
  }
}

void flushstdout(std::ostream& out) {
  errno = 0;
  out.flush();
  // The stream keeps no errno: a failure seen earlier, whose errno is gone,
  // is told apart by whether anyone still reads.
  if (!out) failed(errno);
}

}  // namespace kv
