#include "platform/replacejournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/runtag.h"
#include "platform/shown.h"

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

fileidentity identityof(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
          static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_mtim.tv_nsec)};
}

// "device:inode:size:written", in decimal.
std::string encodeidentity(const fileidentity& id) {
  return std::to_string(id.device) + ":" + std::to_string(id.inode) + ":" + std::to_string(id.size) + ":" +
         std::to_string(id.written);
}

bool decodeidentity(std::string_view in, fileidentity& id) {
  uint64_t* parts[] = {&id.device, &id.inode, &id.size, &id.written};
  for (size_t i = 0; i < 4; ++i) {
    const size_t colon = i < 3 ? in.find(':') : in.size();
    if (colon == std::string_view::npos || colon == 0 || colon > 19 || !alldigits(in.substr(0, colon))) return false;
    *parts[i] = std::stoull(std::string(in.substr(0, colon)));
    in.remove_prefix(i < 3 ? colon + 1 : colon);
  }
  return true;
}

// The line after the first: the journal's own identity.
constexpr std::string_view selfprefix = "self ";

enum class journalkind { foreign, cutshort, whole };

journalkind parsejournal(std::string_view bytes, std::string_view pid, fileidentity& self,
                         std::vector<journalentry>& entries) {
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
  const size_t second = bytes.find('\n');
  if (second == std::string_view::npos || !startswith(bytes, selfprefix) ||
      !decodeidentity(bytes.substr(selfprefix.size(), second - selfprefix.size()), self))
    return journalkind::foreign;
  bytes.remove_prefix(second + 1);
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    constexpr int count = 6;
    std::string_view fields[count];
    size_t at = 0;
    for (int f = 0; f < count; ++f) {
      const size_t tab = line.find('\t', at);
      if ((tab == std::string_view::npos) != (f == count - 1)) return journalkind::foreign;
      fields[f] = line.substr(at, tab == std::string_view::npos ? tab : tab - at);
      at = tab + 1;
    }
    journalentry e;
    if (!decodefolder(fields[0], e.folder) || !decodename(fields[1], e.temporary) ||
        !decodename(fields[3], e.target) || !decodeidentity(fields[4], e.newfile))
      return journalkind::foreign;
    // A moved-aside file and its identity come together.
    if ((fields[2] == "-") != (fields[5] == "-")) return journalkind::foreign;
    if (fields[2] != "-" && (!decodename(fields[2], e.aside) || !decodeidentity(fields[5], e.oldfile)))
      return journalkind::foreign;
    if (!ofprocess(e.temporary, ".kvtmp", pid)) return journalkind::foreign;
    if (!e.aside.empty() && !ofprocess(e.aside, ".kvold", pid)) return journalkind::foreign;
    if (reservedname(e.target)) return journalkind::foreign;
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

// What stands under a name a journal lists.
enum class standing { none, recorded, other };

// Nothing, the file recorded (one of two), or another: a link or anything
// that is not a regular file is never one recorded.
standing standingof(int folder, const std::string& name, const fileidentity& one,
                    const fileidentity* two = nullptr) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return standing::none;
  if (!S_ISREG(st.st_mode)) return standing::other;
  const fileidentity id = identityof(st);
  return id == one || (two && id == *two) ? standing::recorded : standing::other;
}

// The run a journal's name says wrote it; none for a name not of that form.
std::optional<runtagparts> journalrun(std::string_view name) {
  if (!startswith(name, journalprefix)) return std::nullopt;
  const std::string_view rest = name.substr(journalprefix.size());
  if (rest.find('-') == std::string_view::npos) return std::nullopt;
  return parseruntag(rest);
}

// The names in the folder open as at that begin as journals do.
std::vector<std::string> journalnames(int at) {
  std::vector<std::string> journals;
  const int copy = ::dup(at);
  DIR* d = copy < 0 ? nullptr : ::fdopendir(copy);
  if (!d) {
    if (copy >= 0) ::close(copy);
    return journals;
  }
  while (const dirent* e = ::readdir(d)) {
    if (startswith(e->d_name, journalprefix)) journals.emplace_back(e->d_name);
  }
  ::closedir(d);
  return journals;
}

