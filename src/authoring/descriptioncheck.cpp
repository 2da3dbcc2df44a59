// The description file: its encoding, its keys and its numbers.
#include <algorithm>
#include <optional>

#include "authoring/checkparts.h"
#include "catalogue/parsefile.h"
#include "catalogue/typefiles.h"
#include "platform/files.h"

namespace kv {
namespace {

// Whether bytes are UTF-8 with at least one character beyond ASCII: such a
// file was saved in the wrong encoding, since Windows-1251 text of Cyrillic
// letters is almost never valid UTF-8.
bool looksutf8(const std::vector<uint8_t>& b) {
  bool multibyte = false;
  for (size_t i = 0; i < b.size();) {
    const uint8_t c = b[i];
    size_t n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
    if (n == 9 || (n == 1 && c < 0xC2)) return false;
    if (i + n >= b.size() && n > 0) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((b[i + k] & 0xC0) != 0x80) return false;
    multibyte = multibyte || n > 0;
    i += n + 1;
  }
  return multibyte;
}

// Windows-1251 letters folded to lower case: ASCII and Cyrillic.
text foldcase(const text& s) {
  text out = asciilower(s);
  for (char& ch : out) {
    const auto u = static_cast<uint8_t>(ch);
    if (u >= 0xC0 && u <= 0xDF) ch = static_cast<char>(u + 0x20);
    if (u == 0xA8) ch = static_cast<char>(0xB8);  // Ё
  }
  return out;
}

// Numbers as the loader reads them: decimal, or hexadecimal after "$" or "0x".
bool isnumber(const text& v) {
  size_t i = 0;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
  bool hex = false;
  if (v.compare(i, 2, "0x") == 0 || v.compare(i, 2, "0X") == 0) {
    i += 2;
    hex = true;
  } else if (i < v.size() && (v[i] == '$' || v[i] == 'x' || v[i] == 'X')) {
    ++i;
    hex = true;
  }
  if (i == v.size()) return false;
  for (; i < v.size(); ++i) {
    const char ch = v[i];
    const bool digit = ch >= '0' && ch <= '9';
    const bool hexdigit = (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    if (!digit && !(hex && hexdigit)) return false;
  }
  return true;
}

}  // namespace

void checkctx::add(severity level, const std::string& file, int line, const std::string& key,
                   const std::string& message, const std::string& advice) const {
  report.findings.push_back({level, file, line, key, message, advice, false});
}

void checkctx::breaking(const std::string& file, int line, const std::string& key,
                        const std::string& message, const std::string& advice) const {
  report.findings.push_back({severity::error, file, line, key, message, advice, true});
}

std::string shownpath(const text& path) {
  std::string s = toutf8(path);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

std::string quotedtext(const text& value) {
  std::string s = "\"";
  s += toutf8(value);
  s += '"';
  return s;
}

int editdistance(const text& a, const text& b) {
  std::vector<int> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      const int above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

namespace {

// The keys a description may hold, each with the place its value goes.
using keyrow = std::pair<const text*, describedkey*>;

std::vector<keyrow> keytable(const typekeys& keys, description& d) {
  return {{&keys.name, &d.name},         {&keys.palette, &d.palette},
          {&keys.landfirst, &d.landfirst}, {&keys.landrange, &d.landrange},
          {&keys.waterfirst, &d.waterfirst}, {&keys.waterrange, &d.waterrange},
          {&keys.tilecount, &d.tilecount}, {&keys.landrules, &d.landrules},
          {&keys.shorerules, &d.shorerules}, {&keys.blocks, &d.blocks},
          {&keys.pass, &d.pass},         {&keys.obstacles, &d.obstacles}};
}

bool isnumerickey(const typekeys& keys, const text& key) {
  for (const text* k : {&keys.landfirst, &keys.landrange, &keys.waterfirst, &keys.waterrange,
                        &keys.tilecount})
    if (*k == key) return true;
  return false;
}

// The file's bytes, with a UTF-8 byte order mark taken off; tells whether the
// file is UTF-8. Nothing when the file is far too big to be a description.
std::optional<std::vector<uint8_t>> descriptionbytes(const checkctx& c, const text& nfoname,
                                                     bool& utf8) {
  const std::string& nfo = c.report.file;
  infile in(c.mapsdir + "randomizer\\" + nfoname);
  if (in.size() > 1024 * 1024) {
    c.error(nfo, 0, "", "the file holds " + std::to_string(in.size()) + " bytes",
            "a description file is a few lines of text; is this the right file?");
    return std::nullopt;
  }
  std::vector<uint8_t> bytes = in.readrest();
  const bool bom = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
  utf8 = bom || looksutf8(bytes);
  if (utf8) {
    c.error(nfo, 0, "", "the file is saved in UTF-8, so no key matches and every setting is ignored",
            "save it in Windows-1251 (cp1251)");
    if (bom) bytes.erase(bytes.begin(), bytes.begin() + 3);
  }
  return bytes;
}

// A line whose key is none of the table's: says so, with the nearest key
// when one is close.
void reportunknownkey(const checkctx& c, int line, const text& raw, const text& key,
                      const std::vector<keyrow>& table) {
  const std::string& nfo = c.report.file;
  const text* nearest = nullptr;
  int best = 1 << 30;
  for (const auto& row : table) {
    const int dist = editdistance(foldcase(key), foldcase(*row.first));
    if (dist < best) {
      best = dist;
      nearest = row.first;
    }
  }
  const bool close = best <= std::max<int>(2, static_cast<int>(nearest->size()) / 3);
  if (raw.find('=') == text::npos)
    c.error(nfo, line, toutf8(key), "the line " + quotedtext(raw) + " has no \"=\" and is ignored",
            "write key=value" + (close ? ", here " + toutf8(*nearest) + "=..." : std::string()));
  else
    c.error(nfo, line, toutf8(key), "the key " + quotedtext(key) + " is unknown and is ignored",
            close ? "did you mean " + toutf8(*nearest) + "? (letter case counts)"
                  : "use one of the keys of the README's map-type guide, or start the line with //");
}

// A known key's line: its value kept in k, and what is wrong with it said.
void readkeyline(const checkctx& c, int line, const parserectyp& entry, bool utf8, bool numeric,
                 describedkey& k) {
  const std::string& nfo = c.report.file;
  const std::string key = toutf8(entry.key);
  // A value pasted from a UTF-8 editor into a Windows-1251 file: Cyrillic
  // in Windows-1251 is never valid UTF-8, so such a value is easy to tell.
  if (!utf8 && looksutf8(std::vector<uint8_t>(entry.value.begin(), entry.value.end())))
    c.error(nfo, line, key,
            "the value " + quotedtext(tocp1251lossy(entry.value)) + " is written in UTF-8 and shows garbled",
            "write it in Windows-1251 like the rest of the file");
  if (k.given)
    c.warning(nfo, line, key, "the key is set again (first on line " + std::to_string(k.line) + ")",
              "write every key once: the last one counts, and a file named twice is read twice");
  k.value = entry.value;
  k.number = entry.number;
  k.line = line;
  k.given = true;
  if (numeric && !isnumber(entry.value))
    c.error(nfo, line, key,
            "the value " + quotedtext(entry.value) + " is not a whole number (read as " +
                std::to_string(entry.number) + ")",
            "write a decimal number");
  else if (numeric && !textnumberfits(entry.value))
    c.error(nfo, line, key,
            "the number " + toutf8(entry.value) + " does not fit in 32 bits and is read as " +
                std::to_string(entry.number),
            "write a number from -2147483648 to 2147483647");
}

}  // namespace

description checkdescription(const checkctx& c, const text& nfoname) {
  bool utf8 = false;
  const std::optional<std::vector<uint8_t>> bytes = descriptionbytes(c, nfoname, utf8);
  if (!bytes) return {};
  description d;
  const typekeys& keys = descriptionkeys();
  const std::vector<keyrow> table = keytable(keys, d);
  const std::vector<text> lines = splitlines(*bytes);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int line = static_cast<int>(i + 1);
    // A UTF-8 file is read on as if it were saved right, to find the rest.
    const text raw = utf8 ? tocp1251lossy(lines[i]) : lines[i];
    const auto entry = parseline(raw);
    if (!entry || entry->key.empty()) continue;
    auto known = std::find_if(table.begin(), table.end(),
                              [&](const keyrow& row) { return *row.first == entry->key; });
    if (known == table.end())
      reportunknownkey(c, line, raw, entry->key, table);
    else
      readkeyline(c, line, *entry, utf8, isnumerickey(keys, entry->key), *known->second);
  }
  return d;
}

}  // namespace kv
