// Which run, on which machine, left a temporary, a journal or a moved-aside
// file. One workspace may lie on a folder shared by many machines (a cluster's
// file system): a process id means something only on the machine, the boot
// and the process-id namespace that gave it, and a run must never take the
// live files of a run on another machine for a dead run's leftovers.
//
// The files of a replacement carry "<pid>.<machine>" where they once carried
// the process id alone: <machine> is twelve hexadecimal digits, a digest of
// the host name, the boot's id and the process-id namespace, so two
// containers of one host, the same host after a reboot and two hosts of one
// name are all different machines. A run removes what a run of its own
// machine left once that process is gone, and what any machine left only
// once nothing has written it for leftoverage.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// How long a file of another machine's run must lie unchanged before a run
// here takes it for a leftover: longer than any run keeps a file open
// without writing to it (a pack writes its manifest a row a map).
inline constexpr std::chrono::hours leftoverage{24 * 7};

// "<pid>.<machine>" of this process.
std::string runtag();

// This machine's twelve digits.
const std::string& machinekey();

struct runtagparts {
  int pid = 0;
  std::string machine;  // empty in names of older versions: taken as this machine's
};

// The tag at the start of s, up to the next "-" (or the end): digits, or
// digits, "." and twelve hexadecimal digits; none for anything else.
std::optional<runtagparts> parseruntag(std::string_view s);

// Whether the run that tagged a file is over and the file a leftover: a run of
// this machine whose process is gone (this process's own files count as gone
// when ownprocess, as at start-up), or a run of any machine when the file was
// last written (seconds since 1970) more than leftoverage ago.
bool leftover(const runtagparts& run, bool ownprocess, int64_t written) noexcept;
// The same for the file at path; one that cannot be looked at is no leftover
// of another machine.
bool leftover(const runtagparts& run, bool ownprocess, const std::filesystem::path& path) noexcept;

}  // namespace kv
