/*
 * Turns arbitrary bytes into text fit for a terminal. shownname walks its input one character at a
 * time, letting utf8charlength validate and controlcharacter classify, and shownmessage applies it
 * to each piece between line breaks.
 */
#include "platform/shown.h"

#include <algorithm>
#include <cstdint>

namespace kv {

size_t utf8charlength(std::string_view s, size_t i) {
  auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = at(i);
  if (c < 0x80) return 1;
  size_t n = 0;
  uint32_t cp = 0, least = 0;
  // C0 and C1 could only start overlong forms, so they are left out. least is the smallest code
  // point that needs n bytes: E0 80 80 decodes to 0, below 0x800, and is refused further down.
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1Fu, least = 0x80;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0Fu, least = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07u, least = 0x10000;
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (at(i + k) & 0x3Fu);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

bool controlcharacter(std::string_view s, size_t i, size_t n) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (n == 1) return c < 0x20 || c == 0x7F;
  return n == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0;
}

std::string shownname(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const size_t n = utf8charlength(utf8, i);
    if (n != 0 && !controlcharacter(utf8, i, n)) {
      out.append(utf8.substr(i, n));
      i += n;
      continue;
    }
    static const char digits[] = "0123456789ABCDEF";
    // A malformed byte has length 0 but is escaped as one byte, so the scan moves on. The control
    // character C2 85 is escaped whole, as "\xC2\x85".
    const size_t bytes = std::max<size_t>(n, 1);
    for (size_t k = 0; k < bytes; ++k) {
      const auto c = static_cast<unsigned char>(utf8[i + k]);
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    }
    i += bytes;
  }
  return out;
}

std::string shownmessage(std::string_view utf8) {
  std::string out;
  for (size_t from = 0;;) {
    const size_t end = utf8.find('\n', from);
    // After a final line break from equals the size, and the empty piece ends the loop.
    out += shownname(utf8.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
    if (end == std::string_view::npos) return out;
    out += '\n';
    from = end + 1;
  }
}

}  // namespace kv
