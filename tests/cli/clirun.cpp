/*
 * Starts child programs with posix_spawn, waits for them and hands their exit status and output
 * back to the tests. kvrand and runprogram take the same path: build a null-terminated argv,
 * redirect descriptors 0 to 2, spawn, wait, then turn the wait status into an exit code or -1.
 * kvrand's output travels through kvrand.out and kvrand.err in the current directory, so two runs
 * at once in one folder would overwrite each other's files. The remaining functions read files,
 * list maps and search PATH.
 */
#include "clirun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "testsupport.h"

extern char** environ;

namespace kvtest {

std::string slurp(const std::filesystem::path& path) {
  std::vector<uint8_t> b = kvtest::readfile(path);
  return std::string(b.begin(), b.end());
}

// Directory iteration has no set order, so the sort is what lets two listings be compared with ==.
// Folders are listed as well as files, and a missing maps folder throws.
std::vector<std::string> mapsfolder() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator("maps")) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs kvrand in the current directory with standard input from /dev/null.
runresult kvrand(const std::vector<std::string>& args) {
  const std::string exe = KV_BIN_DIR "/kvrand";
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  // The pointers borrow from args, which outlives the spawn.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "kvrand.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "kvrand.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  runresult r;
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << exe;
    return r;
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = slurp("kvrand.out");
  r.err = slurp("kvrand.err");
  std::filesystem::remove("kvrand.out");
  std::filesystem::remove("kvrand.err");
  return r;
}

QImage loadpng(const std::filesystem::path& path) {
  QImage image;
  const std::string png = slurp(path);
  image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG");
  // One common format lets two pictures be compared by their pixels, whatever format the PNG
  // decoder chose.
  return image.convertToFormat(QImage::Format_RGB32);
}

// Runs a program found on PATH with standard output and error discarded.
int runprogram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

bool onpath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    // Past the last entry this exceeds the size and ends the loop: for "/bin", end is 4 and the
    // next start is 5.
    start = end + 1;
  }
  return false;
}

}  // namespace kvtest
