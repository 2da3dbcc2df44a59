#include "platform/hostfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <system_error>
#include <string>

#include "platform/errors.h"
#include "platform/replacingfile.h"
#include "platform/shown.h"

namespace kv {

namespace {

// Closes a descriptor on every way out.
struct fdguard {
  int fd = -1;
  ~fdguard() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

namespace {

// Opens a file named on the command line: a regular file, or the error that
// names it. Gives its size.
void openhostfile(fdguard& f, const std::string& host, links linked, uint64_t& size) {
  f.fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (linked == links::refuse ? O_NOFOLLOW : 0));
  // A file named on the command line that is not there is not found, whether
  // or not its folder is: the user asked for the file, not for a place in the
  // maps folder.
  if (f.fd < 0 && errno == ENOENT) throw ioerror("File not found", host);
  if (f.fd < 0) throwioerror(errno, host);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) throwioerror(errno, host);
  if (S_ISDIR(st.st_mode)) throwioerror(EISDIR, host);
  if (!S_ISREG(st.st_mode)) throw ioerror("File access denied", host);
  size = static_cast<uint64_t>(st.st_size);
}

std::vector<uint8_t> readopened(const fdguard& f, const std::string& host, uint64_t size) {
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

}  // namespace

std::vector<uint8_t> readhostfile(const std::filesystem::path& path, uint64_t maxbytes, links linked) {
  const std::string host = path.string();
  fdguard f;
  uint64_t size = 0;
  openhostfile(f, host, linked, size);
  if (size > maxbytes)
    throw refusal("Файл «" + shownname(host) + "» длиной " + std::to_string(size) +
                  " байт больше предела в " + std::to_string(maxbytes) + " байт.");
  return readopened(f, host, size);
}

std::vector<uint8_t> readhostprefix(const std::filesystem::path& path, uint64_t count) {
  const std::string host = path.string();
  fdguard f;
  uint64_t size = 0;
  openhostfile(f, host, links::follow, size);
  return readopened(f, host, std::min(size, count));
}

bool hostfileexists(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.string().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void checkhosttarget(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  fs::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  // The words the write itself would fail with.
  if (path.filename().empty() || fs::is_directory(path, ec)) throwioerror(EISDIR, path.string(), naming::user);
  if (!fs::is_directory(folder, ec)) throwioerror(ENOENT, path.string(), naming::user);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) throwioerror(EACCES, path.string(), naming::user);
  checkreplaceable(path, naming::user);
}

void checktargetname(const std::filesystem::path& target, naming who) {
  // The longest name of a replacingfile's temporary: ".kvtmp", a slot of 11
  // characters, a run's tag of 22 (a process id of 9, a dot and 12 digits of
  // its machine), a running number of 20, three dashes and six letters make 68.
  constexpr size_t temporary = 72;
  const std::string whole = target.string();
  const size_t name = target.filename().string().size();
  if (name > NAME_MAX || whole.size() >= PATH_MAX || whole.size() - name + temporary >= PATH_MAX)
    throwioerror(ENAMETOOLONG, whole, who);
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
