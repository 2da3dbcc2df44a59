#include "platform/replacingfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <cerrno>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <system_error>

#include "platform/replacejournal.h"
#include "platform/runtag.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

// "<pid>.<machine>-<n>-<random>": the run's tag lets a later run, on this
// machine or another sharing the folder, tell a killed run's leftovers from a
// running one's (platform/runtag.h), the running number keeps this process's
// threads apart, and the random letters anyone else who guessed.
std::string uniquetail() {
  static std::atomic<uint64_t> next{0};
  thread_local std::mt19937_64 engine{std::random_device{}()};
  static const char letters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string tail = runtag() + "-" + std::to_string(next.fetch_add(1)) + "-";
  for (int i = 0; i < 6; ++i) tail += letters[engine() % 36];
  return tail;
}

std::string temporaryname(int slot) { return ".kvtmp" + std::to_string(slot) + "-" + uniquetail(); }

// The folder a target is in, absolute and without "." or "..".
fs::path folderof(const fs::path& target) {
  std::error_code ec;
  fs::path whole = fs::absolute(target, ec);
  if (ec) whole = target;
  return whole.lexically_normal().parent_path();
}

// The deepest folder holding every one of folders.
fs::path commonfolder(const std::vector<fs::path>& folders) {
  fs::path common = folders.front();
  for (const fs::path& f : folders) {
    fs::path shared;
    auto a = common.begin(), b = f.begin();
    for (; a != common.end() && b != f.end() && *a == *b; ++a, ++b) shared /= *a;
    common = shared;
  }
  return common;
}

void notify(const replacestep& after, int k) {
  if (after) after(k);
}

}  // namespace

void checkreplaceable(const fs::path& target, naming who) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) return;  // nothing there yet
  // A dangling link is no obstacle: it is replaced as a link.
  if (S_ISLNK(st.st_mode) && ::stat(target.c_str(), &st) != 0) return;
  if (S_ISREG(st.st_mode)) return;
  if (S_ISDIR(st.st_mode)) throwioerror(EISDIR, target.string(), who);
  if (who == naming::user) throw ioerror(notafiletext, target.string());
  throwioerror(EACCES, target.string(), who);
}

replacingfile::replacingfile(const fs::path& target, naming who, int slot)
    : target_(target), who_(who) {
  checkreplaceable(target_, who_);
  const fs::path folder = target_.parent_path();
  if (who_ == naming::user) removestaletemporaries(folder, false);
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary_ = folder / temporaryname(slot);
    fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) throwioerror(errno, target_.string(), who_);
  }
  if (fd < 0) throwioerror(EEXIST, target_.string(), who_);
  try {
    file_.reset(new outfile(fd, temporary_.string(), target_.string(), who_));
  } catch (...) {
    ::unlink(temporary_.c_str());
    throw;
  }
}

replacingfile::~replacingfile() {
  if (committed_) return;
  file_.reset();
  ::unlink(temporary_.c_str());
}

void replacingfile::finish() {
  file_->sync();
  file_->close();
}

void replacingfile::commit() {
  finish();
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) throwioerror(errno, target_.string(), who_);
  committed_ = true;
  syncfolder(target_.parent_path());
}

bool replacingfile::commitnew() {
  finish();
  const int linked = ::link(temporary_.c_str(), target_.c_str());
  const int err = errno;
  ::unlink(temporary_.c_str());
  committed_ = true;
  if (linked == 0) {
    syncfolder(target_.parent_path());
    return true;
  }
  if (err == EEXIST) return false;
  throwioerror(err, target_.string(), who_);
}

void commitall(const std::vector<replacingfile*>& files, const replacestep& after) {
  if (files.empty()) return;
  std::vector<std::pair<fs::path, fs::path>> moves;
  for (replacingfile* f : files) {
    f->finish();
    moves.emplace_back(f->temporary_, f->target_);
  }
  replaceall(moves, files.front()->who_, after);
  for (replacingfile* f : files) f->committed_ = true;
}

void writehostfile(const fs::path& host, const void* data, size_t n) {
  replacingfile out(host, naming::user);
  out.file().write(data, n);
  out.commit();
}

text temporarybeside(const text& target, int slot) {
  const size_t cut = target.find_last_of("\\/");
  const text folder = cut == text::npos ? text() : target.substr(0, cut + 1);
  return folder + temporaryname(slot);
}

void removestaletemporaries(const text& folder) noexcept {
  try {
    removestaletemporaries(hostpath(folder), true);
  } catch (...) {
  }
}

void removestaletemporaries(const fs::path& folder, bool ownprocess) noexcept {
  // ".kvtmp<slot>-<tag>-..." and ".kvjournal-<tag>-...": the run's tag follows the first dash.
  auto tagof = [](const std::string& name) {
    const size_t dash = name.find('-');
    return dash == std::string::npos ? std::string() : name.substr(dash + 1, name.find('-', dash + 1) - dash - 1);
  };
  // Letter case ignored, as the program's own listings ignore it.
  auto begins = [](const std::string& name, std::string_view prefix) {
    return name.size() >= prefix.size() && asciilower(name.substr(0, prefix.size())) == prefix;
  };
  try {
    const fs::path here = folder.empty() ? fs::path(".") : folder;
    // First, as a journal tells by the temporaries still there which way to go.
    recoverreplacements(here, ownprocess);
    // A journal left in place (not certainly this program's) keeps the
    // temporaries it names as they are.
    std::set<std::string> journalled;
    std::vector<fs::path> temporaries;
    for (const fs::directory_entry& e : fs::directory_iterator(here)) {
      const std::string name = e.path().filename().string();
      if (begins(name, ".kvjournal-")) journalled.insert(tagof(name));
      std::error_code ec;
      if (begins(name, ".kvtmp") && !e.is_directory(ec)) temporaries.push_back(e.path());
    }
    for (const fs::path& t : temporaries) {
      // A run that is still going (a map pack beside this run, on this
      // machine or another one sharing the folder) keeps its temporaries.
      const std::string tag = tagof(t.filename().string());
      const std::optional<runtagparts> run = parseruntag(tag);
      if (journalled.count(tag) != 0 || (run && !leftover(*run, ownprocess, t))) continue;
      deletefile(t);
    }
  } catch (...) {
  }
}

