/*
 * Turns the bytes of a description file into a list of entries in line order, keys that repeat
 * included. Each overload of parsefile empties the list before it opens the file, so a failed read
 * leaves nothing old behind, and parsebytes then keeps whatever parseline yields.
 */
#include "catalogue/parsefile.h"

#include "platform/files.h"

namespace kv {

std::optional<parserectyp> parseline(const text& line) {
  // "A=" is too short to give an entry, while "A=1" gives one.
  if (line.size() <= 2) return std::nullopt;
  if (line[0] == '/' && line[1] == '/') return std::nullopt;

  parserectyp entry;
  size_t i = 0;
  bool incomment = false;
  bool separated = false;
  for (; i < line.size(); ++i) {
    char c = line[i];
    if (incomment) {
      if (c == '}') incomment = false;
    } else if (c == '=') {
      separated = true;
      ++i;
      break;
    } else if (c == '{') {
      incomment = true;
    } else if (c != ' ') {
      // Only spaces are dropped, inner ones too: "A B {x} = 1 2 // y" gives key "AB" and value
      // "12". A tab stays in.
      entry.key += c;
    }
  }

  // A comment never reaches past its line, so the value starts outside one.
  if (separated) {
    incomment = false;
    for (; i < line.size(); ++i) {
      char c = line[i];
      if (incomment) {
        if (c == '}') incomment = false;
      } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
        break;
      } else if (c == '{') {
        incomment = true;
      } else if (c != ' ') {
        entry.value += c;
      }
    }
  }

  entry.number = textnumber(entry.value);
  // Only the number 1 sets the flag; 2 does not.
  entry.flag = entry.number == 1;
  return entry;
}

namespace {

void parsebytes(const std::vector<uint8_t>& bytes, std::vector<parserectyp>& parselist) {
  parselist.clear();
  for (const text& line : splitlines(bytes))
    if (auto entry = parseline(line)) parselist.push_back(std::move(*entry));
}

}  // namespace

void parsefile(const text& path, std::vector<parserectyp>& parselist) {
  parselist.clear();
  infile in(path);
  in.limit();
  parsebytes(in.readrest(), parselist);
}

void parsefile(const std::filesystem::path& host, std::vector<parserectyp>& parselist) {
  parselist.clear();
  infile in(host);
  in.limit();
  parsebytes(in.readrest(), parselist);
}

}  // namespace kv
