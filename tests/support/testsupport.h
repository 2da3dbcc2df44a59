// Helpers shared by the core tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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

// Writes bytes to a host path (relative to the current directory), creating folders.
void writefile(const std::filesystem::path& path, const std::string& bytes);
void writefile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readfile(const std::filesystem::path& path);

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

// Little-endian numbers appended to a byte string.
void putu16(std::string& out, uint16_t v);
void putu32(std::string& out, uint32_t v);

}  // namespace kvtest
