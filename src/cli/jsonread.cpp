/*
 * Parses a JSON document into a tree of jsonvalue by recursive descent and converts its numbers on
 * request. The reader moves one position forward through the text; each value remembers where it
 * began and copies its bytes from there once it is complete. Numbers are only checked for form
 * while parsing, and whole and real turn the kept bytes into a value later. Any mismatch throws a
 * refusal with the current byte offset, so no partial tree is returned.
 */
#include "jsonread.h"

#include <charconv>
#include <cmath>

#include "platform/errors.h"

namespace kv {

jsonvalue::jsonvalue() = default;

namespace {

// kvrand's documents nest three deep; a hostile one may not run the stack out.
constexpr int deepest = 64;

// Holds a view, so the document must outlive the reader; the tree it returns owns copies. The
// position is never reset, which makes a reader good for one document.
class reader {
 public:
  explicit reader(std::string_view s) : s_(s) {}

  jsonvalue document() {
    jsonvalue v = value(0);
    space();
    if (at_ != s_.size()) fail("конец документа");
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string& expected) const {
    throw refusal("Не JSON (байт " + std::to_string(at_) + "): здесь должно быть: " + expected + ".");
  }
  void space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) ++at_;
  }
  // White space is skipped even when the character does not match.
  bool take(char c) {
    space();
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!take(c)) fail(std::string("«") + c + "»");
  }
  // Skips no white space and does not look at what follows: in "truex" it takes "true", and the x
  // is refused by whoever reads next.
  bool word(std::string_view w) {
    if (s_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }

  // The outermost value has depth 0; one at depth 64 is still read, one at 65 is refused.
  jsonvalue value(int depth) {
    if (depth > deepest) fail("вложенность не глубже " + std::to_string(deepest));
    space();
    const size_t start = at_;
    jsonvalue v;
    if (at_ >= s_.size()) fail("значение");
    const char c = s_[at_];
    if (c == '{') {
      v.type = jsonvalue::object;
      ++at_;
      if (!take('}')) {
        do {
          // stringtext must stand right on the opening quote. After a trailing comma it meets the
          // brace instead and refuses the document.
          space();
          std::string name = stringtext();
          expect(':');
          // Repeated names are all kept, in order; find returns the first.
          v.members.emplace_back(std::move(name), value(depth + 1));
        } while (take(','));
        expect('}');
      }
    } else if (c == '[') {
      v.type = jsonvalue::array;
      ++at_;
      if (!take(']')) {
        do v.items.push_back(value(depth + 1));
        while (take(','));
        expect(']');
      }
    } else if (c == '"') {
      v.type = jsonvalue::string;
      v.text = stringtext();
    } else if (word("true") || word("false")) {
      // No flag is stored for true or false; only raw tells them apart.
      v.type = jsonvalue::boolean;
    } else if (word("null")) {
      v.type = jsonvalue::null;
    } else {
      v.type = jsonvalue::number;
      number();
    }
    // Inner white space is kept and outer is not: " [1, 2] " gives "[1, 2]".
    v.raw = std::string(s_.substr(start, at_ - start));
    return v;
  }

  void number() {
    const size_t start = at_;
    auto digits = [&] {
      const size_t from = at_;
      while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
      return at_ > from;
    };
    if (at_ < s_.size() && s_[at_] == '-') ++at_;
    if (!digits()) {
      // Going back past a minus sign makes the error point to the start of the value. Unknown
      // words such as "nul" end here too.
      at_ = start;
      fail("значение");
    }
    if (at_ < s_.size() && s_[at_] == '.') {
      ++at_;
      if (!digits()) fail("цифры");
    }
    if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
      ++at_;
      if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
      if (!digits()) fail("цифры");
    }
  }

  // Splits the code point into groups of six bits behind a lead byte that tells the length: 0xE9
  // becomes C3 A9.
  static void utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  uint32_t hex4() {
    uint32_t cp = 0;
    for (int i = 0; i < 4; ++i, ++at_) {
      if (at_ >= s_.size()) fail("четыре шестнадцатеричные цифры");
      const char h = s_[at_];
      cp <<= 4;
      if (h >= '0' && h <= '9') cp |= static_cast<uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') cp |= static_cast<uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') cp |= static_cast<uint32_t>(h - 'A' + 10);
      else fail("четыре шестнадцатеричные цифры");
    }
    return cp;
  }

  std::string stringtext() {
    if (at_ >= s_.size() || s_[at_] != '"') fail("строка");
    ++at_;
    std::string out;
    for (;;) {
      if (at_ >= s_.size()) fail("«\"»");
      const char c = s_[at_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) {
        // Steps back so the reported offset is that of the offending byte.
        --at_;
        fail("символ строки, а не управляющий");
      }
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= s_.size()) fail("экранирование");
      const char e = s_[at_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t cp = hex4();
          // Characters above U+FFFF are written as two escapes: D83D and DE00 give 0x10000 +
          // 0xF400 + 0x200 = 0x1F600. A half without its partner becomes U+FFFD, as it has no
          // valid UTF-8 form.
          if (cp >= 0xD800 && cp < 0xDC00 && word("\\u")) {
            const uint32_t low = hex4();
            if (low >= 0xDC00 && low < 0xE000) cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            else cp = 0xFFFD;
          } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
          }
          utf8(out, cp);
          break;
        }
        default: --at_; fail("экранирование");
      }
    }
  }

  std::string_view s_;
  size_t at_ = 0;
};

}  // namespace

// The pointer leads into members and holds only while that vector is unchanged. Values other than
// objects have no members and give nullptr.
const jsonvalue* jsonvalue::find(std::string_view name) const {
  for (const auto& [key, value] : members)
    if (key == name) return &value;
  return nullptr;
}

std::optional<int64_t> jsonvalue::whole() const {
  if (type != number) return std::nullopt;
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), v);
  // All bytes must be used, so "1.0" and "1e3" are not whole although their values are; a number
  // beyond 64 bits gives nothing as well.
  if (ec != std::errc() || end != raw.data() + raw.size()) return std::nullopt;
  return v;
}

std::optional<double> jsonvalue::real() const {
  if (type != number) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), v);
  // A number too large for a double, such as 1e999, gives nothing instead of infinity.
  if (ec != std::errc() || end != raw.data() + raw.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

jsonvalue readjson(std::string_view document) { return reader(document).document(); }

}  // namespace kv
