/*
 * Turns the measured figures of a map into text. statfields makes one ordered list of names and
 * ready-made values, which statlines and statjson then lay out without looking at the numbers
 * again. The quoting for JSON and for CSV lives here as well, each in a function of its own.
 */
#include "statsformat.h"

#include <cstdio>

#include "platform/shown.h"

namespace kv {
namespace {

// A negative value means not measured and prints as a bare -1, without decimals; 31.2 prints as
// 31.20.
std::string share(double v) {
  if (v < 0) return "-1";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  return buffer;
}

}  // namespace

// The order here is the order of the output. The values are written as numbers, which lets
// statjson put them in without quotes.
std::vector<std::pair<std::string, std::string>> statfields(int32_t seed, const mapstats& s) {
  return {{"seed", std::to_string(seed)},
          {"width", std::to_string(s.width)},
          {"height", std::to_string(s.height)},
          {"cells", std::to_string(s.cells())},
          {"land", share(s.landshare())},
          {"water", share(s.watershare())},
          {"islands", std::to_string(s.islands)},
          {"lakes", std::to_string(s.lakes)},
          {"largest", share(s.largestshare())},
          {"coast", std::to_string(s.coast)},
          {"fallbacks", std::to_string(s.fallbacks)},
          {"obstacles", std::to_string(s.obstacles)},
          {"passable", share(s.passable)},
          {"edgeland", std::to_string(s.edgeland)},
          {"smallest", std::to_string(s.smallestisland)},
          {"bigislands", std::to_string(s.bigislands)},
          {"parts", share(s.partspread())},
          {"reachable", share(s.reachable)}};
}

std::string partshares(const mapstats& s, bool json) {
  std::string out = json ? "[" : "";
  for (double v : s.partshares) {
    // The JSON form already holds its "[", so the separator starts at a length above 1 there and
    // above 0 in the plain form. With no parts the results are "[]" and "".
    if (out.size() > (json ? 1u : 0u)) out += json ? "," : " ";
    out += share(v);
  }
  return json ? out + "]" : out;
}

std::string statlines(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) out += name + "\t" + value + "\n";
  return out;
}

std::string jsonstring(const std::string& utf8) {
  std::string out = "\"";
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const size_t n = utf8charlength(utf8, i);
    if (n == 0) {
      // A byte of no UTF-8 character (a path that is not UTF-8): the
      // replacement character keeps the document valid.
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (controlcharacter(utf8, i, n)) {
      // The code point is the last byte: C2 80 to C2 9F stand for U+0080 to U+009F.
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned char>(utf8[i + n - 1]));
      out += buffer;
    } else {
      out.append(utf8, i, n);
    }
    i += n;
  }
  return out + "\"";
}

// Names are escaped but values go in as they are, in both lists, so a text value must have gone
// through jsonstring first.
std::string statjson(const std::vector<std::pair<std::string, std::string>>& fields,
                     const std::vector<std::pair<std::string, std::string>>& extra) {
  std::string out = "{";
  for (const auto* list : {&fields, &extra}) {
    for (const auto& [name, value] : *list) {
      // The length tells whether a field was written already, in either list, so the comma between
      // the two lists needs no case of its own.
      if (out.size() > 1) out += ',';
      out += jsonstring(name);
      out += ':';
      out += value;
    }
  }
  return out + "}";
}

// A quote inside a quoted field is doubled: a"b becomes "a""b".
std::string csvfield(const std::string& utf8) {
  if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace kv
