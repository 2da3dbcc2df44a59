/*
 * Translates program paths to host paths and does the file work on them. hostpath matches a path
 * against the disk one component at a time, and the functions that take a program path go through
 * it. infile and outfile each own one FILE, opened and checked in the constructor; they count
 * their position themselves and throw on failure. The whole-file helpers are short sequences over
 * these two classes. Limits and confinement are tested on a file already open, so they have to be
 * called before its contents are used.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/folderindex.h"
#include "platform/replacejournal.h"
#include "platform/shown.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

// Keeps empty components: "\a" gives "" and "a", by which hostpath recognises an absolute path.
std::vector<text> splitpath(const text& path) {
  std::vector<text> parts;
  text current;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  parts.push_back(current);
  return parts;
}

// The order of a listing: ASCII letters folded to upper case, then raw bytes.
bool listorder(const text& a, const text& b) {
  // The raw bytes decide only between names equal after folding, so A and a still have a fixed
  // order.
  text ua = asciiupper(a), ub = asciiupper(b);
  auto cmp = [](const text& x, const text& y) {
    // Compared as unsigned, or Cyrillic bytes, which are 0x80 and above, would sort before ASCII
    // where char is signed.
    return std::lexicographical_compare(
        x.begin(), x.end(), y.begin(), y.end(),
        [](char l, char r) { return static_cast<unsigned char>(l) < static_cast<unsigned char>(r); });
  };
  if (ua != ub) return cmp(ua, ub);
  return cmp(a, b);
}

// Names that begin with a dot are hidden files on this platform.
bool hiddenname(const text& name) { return !name.empty() && name[0] == '.'; }

// The existing entry of folder dir whose name matches name with letter case
// ignored (and a '?' standing for a character Windows-1251 cannot hold).
std::optional<fs::path> findentry(const fs::path& dir, const text& name) {
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
  if (ec) return std::nullopt;
  std::optional<text> best;
  fs::path bestpath;
  // Folded once here; each entry is folded the same way before it is compared.
  text wanted = w1251upper(name);
  // Every new file name lists its folder, and a pack writes thousands into
  // one: an ASCII name (most are) is its own Windows-1251 image, so it is
  // compared as it stands, and only other names are converted.
  const auto asciiname = [](std::string_view n) {
    return std::all_of(n.begin(), n.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  const bool asciiwanted = asciiname(wanted);
  for (const auto& entry : it) {
    const std::string& host = entry.path().native();
    // With no slash in the path, npos + 1 wraps to 0 and the whole string is the name.
    const std::string_view file = std::string_view(host).substr(host.find_last_of('/') + 1);
    if (asciiname(file)) {
      // This test only rules names out. One that passes still goes through the full comparison
      // below, so both routes accept the same names.
      if (!asciiwanted || file.size() != wanted.size() ||
          !std::equal(file.begin(), file.end(), wanted.begin(), [](char a, char b) {
            return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
          }))
        continue;
    }
    text image = tocp1251lossy(std::string(file));
    if (w1251upper(image) != wanted) continue;
    // Several entries may differ only in case. Taking the first in listing order makes the answer
    // independent of the order in which the folder yields them.
    if (!best || listorder(image, *best)) {
      best = image;
      bestpath = entry.path().filename();
    }
  }
  if (!best) return std::nullopt;
  return bestpath;
}

}  // namespace

fs::path hostpath(const text& path) { return hostpath(path, nullptr); }

fs::path hostpath(const text& path, const folderindex* index) {
  std::vector<text> parts = splitpath(path);
  fs::path result;
  size_t first = 0;
  // A leading separator leaves an empty first part, which makes the path absolute.
  if (parts.size() > 1 && parts[0].empty()) {
    result = "/";
    first = 1;
  }
  bool resolving = true;
  for (size_t i = first; i < parts.size(); ++i) {
    const text& part = parts[i];
    // Doubled or trailing separators add nothing.
    if (part.empty()) continue;
    fs::path candidate = result / toutf8(part);
    std::error_code ec;
    // An entry spelled exactly so wins over a case-insensitive match. symlink_status does not
    // follow links, so a dangling link counts as existing too.
    if (!resolving || part == "." || part == ".." || fs::exists(fs::symlink_status(candidate, ec))) {
      result = candidate;
      continue;
    }
    // The index knows one folder only; at any other level the folder is listed. An index miss is
    // taken as final, with no listing to confirm it.
    const auto found = index && result == index->folder() ? index->find(part) : findentry(result, part);
    if (found) {
      result /= *found;
    } else {
      // The missing component keeps the caller's spelling, as does everything after it, so a file
      // about to be created gets the name asked for.
      result = candidate;
      resolving = false;  // nothing below a missing component exists either
    }
  }
  return result;
}

bool wildcardmatch(const text& pattern, const text& name) {
  // As on Windows, "*.*" also matches names without a dot, which the general matching would
  // reject.
  if (pattern == "*.*" || pattern == "*") return true;
  text p = w1251upper(pattern), n = w1251upper(name);
  // Iterative match with backtracking to the last '*'.
  size_t pi = 0, ni = 0, star = text::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      // Notes where the star stands and lets it take nothing at first; mark is where the text
      // after it begins.
      star = pi++;
      mark = ni;
    } else if (star != text::npos) {
      // On a mismatch the last star takes one more byte and matching resumes behind it. With *.NFO
      // and A.N.NFO, the try at the first dot fails at the second, and the star grows until it
      // holds A.N.
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // The name is used up; it matches if nothing but stars was left in the pattern.
  return pi == p.size();
}

std::vector<direntry> listdir(const text& pattern) {
  std::vector<direntry> out;
  size_t cut = pattern.find_last_of("\\/");
  text folder = cut == text::npos ? text() : pattern.substr(0, cut);
  text wildcard = cut == text::npos ? pattern : pattern.substr(cut + 1);
  // Only the folder part is resolved; the last component is a pattern and must not be looked up as
  // a name.
  fs::path dir = folder.empty() ? fs::path(".") : hostpath(folder);
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return out;
  for (const auto& entry : it) {
    direntry d;
    d.name = tocp1251lossy(entry.path().filename().string());
    if (!wildcardmatch(wildcard, d.name)) continue;
    // Iterating "." yields paths starting with "./", so the bare name is kept when the pattern had
    // no folder.
    d.host = folder.empty() ? entry.path().filename() : entry.path();
    std::error_code sec;
    d.link = entry.is_symlink(sec);
    // Follows links, so a link to a folder is listed as a folder, with link set as well.
    d.folder = entry.is_directory(sec);
    d.hidden = hiddenname(d.name);
    d.regular = !d.folder && entry.is_regular_file(sec);
    d.size = d.regular ? entry.file_size(sec) : 0;
    // A size that could not be read is listed as 0 instead of the error value of file_size.
    if (sec) d.size = 0;
    out.push_back(std::move(d));
  }
  std::sort(out.begin(), out.end(),
            [](const direntry& a, const direntry& b) { return listorder(a.name, b.name); });
  return out;
}

direntry newfileentry(const text& name, uint64_t size) {
  direntry d;
  d.name = name;
  d.size = size;
  d.hidden = hiddenname(name);
  d.regular = true;
  return d;
}

bool listsbefore(const text& a, const text& b) { return listorder(a, b); }

// ---- infile ----

infile::infile(const text& path) : host_(hostpath(path).string()) { open(); }
infile::infile(const fs::path& host) : host_(host.string()) { open(); }

void infile::open() {
  // Non-blocking, so that a FIFO does not wait for a writer; only regular
  // files are read at all.
  int fd = ::open(host_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throwioerror(errno, host_);
  struct stat st {};
  int err = 0;
  // Examined through the descriptor, so the answer concerns the file opened even if the name has
  // changed hands since.
  if (fstat(fd, &st) != 0) err = errno;
  else if (S_ISDIR(st.st_mode)) err = EISDIR;
  else if (!S_ISREG(st.st_mode)) err = EACCES;
  else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) err = errno;
  if (err == 0 && !(file_ = fdopen(fd, "rb"))) err = errno;
  // The destructor does not run when a constructor throws, so the descriptor is closed here.
  if (err != 0) {
    ::close(fd);
    throwioerror(err, host_);
  }
  // The size is fixed at opening: eof, limit and readrest go by it, and bytes appended later are
  // not seen by them.
  size_ = static_cast<uint64_t>(st.st_size);
}

namespace {

// real (a resolved absolute path) is root or below it.
bool within(const fs::path& real, const fs::path& root, bool self) {
  const std::string r = root.string(), f = real.string();
  // A text prefix alone is not enough: /a/bc starts with /a/b but is not inside it, so the next
  // byte must be a slash, unless the root itself ends in one.
  if (r.empty() || f.compare(0, r.size(), r) != 0) return false;
  if (f.size() == r.size()) return self;
  return r.back() == '/' || f[r.size()] == '/';
}

}  // namespace

bool resolvesinside(const fs::path& host, const text& folder, bool self) {
  std::error_code ec, ec2;
  // canonical fails on a path that does not exist, so a missing host or folder gives false.
  const fs::path root = fs::canonical(hostpath(folder), ec);
  const fs::path real = fs::canonical(host, ec2);
  return !ec && !ec2 && within(real, root, self);
}

void infile::confine(const text& folder) { confinehost(hostpath(folder)); }

void infile::confinehost(const fs::path& folder) {
  std::error_code ec, ec2;
  const fs::path root = fs::canonical(folder, ec);
  // What was opened, by its descriptor: a link swapped in after the check
  // cannot change the answer.
  fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(fileno(file_)), ec2);
  // Without a usable /proc entry the name is resolved again instead.
  if (ec2 || real.is_relative()) real = fs::canonical(host_, ec2);
  // self is false because an opened regular file cannot be the folder itself.
  if (!ec && !ec2 && within(real, root, false)) return;
  throw ioerror("Invalid filename", host_);
}

void infile::limit(uint64_t maxbytes) {
  // A file of exactly maxbytes passes.
  if (size_ <= maxbytes) return;
  throw refusal("Файл слишком велик: больше " + std::to_string(maxbytes >> 20) +
                " МиБ (" + std::to_string(size_) + " байт).\n" + shownname(host_));
}

infile::~infile() {
  if (file_) std::fclose(file_);
}

void infile::read(void* buffer, size_t n) {
  if (n == 0) return;
  size_t got = std::fread(buffer, 1, n, file_);
  // Counted before the check, so pos_ agrees with the stream after a short read as well.
  pos_ += got;
  if (got < n) {
    // A short count means either a device error or the end of the file, and only ferror tells them
    // apart.
    if (std::ferror(file_)) throwioerror(errno, host_);
    throw ioerror("Read beyond end of file", host_);
  }
}

uint8_t infile::readbyte() {
  uint8_t b = 0;
  read(&b, 1);
  return b;
}

void infile::seek(uint64_t position) {
  // Seeking past the end succeeds; it is the next read that fails.
  if (fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) throwioerror(errno, host_);
  pos_ = position;
}

std::vector<uint8_t> infile::readrest() {
  // The test keeps the subtraction from wrapping to a huge size after a seek past the end.
  std::vector<uint8_t> out(size_ > pos_ ? static_cast<size_t>(size_ - pos_) : 0);
  read(out.data(), out.size());
  return out;
}

// ---- outfile ----

outfile::outfile(const text& path) : host_(hostpath(path).string()), shown_(host_) { open(); }
outfile::outfile(const fs::path& host) : host_(host.string()), shown_(host_) { open(); }

outfile::outfile(int fd, std::string host, std::string shown, naming who)
    : host_(std::move(host)), shown_(std::move(shown)), who_(who) {
  // The descriptor belongs to this object from the call on, so it is closed even when no stream
  // can be made of it.
  if (!(file_ = fdopen(fd, "wb"))) {
    const int err = errno;
    ::close(fd);
    fail(err);
  }
}

// Names shown_, which may differ from the path really written to.
void outfile::fail(int err) const { throwioerror(err, shown_, who_); }

void outfile::open() {
  struct stat st {};
  // lstat does not follow links, so a link to a folder is not refused as a folder; the link itself
  // is removed below.
  if (lstat(host_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) fail(EISDIR);
  // Removed first and then created exclusively: a link or a second name of
  // another file at this name is never written through.
  ::unlink(host_.c_str());
  int fd = ::open(host_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                  0666);
  // A failed unlink is not checked above: the name then still exists, and O_EXCL makes the open
  // fail.
  if (fd < 0) fail(errno);
  int err = 0;
  if (fstat(fd, &st) != 0) err = errno;
  else if (!S_ISREG(st.st_mode)) err = EACCES;  // a FIFO or device at the name
  else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) err = errno;
  if (err == 0 && !(file_ = fdopen(fd, "wb"))) err = errno;
  if (err != 0) {
    ::close(fd);
    fail(err);
  }
}

outfile::~outfile() {
  if (file_) std::fclose(file_);
}

void outfile::write(const void* data, size_t n) {
  if (n == 0) return;
  // Output is buffered, so a full disk may show up only in sync or close. EIO stands in when errno
  // holds nothing.
  if (std::fwrite(data, 1, n, file_) != n) fail(errno ? errno : EIO);
  pos_ += n;
}

void outfile::writeu16(uint16_t v) {
  uint8_t b[2];
  setu16(b, v);
  write(b, 2);
}

void outfile::writeu32(uint32_t v) {
  uint8_t b[4];
  setu32(b, v);
  write(b, 4);
}

void outfile::seek(uint64_t position) {
  if (fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) fail(errno);
  pos_ = position;
}

void outfile::sync() {
  if (!file_) return;
  // fsync sees only what the kernel has, so the stream's buffer must be flushed first.
  if (std::fflush(file_) != 0) fail(errno ? errno : EIO);
  // EINVAL means the file does not support syncing, which is not counted as a failure.
  if (::fsync(fileno(file_)) != 0 && errno != EINVAL) fail(errno);
}

void outfile::close() {
  if (!file_) return;
  std::FILE* f = file_;
  // Cleared before fclose, which releases the stream even when it fails; otherwise the destructor
  // would close it a second time after the throw.
  file_ = nullptr;
  if (std::fclose(f) != 0) fail(errno ? errno : EIO);
}

// ---- whole files ----

std::vector<text> readtextlines(const text& path) {
  infile in(path);
  // The size is checked before the contents are loaded into memory.
  in.limit();
  return splitlines(in.readrest());
}

std::vector<text> splitlines(const std::vector<uint8_t>& bytes) {
  std::vector<text> lines;
  text line;
  // Tells whether any byte followed the last LF: "a\nb" gives two lines, "a\n" one, and an empty
  // file none.
  bool open = false;
  for (uint8_t b : bytes) {
    if (b == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
    } else {
      open = true;
      if (b != '\r') line += static_cast<char>(b);
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

text textfilebytes(const std::vector<text>& lines) {
  text all;
  for (const text& line : lines) {
    all += line;
    all += "\r\n";
  }
  return all;
}

void writetextfile(const text& path, const std::vector<text>& lines) {
  const text all = textfilebytes(lines);
  writewholefile(path, all.data(), all.size());
}

std::vector<uint8_t> readwholefile(const text& path) {
  infile in(path);
  return in.readrest();
}

void writewholefile(const text& path, const void* data, size_t n) {
  outfile out(path);
  out.write(data, n);
  // Closed explicitly because the destructor would hide an error in writing the last buffered
  // bytes.
  out.close();
}

bool plainfilename(const text& name, const text& suffix) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '\\' || c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  // The limit counts UTF-8 bytes: with the usual 255, 128 Cyrillic letters at two bytes each are
  // already too long.
  return toutf8(name + suffix).size() <= NAME_MAX;
}

bool fileexists(const text& path, const folderindex* index) {
  std::error_code ec;
  return fs::is_regular_file(hostpath(path, index), ec);
}

bool folderexists(const text& path) {
  std::error_code ec;
  return fs::is_directory(hostpath(path), ec);
}

bool folderwritable(const text& path) {
  const std::string host = hostpath(path).string();
  struct stat st {};
  // Creating an entry takes both write and search permission on the folder.
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::access(host.c_str(), W_OK | X_OK) == 0;
}

void deletefile(const text& path) noexcept {
  // Resolving the path can throw, and nothing may leave a noexcept function.
  try {
    deletefile(hostpath(path));
  } catch (...) {
  }
}

void deletefile(const fs::path& host) noexcept {
  std::error_code ec;
  // remove would also delete an empty folder, so folders are left alone. A link to a folder is not
  // one here: the link is removed and its target stays.
  if (fs::is_directory(fs::symlink_status(host, ec))) return;
  fs::remove(host, ec);
}

void checkplainname(const text& name, const text& shownpath, const text& suffix) {
  // Shown as every other path is, with one separator: "maps/a/b", not "maps\a/b".
  std::string shown = toutf8(shownpath);
  std::replace(shown.begin(), shown.end(), '\\', '/');
  if (!plainfilename(name, suffix)) throw ioerror("Invalid filename", shown);
  // Reached only by names that can be a folder entry.
  checkunreserved(name, toutf8(name));
}

text makeprivatefolder(const char* prefix) {
  std::string templ = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp replaces the six X in templ itself and creates the folder for its owner alone.
  if (!mkdtemp(templ.data())) throwioerror(errno, templ);
  return tocp1251lossy(templ);
}

void removefolder(const text& path) noexcept {
  std::error_code ec;
  // Links inside are removed without touching what they point to.
  fs::remove_all(hostpath(path), ec);
}

}  // namespace kv
