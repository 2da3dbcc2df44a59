// The checker's report as JSON.
#include <cstdio>

#include "authoring/typecheck.h"

namespace kv {
namespace {

// Quotes and escapes one string. Bytes from 0x80 up pass unchanged, so the output is valid UTF-8
// only if the input is.
std::string jsonstring(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    // Where char is signed, a UTF-8 byte would be negative and pass the test for control
    // characters below.
    const auto u = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (u < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
      out += buffer;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

}  // namespace

// Builds the whole report as one line ending in a line feed; no reports give an empty types array.
std::string reportjson(const std::vector<typereport>& reports) {
  std::string out = "{\"types\":[";
  for (size_t i = 0; i < reports.size(); ++i) {
    const typereport& r = reports[i];
    out += (i ? "," : "");
    out += "{\"index\":" + std::to_string(r.index) + ",\"file\":" + jsonstring(r.file) +
           ",\"name\":" + jsonstring(r.name) + ",\"errors\":" + std::to_string(r.count(severity::error)) +
           ",\"warnings\":" + std::to_string(r.count(severity::warning)) + ",\"findings\":[";
    for (size_t k = 0; k < r.findings.size(); ++k) {
      const finding& f = r.findings[k];
      // The comma goes before each finding but the first, so none trails, which JSON forbids.
      out += (k ? "," : "");
      out += std::string("{\"severity\":\"") + (f.level == severity::error ? "error" : "warning") +
             "\",\"file\":" + jsonstring(f.file) + ",\"line\":" + std::to_string(f.line) +
             ",\"key\":" + jsonstring(f.key) + ",\"message\":" + jsonstring(f.message) +
             ",\"advice\":" + jsonstring(f.advice) + "}";
    }
    out += "]}";
  }
  return out + "]}\n";
}

}  // namespace kv
