#include "platform/hostfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "platform/errors.h"

namespace kv {

namespace {

// Closes a descriptor on every way out.
struct fdguard {
  int fd = -1;
  ~fdguard() {
    if (fd >= 0) ::close(fd);
  }
};

std::string randomsuffix() {
  static std::random_device device;
  static std::mt19937_64 engine(device());
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out = ".kvtmp-";
  for (int i = 0; i < 10; ++i) out += digits[engine() % 36];
  return out;
}

}  // namespace

std::vector<uint8_t> readhostfile(const std::filesystem::path& path, uint64_t maxbytes) {
  const std::string host = path.string();
  fdguard f;
  f.fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (f.fd < 0) throwioerror(errno, host);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) throwioerror(errno, host);
  if (S_ISDIR(st.st_mode)) throwioerror(EISDIR, host);
  if (!S_ISREG(st.st_mode)) throw ioerror("File access denied", host);
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size > maxbytes)
    throw refusal("Файл «" + host + "» длиной " + std::to_string(size) +
                  " байт больше предела в " + std::to_string(maxbytes) + " байт.");
  std::vector<uint8_t> out(static_cast<size_t>(size));
  size_t done = 0;
  while (done < out.size()) {
    ssize_t got = ::read(f.fd, out.data() + done, out.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throwioerror(errno, host);
    if (got == 0) throw ioerror("Read beyond end of file", host);
    done += static_cast<size_t>(got);
  }
  return out;
}

bool hostfileexists(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.string().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void writehostfile(const std::filesystem::path& path, const void* data, size_t n) {
  const std::string host = path.string();
  struct stat st {};
  if (::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throwioerror(EISDIR, host);
  std::string temporary;
  fdguard f;
  for (int attempt = 0; attempt < 16 && f.fd < 0; ++attempt) {
    temporary = host + randomsuffix();
    f.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (f.fd < 0 && errno != EEXIST) throwioerror(errno, host);
  }
  if (f.fd < 0) throwioerror(EEXIST, host);
  auto fail = [&](int err) {
    ::close(f.fd);
    f.fd = -1;
    ::unlink(temporary.c_str());
    throwioerror(err, host);
  };
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < n) {
    ssize_t put = ::write(f.fd, bytes + done, n - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) fail(put < 0 ? errno : EIO);
    done += static_cast<size_t>(put);
  }
  if (::close(f.fd) != 0) {
    f.fd = -1;
    int err = errno;
    ::unlink(temporary.c_str());
    throwioerror(err, host);
  }
  f.fd = -1;
  if (std::rename(temporary.c_str(), host.c_str()) != 0) {
    int err = errno;
    ::unlink(temporary.c_str());
    throwioerror(err, host);
  }
}

void makehostfolder(const std::filesystem::path& path) {
  const std::string host = path.string();
  struct stat st {};
  if (::lstat(host.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return;
    throw ioerror("File access denied", host);
  }
  if (::mkdir(host.c_str(), 0777) != 0) throwioerror(errno, host);
}

}  // namespace kv
