/*
 * Makes the tag that names a run and judges from such a tag whether the run's files may be taken
 * as abandoned. The tag joins the process id to a machine key computed once and then shared by
 * every call. parseruntag takes a tag apart again, and leftover weighs the parts: it probes the
 * process when the key is this machine's, and falls back on the file's age for any run.
 */
#include "platform/runtag.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fstream>

namespace kv {
namespace {

// FNV-1a: a digest that tells machines apart, not one that resists forgery.
uint64_t fnv(std::string_view bytes, uint64_t h = 1469598103934665603ull) {
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string firstline(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string computemachine() {
  struct utsname names {};
  const std::string host = ::uname(&names) == 0 ? names.nodename : "";
  char ns[64] = {};
  // readlink writes no terminating zero, so the string below is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/ns/pid", ns, sizeof ns - 1);
  const std::string pidspace = n > 0 ? std::string(ns, static_cast<size_t>(n)) : "";
  // The calls run from the inside out: host name, line break, boot id, line break, namespace. The
  // order is part of the key: changed, it would make this machine's existing files look like
  // another's.
  const uint64_t h = fnv(pidspace, fnv("\n", fnv(firstline("/proc/sys/kernel/random/boot_id"), fnv("\n", fnv(host)))));
  static const char digits[] = "0123456789abcdef";
  std::string key(12, '0');
  for (int i = 0; i < 12; ++i) key[static_cast<size_t>(i)] = digits[(h >> (4 * i)) & 15];
  return key;
}

bool hexdigits(std::string_view s) {
  for (const char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool processgone(int pid, bool ownprocess) {
  if (pid == ::getpid()) return ownprocess;
  // Signal 0 delivers nothing and only tests for the process; EPERM means it exists but belongs to
  // another user.
  return ::kill(pid, 0) != 0 && errno != EPERM;
}

}  // namespace

const std::string& machinekey() {
  // The machine does not change under a running process.
  static const std::string key = computemachine();
  return key;
}

std::string runtag() { return std::to_string(::getpid()) + "." + machinekey(); }

std::optional<runtagparts> parseruntag(std::string_view s) {
  s = s.substr(0, s.find('-'));
  const size_t dot = s.find('.');
  const std::string_view pid = s.substr(0, dot);
  // Nine digits reach at most 999999999, which fits an int, so stoi below cannot overflow.
  if (pid.empty() || pid.size() > 9) return std::nullopt;
  for (const char c : pid)
    if (c < '0' || c > '9') return std::nullopt;
  runtagparts parts;
  parts.pid = std::stoi(std::string(pid));
  if (parts.pid == 0) return std::nullopt;  // no process has it
  if (dot != std::string_view::npos) {
    const std::string_view machine = s.substr(dot + 1);
    if (machine.size() != 12 || !hexdigits(machine)) return std::nullopt;
    parts.machine = machine;
  }
  return parts;
}

bool leftover(const runtagparts& run, bool ownprocess, int64_t written) noexcept {
  if ((run.machine.empty() || run.machine == machinekey()) && processgone(run.pid, ownprocess)) return true;
  const int64_t age = std::chrono::duration_cast<std::chrono::seconds>(leftoverage).count();
  return static_cast<int64_t>(std::time(nullptr)) - written > age;
}

bool leftover(const runtagparts& run, bool ownprocess, const std::filesystem::path& path) noexcept {
  struct stat st {};
  // A failed lstat yields the latest possible time, so the computed age is negative and the age
  // rule cannot apply.
  const int64_t written = ::lstat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : INT64_MAX;
  return leftover(run, ownprocess, written);
}

}  // namespace kv