void recoverone(int folder, const std::string& name, bool ownprocess) {
  const std::optional<runtagparts> run = journalrun(name);
  struct stat written {};
  if (!run || ::fstatat(folder, name.c_str(), &written, AT_SYMLINK_NOFOLLOW) != 0 ||
      !leftover(*run, ownprocess, written.st_mtim.tv_sec))
    return;
  // The tag as the name writes it: its temporaries carry the same.
  const std::string_view rest = std::string_view(name).substr(journalprefix.size());
  const std::string pid(rest.substr(0, rest.find('-')));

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
  fileidentity self;
  const journalkind kind = parsejournal(bytes, pid, self, entries);
  if (kind == journalkind::foreign) return;
  if (kind == journalkind::whole) {
    // A copy of a journal, or one brought in from elsewhere, is another file
    // than the one its run wrote (its length and time change as it is written).
    if (self.device != static_cast<uint64_t>(st.st_dev) || self.inode != static_cast<uint64_t>(st.st_ino)) return;
    struct state {
      descriptor at;
      standing temporary, aside, target;
    };
    std::vector<state> states;
    bool newinplace = true;  // every temporary renamed onto its target
    for (const journalentry& e : entries) {
      state s{openbelow(folder, e.folder), standing::none, standing::none, standing::none};
      const int at = s.at.get();
      if (at < 0) return;
      s.temporary = standingof(at, e.temporary, e.newfile);
      if (!e.aside.empty()) s.aside = standingof(at, e.aside, e.oldfile);
      // Before its move aside the target holds the older file, after its
      // rename the new one.
      s.target = standingof(at, e.target, e.newfile, e.aside.empty() ? nullptr : &e.oldfile);
      if (s.temporary == standing::other || s.aside == standing::other || s.target == standing::other) return;
      if (s.temporary == standing::recorded) newinplace = false;
      states.push_back(std::move(s));
    }
    for (size_t i = 0; i < entries.size() && newinplace; ++i) {
      // The older files go only once every target holds its new one.
      if (standingof(states[i].at.get(), entries[i].target, entries[i].newfile) != standing::recorded) return;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      const journalentry& e = entries[i];
      const state& s = states[i];
      const int at = s.at.get();
      if (newinplace) {
        if (s.aside == standing::recorded) ::unlinkat(at, e.aside.c_str(), 0);
        continue;
      }
      if (s.aside == standing::recorded) {
        ::renameat(at, e.aside.c_str(), at, e.target.c_str());
      } else if (e.aside.empty() && s.target == standing::recorded) {
        ::unlinkat(at, e.target.c_str(), 0);  // the new file where none stood
      }
      if (s.temporary == standing::recorded) ::unlinkat(at, e.temporary.c_str(), 0);
    }
    for (const state& s : states) ::fsync(s.at.get());
  }
  ::unlinkat(folder, name.c_str(), 0);
  ::fsync(folder);
}

}  // namespace

bool reservedname(std::string_view name) noexcept {
  for (const std::string_view prefix :
       {journalprefix, std::string_view(".kvtmp"), std::string_view(".kvold"), std::string_view(".kvlock")}) {
    if (name.size() < prefix.size()) continue;
    bool same = true;
    for (size_t i = 0; i < prefix.size() && same; ++i)
      same = (name[i] >= 'A' && name[i] <= 'Z' ? name[i] - 'A' + 'a' : name[i]) == prefix[i];
    if (same) return true;
  }
  return false;
}

void checkunreserved(std::string_view name, const std::string& shown) {
  if (!reservedname(name)) return;
  throw refusal("Имя «" + shownname(shown) +
                "» занято Рандомайзером: так начинаются его временные файлы и замки (.kvtmp, .kvold, .kvjournal-, .kvlock, "
                "в любом регистре), которые он удаляет или переносит, найдя их оставленными. Выберите другое имя.");
}

std::optional<fileidentity> identityat(const fs::path& path) noexcept {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return identityof(st);
}

void syncfolder(const fs::path& folder) noexcept {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

fs::path writejournal(const fs::path& folder, const std::vector<journalentry>& entries, const std::string& tail,
                      naming who, const fs::path& errortarget) {
  const fs::path path = folder / (std::string(journalprefix) + tail);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throwioerror(errno, errortarget.string(), who);
  struct stat self {};
  int err = ::fstat(fd, &self) != 0 ? errno : 0;
  std::string bytes = std::string(firstline) + "\n" + std::string(selfprefix) + encodeidentity(identityof(self)) + "\n";
  for (const journalentry& e : entries) {
    bytes += encodefolder(e.folder) + "\t" + encodename(e.temporary) + "\t" +
             (e.aside.empty() ? std::string("-") : encodename(e.aside)) + "\t" + encodename(e.target) + "\t" +
             encodeidentity(e.newfile) + "\t" + (e.aside.empty() ? std::string("-") : encodeidentity(e.oldfile)) +
             "\n";
  }
  bytes += "end\n";
  size_t put = 0;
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
    for (const std::string& name : journalnames(at.get())) recoverone(at.get(), name, ownprocess);
  } catch (...) {
  }
}

std::vector<std::string> strayjournals(const fs::path& folder) noexcept {
  std::vector<std::string> stray;
  try {
    const descriptor at(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (at.get() < 0) return stray;
    for (std::string& name : journalnames(at.get())) {
      const std::optional<runtagparts> run = journalrun(name);
      if (!run || leftover(*run, true, folder / name)) stray.push_back(std::move(name));
    }
  } catch (...) {
  }
  return stray;
}

}  // namespace kv