namespace {

// One file of a save of several: the temporary written, its target, and the
// name the older file is moved aside to while the new ones go in.
struct replacement {
  fs::path from, to, aside;
  bool had = false;  // an older file is there
};

std::vector<replacement> replacements(const std::vector<std::pair<fs::path, fs::path>>& moves, naming who) {
  std::vector<replacement> steps;
  for (const auto& [from, to] : moves) {
    replacement s{from, to, {}, false};
    struct stat st {};
    if (::lstat(s.to.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) throwioerror(EISDIR, s.to.string(), who);
      s.had = true;
    }
    steps.push_back(std::move(s));
  }
  return steps;
}

// What the journal records of each file, with the names the older files are
// moved aside to (set here).
std::vector<journalentry> journalentries(std::vector<replacement>& steps, const std::vector<fs::path>& folders,
                                         const fs::path& common) {
  std::vector<journalentry> entries;
  for (size_t i = 0; i < steps.size(); ++i) {
    replacement& s = steps[i];
    if (s.had) s.aside = s.to.parent_path() / (".kvold" + std::to_string(i) + "-" + uniquetail());
    fs::path below = folders[i].lexically_relative(common);
    if (below == ".") below.clear();
    journalentry e{below, s.from.filename().string(), s.aside.filename().string(), s.to.filename().string(), {}, {}};
    // What the journal may later move: these very files, and nothing put under their names since.
    const std::optional<fileidentity> written = identityat(s.from), old = identityat(s.to);
    if (written) e.newfile = *written;  // else its rename below fails and is undone
    if (s.had && old) e.oldfile = *old;
    entries.push_back(std::move(e));
  }
  return entries;
}

void syncfolders(const std::vector<fs::path>& folders) {
  for (const fs::path& folder : std::set<fs::path>(folders.begin(), folders.end())) syncfolder(folder);
}

// The older files aside, then the new ones in; a failure puts back what was
// moved and rethrows.
void swapin(const std::vector<replacement>& steps, const std::vector<fs::path>& folders, naming who,
            const replacestep& after, int& done) {
  size_t aside = 0, renamed = 0;
  try {
    for (; aside < steps.size(); ++aside) {
      const replacement& s = steps[aside];
      if (!s.had) continue;
      if (std::rename(s.to.c_str(), s.aside.c_str()) != 0) throwioerror(errno, s.to.string(), who);
      notify(after, ++done);
    }
    for (; renamed < steps.size(); ++renamed) {
      const replacement& s = steps[renamed];
      if (std::rename(s.from.c_str(), s.to.c_str()) != 0) throwioerror(errno, s.to.string(), who);
      notify(after, ++done);
    }
  } catch (...) {
    for (size_t i = 0; i < aside; ++i) {
      const replacement& s = steps[i];
      if (s.had) {
        std::rename(s.aside.c_str(), s.to.c_str());
      } else if (i < renamed) {
        std::error_code ec;
        fs::remove(s.to, ec);
      }
    }
    syncfolders(folders);
    throw;
  }
}

}  // namespace

void replaceall(const std::vector<std::pair<fs::path, fs::path>>& moves, naming who, const replacestep& after) {
  if (moves.empty()) return;
  std::vector<replacement> steps = replacements(moves, who);
  std::vector<fs::path> folders;
  for (const auto& move : moves) folders.push_back(folderof(move.second));
  int done = 0;
  notify(after, done);
  if (steps.size() == 1) {
    const replacement& s = steps.front();
    if (std::rename(s.from.c_str(), s.to.c_str()) != 0) throwioerror(errno, s.to.string(), who);
    notify(after, ++done);
    syncfolder(s.to.parent_path());
    return;
  }
  const fs::path common = commonfolder(folders);
  // What a killed run left here is finished or undone before this run adds
  // its own journal beside it. A single file needs no such pass (it would read
  // the whole folder on every save of a pack): journals name only the files
  // of saves of several files, and start-up recovers them in any case.
  recoverreplacements(common, false);
  const std::vector<journalentry> entries = journalentries(steps, folders, common);
  const fs::path journal = writejournal(common, entries, uniquetail(), who, steps.front().to);
  notify(after, ++done);
  try {
    swapin(steps, folders, who, after, done);
  } catch (...) {
    removejournal(journal);
    throw;
  }
  // The new files on the disk before the only copies of the old ones go.
  syncfolders(folders);
  for (const replacement& s : steps) {
    if (!s.had) continue;
    ::unlink(s.aside.c_str());
    notify(after, ++done);
  }
  removejournal(journal);
  notify(after, ++done);
}

}  // namespace kv
