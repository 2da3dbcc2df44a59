/*
 * Gives the fuzz targets a scratch folder that becomes the process's current folder, so relative
 * paths passed to put and drop land there once freshfolder has run. pieces and joinpieces are
 * inverses over length-prefixed parts.
 */
#include "fuzzsupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace kvfuzz {

void freshfolder() {
  static bool made = false;
  if (!made) {
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string templ = (base / "kvfuzz-XXXXXX").string();
    // mkdtemp fills in the X's inside templ itself, so templ names the real folder by the time
    // current_path uses it.
    if (!mkdtemp(templ.data())) std::abort();
    fs::current_path(templ);
    fs::create_directories("maps/randomizer");
    fs::create_directories("temp");
    made = true;
  }
}

void drop(const std::string& path) { unlink(path.c_str()); }

void put(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<std::string> pieces(const uint8_t* data, size_t size, size_t count) {
  std::vector<std::string> out(count);
  size_t at = 0;
  for (size_t k = 0; k < count && at + 4 <= size; ++k) {
    uint32_t n = uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 | uint32_t{data[at + 2]} << 16 |
                 uint32_t{data[at + 3]} << 24;
    at += 4;
    // A length beyond the input is cut: 5 0 0 0 'a' 'b' claims five bytes and yields "ab". The
    // loop test keeps at within size, so size - at cannot wrap.
    size_t take = n < size - at ? n : size - at;
    out[k].assign(reinterpret_cast<const char*>(data + at), take);
    at += take;
  }
  return out;
}

std::string joinpieces(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    uint32_t n = static_cast<uint32_t>(p.size());
    for (int i = 0; i < 4; ++i) out += static_cast<char>(n >> (8 * i));
    out += p;
  }
  return out;
}

}  // namespace kvfuzz
