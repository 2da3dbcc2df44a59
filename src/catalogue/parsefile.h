// The description file reader: key/value lines with "{...}" comments and
// "//" notes, read into an ordered list of entries. It gives no key a meaning.
#pragma once

#include <cstdint>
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
// with its entries. Input failures throw ioerror.
void parsefile(const text& path, std::vector<parserectyp>& parselist);

// The entry one line yields, or nothing for a skipped line.
std::optional<parserectyp> parseline(const text& line);

}  // namespace kv
