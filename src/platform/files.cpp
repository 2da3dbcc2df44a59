#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "platform/bytes.h"
#include "platform/errors.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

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
  text ua = asciiupper(a), ub = asciiupper(b);
  auto cmp = [](const text& x, const text& y) {
    return std::lexicographical_compare(
        x.begin(), x.end(), y.begin(), y.end(),
        [](char l, char r) { return static_cast<unsigned char>(l) < static_cast<unsigned char>(r); });
  };
  if (ua != ub) return cmp(ua, ub);
  return cmp(a, b);
}

// The existing entry of folder dir whose name matches name with ASCII case
// ignored (and a '?' standing for a character Windows-1251 cannot hold).
std::optional<fs::path> findentry(const fs::path& dir, const text& name) {
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
  if (ec) return std::nullopt;
  std::optional<text> best;
  fs::path bestpath;
  text wanted = asciiupper(name);
  for (const auto& entry : it) {
    text image = tocp1251lossy(entry.path().filename().string());
    if (asciiupper(image) != wanted) continue;
    if (!best || listorder(image, *best)) {
      best = image;
      bestpath = entry.path().filename();
    }
  }
  if (!best) return std::nullopt;
  return bestpath;
}

std::string temporarysuffix() {
  static std::random_device device;
  static std::mt19937_64 engine(device());
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out = ".";
  for (int i = 0; i < 10; ++i) out += digits[engine() % 36];
  return out + ".kvtmp";
}

}  // namespace

fs::path hostpath(const text& path) {
  std::vector<text> parts = splitpath(path);
  fs::path result;
  size_t first = 0;
  if (parts.size() > 1 && parts[0].empty()) {
    result = "/";
    first = 1;
  }
  bool resolving = true;
  for (size_t i = first; i < parts.size(); ++i) {
    const text& part = parts[i];
    if (part.empty()) continue;
    fs::path candidate = result / toutf8(part);
    std::error_code ec;
    if (!resolving || part == "." || part == ".." || fs::exists(fs::symlink_status(candidate, ec))) {
      result = candidate;
      continue;
    }
    if (auto found = findentry(result, part)) {
      result /= *found;
    } else {
      result = candidate;
      resolving = false;  // nothing below a missing component exists either
    }
  }
  return result;
}

