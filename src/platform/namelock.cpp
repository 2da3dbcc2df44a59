#include "platform/namelock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/errors.h"
#include "platform/shown.h"
#include "platform/text.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// A folder only this user can enter: the runtime folder, or one made in the
// temporary folder. Another user's folder, or a link planted under that name,
// gives none.
bool ownfolder(const fs::path& folder) {
  struct stat st {};
  return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 077) == 0;
}

// kvrand-locks-UID in the temporary folder; empty when there is no such folder.
fs::path sharedtemplocks() {
  std::error_code ec;
  fs::path folder = fs::temp_directory_path(ec);
  if (ec) return {};
  return folder / ("kvrand-locks-" + std::to_string(geteuid()));
}

fs::path lockfolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    if (ownfolder(runtime)) return runtime;
  }
  const fs::path folder = sharedtemplocks();
  if (folder.empty()) return {};
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return ownfolder(folder) ? folder : fs::path();
}

// FNV-1a: names land on byte offsets; two names on one offset only wait for
// each other, which costs time, never a map.
uint64_t hashof(const std::string& name) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Opens file and takes the name's byte range in it, waiting for any holder:
// the descriptor, or -1 with errno telling why not.
int lockin(const fs::path& file, const std::string& name) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  // Offsets below 2^62 stay clear of the largest file offset.
  range.l_start = static_cast<off_t>(hashof(name) >> 2);
  range.l_len = 1;
  // Open-file-description locks belong to this descriptor alone, so two jobs
  // of one process wait for each other as two processes do.
  int rc;
  while ((rc = fcntl(fd, F_OFD_SETLKW, &range)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// The maps folder, absolute and ending in its own name; its parent is the
// workspace.
fs::path wholepath(const fs::path& folder) {
  std::error_code ec;
  fs::path dir = fs::absolute(folder, ec).lexically_normal();
  if (ec) dir = folder.lexically_normal();
  if (!dir.has_filename()) dir = dir.parent_path();
  return dir;
}

}  // namespace

namelock::namelock(const fs::path& folder, const std::string& name) {
  struct stat where {};
  if (stat(folder.c_str(), &where) != 0) return;  // no maps folder: the save fails on its own
  // In the workspace, where every run saving into its maps finds it, on this
  // machine or on any other sharing the folder; not among the maps, which
  // the workspace's readers and its users list. Its ranges are keyed by the
  // maps folder's name too: a workspace may hold several.
  const fs::path maps = wholepath(folder);
  const fs::path beside = maps.parent_path() / namelockfile;
  fd_ = lockin(beside, maps.filename().string() + "/" + name);
  if (fd_ >= 0) return;
  const std::string why = std::strerror(errno);
  // A folder that takes no lock file (or no locks) still keeps the runs of
  // this machine apart with one in a folder of the user's own.
  const fs::path locks = lockfolder();
  if (!locks.empty()) {
    fd_ = lockin(locks / ("names-" + std::to_string(where.st_dev) + "-" + std::to_string(where.st_ino)), name);
    if (fd_ >= 0) return;
  }
  const fs::path shared = sharedtemplocks();
  throw refusal("Карта «" + shownname(toutf8(name)) +
                "» не сохранена: ей негде взять замок, который не даёт двум запускам писать одну карту разом. "
                "Файл «" + shownname(beside.string()) + "» не открылся или не принял замок (" + why +
                "), а папка «" + shownname(shared.string()) +
                "» не ваша или открыта другим (и $XDG_RUNTIME_DIR не задана своей папкой). Дайте папке с "
                "картами права на запись и замки или задайте XDG_RUNTIME_DIR своей папкой с правами 700 и повторите.");
}

namelock::~namelock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases its lock
}

}  // namespace kv
