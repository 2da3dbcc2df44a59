#include "statsformat.h"

#include <cstdio>

namespace kv {
namespace {

std::string share(double v) {
  if (v < 0) return "-1";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  return buffer;
}

}  // namespace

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
          {"passable", share(s.passable)}};
}

std::string statlines(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) out += name + "\t" + value + "\n";
  return out;
}

std::string jsonstring(const std::string& utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string statjson(const std::vector<std::pair<std::string, std::string>>& fields,
                     const std::vector<std::pair<std::string, std::string>>& extra) {
  std::string out = "{";
  for (const auto* list : {&fields, &extra}) {
    for (const auto& [name, value] : *list) {
      if (out.size() > 1) out += ',';
      out += jsonstring(name);
      out += ':';
      out += value;
    }
  }
  return out + "}";
}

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