bool wildcardmatch(const text& pattern, const text& name) {
  if (pattern == "*.*" || pattern == "*") return true;
  text p = asciiupper(pattern), n = asciiupper(name);
  // Iterative match with backtracking to the last '*'.
  size_t pi = 0, ni = 0, star = text::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != text::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

std::vector<direntry> listdir(const text& pattern) {
  std::vector<direntry> out;
  size_t cut = pattern.find_last_of("\\/");
  text folder = cut == text::npos ? text() : pattern.substr(0, cut);
  text wildcard = cut == text::npos ? pattern : pattern.substr(cut + 1);
  fs::path dir = folder.empty() ? fs::path(".") : hostpath(folder);
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return out;
  for (const auto& entry : it) {
    direntry d;
    d.name = tocp1251lossy(entry.path().filename().string());
    if (!wildcardmatch(wildcard, d.name)) continue;
    d.host = folder.empty() ? entry.path().filename() : entry.path();
    std::error_code sec;
    d.folder = entry.is_directory(sec);
    d.hidden = !d.name.empty() && d.name[0] == '.';
    d.archive = !d.folder && entry.is_regular_file(sec);
    d.size = d.archive ? entry.file_size(sec) : 0;
    if (sec) d.size = 0;
    out.push_back(std::move(d));
  }
  std::sort(out.begin(), out.end(),
            [](const direntry& a, const direntry& b) { return listorder(a.name, b.name); });
  return out;
}

// ---- infile ----

infile::infile(const text& path) : host_(hostpath(path).string()) { open(); }
infile::infile(const fs::path& host) : host_(host.string()) { open(); }

void infile::open() {
  file_ = std::fopen(host_.c_str(), "rb");
  if (!file_) throwioerror(errno, host_);
  struct stat st {};
  if (fstat(fileno(file_), &st) != 0 || S_ISDIR(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    std::fclose(file_);
    file_ = nullptr;
    throwioerror(err, host_);
  }
  size_ = static_cast<uint64_t>(st.st_size);
}

infile::~infile() {
  if (file_) std::fclose(file_);
}

void infile::read(void* buffer, size_t n) {
  if (n == 0) return;
  size_t got = std::fread(buffer, 1, n, file_);
  pos_ += got;
  if (got < n) {
    if (std::ferror(file_)) throwioerror(errno, host_);
    throw ioerror("Read beyond end of file", host_);
  }
}

uint8_t infile::readbyte() {
  uint8_t b = 0;
  read(&b, 1);
  return b;
}

std::vector<uint8_t> infile::readrest() {
  std::vector<uint8_t> out(size_ > pos_ ? static_cast<size_t>(size_ - pos_) : 0);
  read(out.data(), out.size());
  return out;
}

// ---- outfile ----

outfile::outfile(const text& path) : host_(hostpath(path).string()) { open(); }
outfile::outfile(const fs::path& host) : host_(host.string()) { open(); }

void outfile::open() {
  struct stat st {};
  if (stat(host_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throwioerror(EISDIR, host_);
  file_ = std::fopen(host_.c_str(), "wb");
  if (!file_) throwioerror(errno, host_);
}

outfile::~outfile() {
  if (file_) std::fclose(file_);
}

void outfile::write(const void* data, size_t n) {
  if (n == 0) return;
  if (std::fwrite(data, 1, n, file_) != n) throwioerror(errno ? errno : EIO, host_);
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
  if (fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) throwioerror(errno, host_);
  pos_ = position;
}

void outfile::close() {
  if (!file_) return;
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) throwioerror(errno ? errno : EIO, host_);
}

// ---- whole files ----

std::vector<text> readtextlines(const text& path) {
  infile in(path);
  return splitlines(in.readrest());
}

std::vector<text> splitlines(const std::vector<uint8_t>& bytes) {
  std::vector<text> lines;
  text line;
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

void writetextfile(const text& path, const std::vector<text>& lines) {
  text all;
  for (const text& line : lines) {
    all += line;
    all += "\r\n";
  }
  writewholefile(path, all.data(), all.size());
}

std::vector<uint8_t> readwholefile(const text& path) {
  infile in(path);
  return in.readrest();
}

void writewholefile(const text& path, const void* data, size_t n) {
  outfile out(path);
  out.write(data, n);
  out.close();
}

bool fileexists(const text& path) {
  std::error_code ec;
  return fs::is_regular_file(hostpath(path), ec);
}

bool folderexists(const text& path) {
  std::error_code ec;
  return fs::is_directory(hostpath(path), ec);
}

void deletefile(const text& path) noexcept {
  try {
    deletefile(hostpath(path));
  } catch (...) {
  }
}

void deletefile(const fs::path& host) noexcept {
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(host, ec))) return;
  fs::remove(host, ec);
}

void checkplainname(const text& name, const text& shownpath) {
  if (name == "." || name == ".." || name.find_first_of(text("\\/\0", 3)) != text::npos)
    throw ioerror("Invalid filename", toutf8(shownpath));
}

text makeprivatefolder(const char* prefix) {
  std::string templ = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!mkdtemp(templ.data())) throwioerror(errno, templ);
  return tocp1251lossy(templ);
}

void removefolder(const text& path) noexcept {
  std::error_code ec;
  fs::remove_all(hostpath(path), ec);
}

// The temporary is created exclusively and never through a symbolic link, so
// that nothing that stands beside the target is written through.
void writehostfile(const fs::path& path, const void* data, size_t n) {
  const std::string host = path.string();
  struct stat st {};
  if (::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throwioerror(EISDIR, host);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = host + temporarysuffix();
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) throwioerror(errno, host);
  }
  if (fd < 0) throwioerror(EEXIST, host);
  auto fail = [&](int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    throwioerror(err, host);
  };
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < n) {
    ssize_t put = ::write(fd, bytes + done, n - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) fail(put < 0 ? errno : EIO);
    done += static_cast<size_t>(put);
  }
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) fail(errno);
  if (std::rename(temporary.c_str(), host.c_str()) != 0) fail(errno);
}

void renamefile(const text& from, const text& to) { renamefile(hostpath(from), hostpath(to)); }

void renamefile(const fs::path& from, const fs::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) throwioerror(errno, to.string());
}

}  // namespace kv
