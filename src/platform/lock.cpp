#include "platform/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "platform/errors.h"

namespace kv {
namespace {

int holders = 0;  // nesting depth inside this process

}  // namespace

workspacelock::workspacelock(std::chrono::milliseconds wait, bool shared) {
  if (holders > 0) {
    ++holders;
    return;
  }
  fd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that cannot be opened cannot be shared by two runs through
  // it either; the command then fails on its own files as before.
  if (fd_ < 0) {
    ++holders;
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (flock(fd_, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd_);
      fd_ = -1;
      if (err != EWOULDBLOCK) {  // a file system without locks: run unguarded
        ++holders;
        return;
      }
      std::error_code ec;
      const std::string here = std::filesystem::current_path(ec).string();
      throw refusal(
          "Папка занята: в ней уже работает другой запуск Рандомайзера (окно или kvrand). "
          "Повторите, когда он закончит.\n" + here);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ++holders;
}

workspacelock::~workspacelock() {
  --holders;
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace kv
