#include "platform/replacejournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <utility>

namespace fs = std::filesystem;

namespace kv {
namespace {

constexpr std::string_view journalprefix = ".kvjournal-";
constexpr std::string_view firstline = "kvjournal 1";
// Far more than any save writes; a larger file is not one of ours.
constexpr off_t largestjournal = 1 << 20;

// A file descriptor closed when it goes.
class descriptor {
 public:
  explicit descriptor(int fd = -1) : fd_(fd) {}
  ~descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  descriptor(descriptor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  descriptor& operator=(descriptor&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  descriptor(const descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A name as a journal holds it: bytes a line or a field could break on
// (controls, space, "%", "/") as "%XX".
std::string encodename(std::string_view name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F || c == '%' || c == '/') {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The name behind an encoded one; false for anything encodename never makes
// or a name that is not a plain file name.
bool decodename(std::string_view in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (b <= 0x20 || b == 0x7F || in[i] == '/') return false;
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    if (i + 2 >= in.size()) return false;
    const int hi = hexdigit(in[i + 1]), lo = hexdigit(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return !out.empty() && out != "." && out != ".." && out.find('/') == std::string::npos &&
         out.find('\0') == std::string::npos;
}

std::string encodefolder(const fs::path& folder) {
  std::string out;
  for (const fs::path& part : folder) {
    if (!out.empty()) out += '/';
    out += encodename(part.string());
  }
  return out.empty() ? "." : out;
}

bool decodefolder(std::string_view in, fs::path& out) {
  out.clear();
  if (in == ".") return true;
  std::string name;
  for (size_t start = 0;;) {
    const size_t slash = in.find('/', start);
    if (!decodename(in.substr(start, slash == std::string_view::npos ? slash : slash - start), name)) return false;
    out /= name;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool alldigits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// prefix, a number, "-", pid, "-" and more: a temporary or a moved-aside file
// of the journal's process.
bool ofprocess(std::string_view name, std::string_view prefix, std::string_view pid) {
  if (name.substr(0, prefix.size()) != prefix) return false;
  name.remove_prefix(prefix.size());
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos || !alldigits(name.substr(0, dash))) return false;
  name.remove_prefix(dash + 1);
  return name.size() > pid.size() + 1 && name.substr(0, pid.size()) == pid && name[pid.size()] == '-';
}

bool startswith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

enum class journalkind { foreign, cutshort, whole };

journalkind parsejournal(std::string_view bytes, std::string_view pid, std::vector<journalentry>& entries) {
  const size_t first = bytes.find('\n');
  if (first == std::string_view::npos || bytes.substr(0, first) != firstline) return journalkind::foreign;
  bytes.remove_prefix(first + 1);
  // Written in one piece before any rename: without its closing line nothing
  // was renamed yet.
  constexpr std::string_view closing = "end\n";
  if (bytes.size() < closing.size() || bytes.substr(bytes.size() - closing.size()) != closing ||
      (bytes.size() > closing.size() && bytes[bytes.size() - closing.size() - 1] != '\n'))
    return journalkind::cutshort;
  bytes.remove_suffix(closing.size());
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    std::string_view fields[4];
    size_t at = 0;
    for (int f = 0; f < 4; ++f) {
      const size_t tab = line.find('\t', at);
      if ((tab == std::string_view::npos) != (f == 3)) return journalkind::foreign;
      fields[f] = line.substr(at, tab == std::string_view::npos ? tab : tab - at);
      at = tab + 1;
    }
    journalentry e;
    if (!decodefolder(fields[0], e.folder) || !decodename(fields[1], e.temporary) ||
        !decodename(fields[3], e.target))
      return journalkind::foreign;
    if (fields[2] != "-" && !decodename(fields[2], e.aside)) return journalkind::foreign;
    if (!ofprocess(e.temporary, ".kvtmp", pid)) return journalkind::foreign;
    if (!e.aside.empty() && !ofprocess(e.aside, ".kvold", pid)) return journalkind::foreign;
    if (startswith(e.target, ".kvtmp") || startswith(e.target, ".kvold") || startswith(e.target, journalprefix))
      return journalkind::foreign;
    entries.push_back(std::move(e));
  }
  return entries.empty() ? journalkind::foreign : journalkind::whole;
}

// The folder below parent, every step taken without following a link.
descriptor openbelow(int parent, const fs::path& folder) {
  descriptor at(::dup(parent));
  for (const fs::path& part : folder) {
    descriptor next(::openat(at.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) return descriptor();
    at = std::move(next);
  }
  return at;
}

// Whether name is in the folder; false with ok cleared for anything there
// that is not a regular file (a link included).
bool present(int folder, const std::string& name, bool& ok) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISREG(st.st_mode)) ok = false;
  return true;
}

void recoverone(int folder, const std::string& name, bool ownprocess) {
  const std::string_view rest = std::string_view(name).substr(journalprefix.size());
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash > 9 || !alldigits(rest.substr(0, dash))) return;
  const std::string pid(rest.substr(0, dash));
  if (std::stoi(pid) <= 0 || runalive(std::stoi(pid), ownprocess)) return;

  // Held until the journal is gone: two runs starting at once never act on
  // one journal together, and one that was already dealt with is passed by.
  const descriptor fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &st) != 0 ||
      !S_ISREG(st.st_mode) || st.st_nlink == 0 || st.st_uid != ::geteuid() || st.st_size > largestjournal)
    return;
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  for (size_t got = 0; got < bytes.size();) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n <= 0) return;
    got += static_cast<size_t>(n);
  }
  std::vector<journalentry> entries;
  const journalkind kind = parsejournal(bytes, pid, entries);
  if (kind == journalkind::foreign) return;
  if (kind == journalkind::whole) {
    std::vector<descriptor> folders;
    bool ok = true;
    bool newinplace = true;  // every temporary renamed onto its target
    for (const journalentry& e : entries) {
      folders.push_back(openbelow(folder, e.folder));
      const int at = folders.back().get();
      if (at < 0) return;
      if (present(at, e.temporary, ok)) newinplace = false;
      if (!e.aside.empty()) present(at, e.aside, ok);
      present(at, e.target, ok);
    }
    if (!ok) return;
    for (size_t i = 0; i < entries.size(); ++i) {
      const journalentry& e = entries[i];
      const int at = folders[i].get();
      bool regular = true;
      if (newinplace) {
        if (!e.aside.empty()) ::unlinkat(at, e.aside.c_str(), 0);
      } else if (!e.aside.empty() && present(at, e.aside, regular)) {
        ::renameat(at, e.aside.c_str(), at, e.target.c_str());
      } else if (e.aside.empty() && !present(at, e.temporary, regular)) {
        ::unlinkat(at, e.target.c_str(), 0);  // a new file where none stood
      }
      if (!newinplace) ::unlinkat(at, e.temporary.c_str(), 0);
    }
    for (const descriptor& d : folders) ::fsync(d.get());
  }
  ::unlinkat(folder, name.c_str(), 0);
  ::fsync(folder);
}

}  // namespace

bool runalive(int pid, bool ownprocess) noexcept {
  if (pid == ::getpid()) return !ownprocess;
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

void syncfolder(const fs::path& folder) noexcept {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

fs::path writejournal(const fs::path& folder, const std::vector<journalentry>& entries, const std::string& tail,
                      naming who, const fs::path& errortarget) {
  std::string bytes = std::string(firstline) + "\n";
  for (const journalentry& e : entries) {
    bytes += encodefolder(e.folder) + "\t" + encodename(e.temporary) + "\t" +
             (e.aside.empty() ? std::string("-") : encodename(e.aside)) + "\t" + encodename(e.target) + "\n";
  }
  bytes += "end\n";
  const fs::path path = folder / (std::string(journalprefix) + tail);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throwioerror(errno, errortarget.string(), who);
  size_t put = 0;
  int err = 0;
  while (put < bytes.size() && err == 0) {
    const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) err = n < 0 ? errno : ENOSPC;
    else put += static_cast<size_t>(n);
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  ::close(fd);
  if (err != 0) {
    ::unlink(path.c_str());
    throwioerror(err, errortarget.string(), who);
  }
  syncfolder(folder);
  return path;
}

void removejournal(const fs::path& journal) noexcept {
  ::unlink(journal.c_str());
  syncfolder(journal.parent_path());
}

void recoverreplacements(const fs::path& folder, bool ownprocess) noexcept {
  try {
    const descriptor at(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (at.get() < 0) return;
    std::vector<std::string> journals;
    {
      const int copy = ::dup(at.get());
      DIR* d = copy < 0 ? nullptr : ::fdopendir(copy);
      if (!d) {
        if (copy >= 0) ::close(copy);
        return;
      }
      while (const dirent* e = ::readdir(d)) {
        if (startswith(e->d_name, journalprefix)) journals.emplace_back(e->d_name);
      }
      ::closedir(d);
    }
    for (const std::string& name : journals) recoverone(at.get(), name, ownprocess);
  } catch (...) {
  }
}

}  // namespace kv
