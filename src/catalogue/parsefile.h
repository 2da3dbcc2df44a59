// The description file reader: key/value lines with "{...}" comments and
// "//" notes, read into an ordered list of entries. It gives no key a meaning.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/text.h"

namespace kv {

struct parserectyp {
  text key;
  text value;
  int32_t number = 0;  // value by the lenient number rule
  bool flag = false;   // number == 1
};

// Reads the text file at path and replaces the whole content of parselist
// with its entries. Input failures throw ioerror; parselist is then empty.
void parsefile(const text& path, std::vector<parserectyp>& parselist);
inline void parsefile(const char* path, std::vector<parserectyp>& parselist) {
  parsefile(text(path), parselist);
}
// The same for a file already found on the host (a listing entry), so that a
// name Windows-1251 cannot hold is still opened by its real name.
void parsefile(const std::filesystem::path& host, std::vector<parserectyp>& parselist);

// The entry one line yields, or nothing for a skipped line. The line comes
// without its line end.
std::optional<parserectyp> parseline(const text& line);

}  // namespace kv
