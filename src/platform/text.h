// Texts inside the program are Windows-1251 byte strings, compared byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// A Windows-1251 byte string.
using text = std::string;

// UTF-8 -> Windows-1251. Empty optional when a character has no Windows-1251 byte.
std::optional<text> tocp1251(std::string_view utf8);

// UTF-8 -> Windows-1251 with '?' for characters Windows-1251 cannot hold.
text tocp1251lossy(std::string_view utf8);

// Windows-1251 -> UTF-8. The one undefined byte (0x98) becomes U+FFFD.
std::string toutf8(std::string_view cp1251);

// A Windows-1251 text written in the source as UTF-8, e.g. w1251("Имя").
// Aborts on a character Windows-1251 cannot hold: literals are ours.
text w1251(std::string_view utf8literal);

// The decimal text of a signed 32-bit integer: shortest digits, "-" for negatives.
text numtext(int32_t value);

// The lenient number rule: leading spaces, optional sign, decimal digits or
// hexadecimal after "$", "x", "X", "0x", "0X"; stops at the first non-digit;
// the minus applies only when the text ends right after the digits. Never fails;
// values beyond 32 bits wrap modulo 2^32.
int32_t textnumber(std::string_view s);
// Whether textnumber gives s its written value: decimal digits within the
// signed 32-bit range, hexadecimal ones within 32 bits (a bit pattern).
bool textnumberfits(std::string_view s);

// ASCII letters a-z turned into A-Z (Z-a for lower), other bytes unchanged.
text asciiupper(std::string_view s);
text asciilower(std::string_view s);

// Letters folded to upper case as Windows folds them in Windows-1251 file
// names: ASCII a-z, the Cyrillic а-я and ё, and the other lower-case letters
// the code page pairs with a capital (ђ, ѓ, љ, њ, ќ, ћ, џ, ў, ј, ґ, є, і, ї, ѕ).
text w1251upper(std::string_view s);

}  // namespace kv
