/*
 * Runs programs, makes test folders and provokes file errors for the tests. A program is started
 * with its output going to two files named after the tag, and is then waited for before those
 * files are read and removed. The folder, lock and size limit classes change process or file
 * system state in the constructor and undo it in the destructor, so they must end in reverse order
 * of creation.
 */
#include "testsupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/text.h"

extern char** environ;

namespace fs = std::filesystem;

namespace kvtest {

pid_t startprogram(const std::string& exe, const std::vector<std::string>& args, const std::string& tag) {
  // The pointers lead into exe and args, which outlive the spawn call; posix_spawn needs the
  // closing null.
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Programs running side by side in one folder need different tags, or they would overwrite each
  // other's output.
  const std::string outname = tag + ".out", errname = tag + ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outname.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errname.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so anything but 0 means no child to wait for.
  return rc == 0 ? pid : -1;
}

ran finishprogram(pid_t pid, const std::string& tag) {
  ran r;
  int wstatus = 0;
  // Waiting first makes sure the program has finished writing before its files are read.
  waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  const std::string outname = tag + ".out", errname = tag + ".err";
  const std::vector<uint8_t> out = readfile(outname), err = readfile(errname);
  r.out.assign(out.begin(), out.end());
  r.err.assign(err.begin(), err.end());
  fs::remove(outname);
  fs::remove(errname);
  return r;
}

ran runprogram(const std::string& exe, const std::vector<std::string>& args, const std::string& tag) {
  const pid_t pid = startprogram(exe, args, tag);
  // Must not reach finishprogram: waitpid with -1 would wait for any child.
  if (pid == -1) {
    ran r;
    r.err = "cannot start " + exe;
    return r;
  }
  return finishprogram(pid, tag);
}

workfolder::workfolder() {
  std::string templ = (fs::temp_directory_path() / "kvtest-XXXXXX").string();
  // mkdtemp replaces the X's in place, so templ holds the real name afterwards.
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
  previous_ = fs::current_path();
  fs::current_path(path_);
}

workfolder::~workfolder() {
  std::error_code ec;
  // Leaves the folder before deleting it. Both calls take an error code because a destructor must
  // not throw.
  fs::current_path(previous_, ec);
  fs::remove_all(path_, ec);
}

void writefile(const fs::path& path, const std::string& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writefile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  writefile(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> readfile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string cp(const std::string& utf8) { return kv::w1251(utf8); }

lockedfolder::lockedfolder(const fs::path& folder) : folder_(folder), root_(geteuid() == 0) {
  if (!root_) {
    fs::permissions(folder_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    ok_ = true;
    return;
  }
  const std::string command = "chattr +i '" + folder_.string() + "' 2>/dev/null";
  // A nonzero result, as on a file system without the attribute, leaves ok_ false, and the
  // destructor then undoes nothing.
  ok_ = std::system(command.c_str()) == 0;
}

lockedfolder::~lockedfolder() {
  if (!root_) {
    std::error_code ec;
    fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::add, ec);
  } else if (ok_) {
    const std::string command = "chattr -i '" + folder_.string() + "'";
    if (std::system(command.c_str()) != 0) std::abort();  // the test folder could not be removed
  }
}

filesizelimit::filesizelimit(uint64_t bytes) {
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  old_cur_ = old.rlim_cur;
  old_max_ = old.rlim_max;
  // SIGXFSZ would by default end the process; ignored, it lets the write return an error instead.
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  // Just the soft limit drops. The hard one stays, since a process without privileges could not
  // raise it again.
  rlimit now{static_cast<rlim_t>(bytes), old.rlim_max};
  setrlimit(RLIMIT_FSIZE, &now);
}

filesizelimit::~filesizelimit() {
  rlimit old{static_cast<rlim_t>(old_cur_), static_cast<rlim_t>(old_max_)};
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler_);
}

// Catches kv::ioerror alone; other exceptions pass on to the caller.
failure ioerrorof(const std::function<void()>& f) {
  try {
    f();
  } catch (const kv::ioerror& e) {
    return {e.what(), e.path()};
  }
  return {"no error", ""};
}

std::vector<std::string> temporariesin(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    // rfind from position 0 can match at the start alone, so this is a prefix test.
    if (name.rfind(".kvtmp", 0) == 0 || name.rfind(".kvold", 0) == 0 || name.rfind(".kvjournal", 0) == 0)
      names.push_back(name);
  }
  return names;
}

// Low byte first: 0x1234 is appended as 34 12.
void putu16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void putu32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace kvtest
