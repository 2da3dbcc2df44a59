/*
 * Converts between UTF-8 and Windows-1251 through iconv, and reads numbers and folds case on the
 * resulting byte strings. The conversion functions share one converter class and differ in the
 * direction and in what replaces a character that cannot be converted; without a replacement the
 * whole conversion fails. textnumber and textnumberfits run the same scan, so the value and the
 * verdict on it cannot drift apart.
 */
#include "platform/text.h"

#include <algorithm>

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace kv {
namespace {

// One converter per direction, opened once: the program has one thread.
class converter {
 public:
  converter(const char* to, const char* from, bool fromutf8)
      : fromutf8_(fromutf8), handle_(iconv_open(to, from)) {
    if (handle_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  }
  ~converter() { iconv_close(handle_); }
  converter(const converter&) = delete;
  converter& operator=(const converter&) = delete;

  // Converts one character sequence at a time so that an unconvertible input
  // character can be replaced and the rest still converted.
  std::optional<std::string> run(std::string_view in, const char* replacement) {
    // Puts the handle, which is reused between calls, back into its initial state, so that an
    // earlier text cannot affect this one.
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(in.size() * 2 + 4);
    std::vector<char> buffer(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcleft = in.size();
    while (srcleft > 0) {
      char* dst = buffer.data();
      size_t dstleft = buffer.size();
      size_t rc = iconv(handle_, &src, &srcleft, &dst, &dstleft);
      // Output is kept before the result is looked at, since iconv may have converted a good
      // stretch before it stopped at an error.
      out.append(buffer.data(), static_cast<size_t>(dst - buffer.data()));
      if (rc != static_cast<size_t>(-1)) continue;
      // A full buffer is no bad input: the bytes are already saved, and the next round starts the
      // buffer afresh.
      if (errno == E2BIG) continue;
      if (replacement == nullptr) return std::nullopt;
      out += replacement;
      // Skip one input character: a whole UTF-8 sequence, or one byte.
      size_t skip = 1;
      // After such an error iconv leaves src at the start of the sequence it could not convert.
      unsigned char lead = static_cast<unsigned char>(*src);
      if (fromutf8_) {
        if (lead >= 0xF0) skip = 4;
        else if (lead >= 0xE0) skip = 3;
        else if (lead >= 0xC0) skip = 2;
        // The length promised by the lead byte is cut back while it passes the end of the input or
        // its last byte is no continuation byte. For E2 82 41 it goes from 3 to 2, so the letter
        // 41 is still converted. The end is tested first, which keeps the read inside the input.
        while (skip > 1 && (skip > srcleft ||
                            (static_cast<unsigned char>(src[skip - 1]) & 0xC0) != 0x80)) {
          --skip;
        }
      }
      src += skip;
      srcleft -= skip;
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }


 private:
  bool fromutf8_;
  iconv_t handle_;
};

converter& utf8tocp() {
  // An iconv handle keeps state: one per thread.
  thread_local converter c("CP1251", "UTF-8", true);
  return c;
}

converter& cptoutf8() {
  thread_local converter c("UTF-8", "CP1251", false);
  return c;
}

}  // namespace

std::optional<text> tocp1251(std::string_view utf8) { return utf8tocp().run(utf8, nullptr); }

// Dereferencing is sound because run returns an empty optional only when it has no replacement.
text tocp1251lossy(std::string_view utf8) { return *utf8tocp().run(utf8, "?"); }

std::string toutf8(std::string_view cp1251) { return *cptoutf8().run(cp1251, "\xEF\xBF\xBD"); }

text w1251(std::string_view utf8literal) {
  auto converted = tocp1251(utf8literal);
  if (!converted) std::abort();
  return *converted;
}

text numtext(int32_t value) { return std::to_string(value); }

namespace {

struct scannednumber {
  uint32_t value = 0;  // the lenient rule's result, modulo 2^32
  bool fits = true;    // no digit was lost to the wrap
};

// Keeps two accumulators over the same digits: value wraps at 32 bits, while exact remembers that
// the number was too large.
scannednumber scannumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  unsigned base = 10;
  auto hexdigit = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  // "$" and a bare "x" switch to hexadecimal whatever follows. "0x" does so only at the end of the
  // text or before a hexadecimal digit; otherwise the "0" is read as a decimal digit and the scan
  // stops at the "x".
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
             (i + 2 >= s.size() || hexdigit(s[i + 2]))) {
    base = 16;
    i += 2;
  }
  uint32_t value = 0;
  uint64_t exact = 0;  // saturates once beyond 32 bits
  for (; i < s.size(); ++i) {
    char c = s[i];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else break;
    value = value * base + digit;
    // The cap lies above every limit tested below and is small enough that the next multiplication
    // cannot overflow 64 bits. Once reached it stays, however many digits follow: 4294967296
    // leaves value at 0 but exact beyond the limit.
    exact = std::min<uint64_t>(exact * base + digit, uint64_t{1} << 40);
  }
  // "-5" gives -5, but "-5a" gives 5. Negating the unsigned value is defined even for 2147483648,
  // whose signed negation would overflow.
  const bool signapplies = negative && i == s.size();
  if (signapplies) value = 0u - value;
  scannednumber n;
  n.value = value;
  // The decimal limit follows the sign actually applied: "-2147483648" fits and "2147483648" does
  // not. "$FFFFFFFF" fits and reads as -1.
  const uint64_t limit = base == 16 ? 0xFFFFFFFFu : signapplies ? 0x80000000u : 0x7FFFFFFFu;
  n.fits = exact <= limit;
  return n;
}

}  // namespace

int32_t textnumber(std::string_view s) { return static_cast<int32_t>(scannumber(s).value); }

bool textnumberfits(std::string_view s) { return scannumber(s).fits; }

text asciiupper(std::string_view s) {
  text out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

text asciilower(std::string_view s) {
  text out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

namespace {

// Upper case of one Windows-1251 byte: the pairs of the code page.
unsigned char upper1251(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  if (c >= 0xE0) return static_cast<unsigned char>(c - 0x20);  // а-я
  // These pairs lie at no common distance, 0x90 to 0x80 but 0xB3 to 0xB2, so each is listed.
  switch (c) {
    case 0x90: return 0x80;  // ђ
    case 0x83: return 0x81;  // ѓ
    case 0x9A: return 0x8A;  // љ
    case 0x9C: return 0x8C;  // њ
    case 0x9D: return 0x8D;  // ќ
    case 0x9E: return 0x8E;  // ћ
    case 0x9F: return 0x8F;  // џ
    case 0xA2: return 0xA1;  // ў
    case 0xBC: return 0xA3;  // ј
    case 0xB4: return 0xA5;  // ґ
    case 0xB8: return 0xA8;  // ё
    case 0xBA: return 0xAA;  // є
    case 0xB3: return 0xB2;  // і
    case 0xBF: return 0xAF;  // ї
    case 0xBE: return 0xBD;  // ѕ
    default: return c;
  }
}

}  // namespace

text w1251upper(std::string_view s) {
  text out(s);
  // The cast to unsigned char matters where char is signed: bytes from 0x80 up would otherwise be
  // negative.
  for (char& c : out) c = static_cast<char>(upper1251(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace kv
