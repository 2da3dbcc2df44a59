// Helpers shared by the core tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kvtest {

// A fresh temporary folder that the test runs in (the current directory is
// changed to it and back). Removed at the end of the test.
class workfolder {
 public:
  workfolder();
  ~workfolder();
  workfolder(const workfolder&) = delete;
  workfolder& operator=(const workfolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// A folder in which no file can be created or renamed while this lives: its
// write permission taken away, or, for root, whom permissions do not stop,
// the immutable attribute set. ok() is false where neither works (the test
// then has nothing to show).
class lockedfolder {
 public:
  explicit lockedfolder(const std::filesystem::path& folder);
  ~lockedfolder();
  lockedfolder(const lockedfolder&) = delete;
  lockedfolder& operator=(const lockedfolder&) = delete;
  bool ok() const { return ok_; }

 private:
  std::filesystem::path folder_;
  bool root_ = false;
  bool ok_ = false;
};

// While this lives, no file of this process grows beyond bytes: a write past
// them fails as on a full disk ("File too large", the signal ignored).
class filesizelimit {
 public:
  explicit filesizelimit(uint64_t bytes);
  ~filesizelimit();
  filesizelimit(const filesizelimit&) = delete;
  filesizelimit& operator=(const filesizelimit&) = delete;

 private:
  uint64_t old_cur_ = 0, old_max_ = 0;
  void (*old_handler_)(int) = nullptr;
};

// The text and the path of the input/output error f throws: "no error" and ""
// when it ends normally.
struct failure {
  std::string message, path;
};
failure ioerrorof(const std::function<void()>& f);

// Names in folder that begin with ".kvtmp", ".kvold" or ".kvjournal": what a
// replacement left behind.
std::vector<std::string> temporariesin(const std::filesystem::path& folder);

// Writes bytes to a host path (relative to the current directory), creating folders.
void writefile(const std::filesystem::path& path, const std::string& bytes);
void writefile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readfile(const std::filesystem::path& path);
// The bytes of s, to compare with what readfile gives.
inline std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The Windows-1251 bytes of a UTF-8 literal (the tests write their fixtures so).
std::string cp(const std::string& utf8);

// Little-endian numbers read from bytes (bounds-checked).
inline uint32_t u32at(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b.at(at)} | uint32_t{b.at(at + 1)} << 8 | uint32_t{b.at(at + 2)} << 16 |
         uint32_t{b.at(at + 3)} << 24;
}
inline uint16_t u16at(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

// A program run to its end in the current directory, standard input from
// /dev/null, standard output and error read back (through files TAG.out and
// TAG.err, removed afterwards).
struct ran {
  int status = -1;  // the exit status; -1 when it did not exit (a signal)
  std::string out, err;
};
ran runprogram(const std::string& exe, const std::vector<std::string>& args, const std::string& tag = "kvrand");
// The same in two steps, for programs that run side by side: started (-1
// when it cannot be), then waited for and read back.
pid_t startprogram(const std::string& exe, const std::vector<std::string>& args, const std::string& tag);
ran finishprogram(pid_t pid, const std::string& tag);

// Little-endian numbers appended to a byte string.
void putu16(std::string& out, uint16_t v);
void putu32(std::string& out, uint32_t v);

}  // namespace kvtest
