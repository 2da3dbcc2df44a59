// Names as output shows them: text from files and paths reaches a terminal or
// a line-based listing only with its control characters escaped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

// The length of the well-formed UTF-8 character at s[i] (1 to 4 bytes), or 0
// when the bytes there are no such character (a stray continuation byte, an
// overlong form, a surrogate, a sequence cut short).
size_t utf8charlength(std::string_view s, size_t i);

// Whether the character of n bytes at s[i] (n as utf8charlength gives it) is
// a control character: below 0x20, DEL, or U+0080 to U+009F (C2 80 to C2 9F).
bool controlcharacter(std::string_view s, size_t i, size_t n);

// A name for showing on a terminal or in a line of output (UTF-8 in and out):
// a byte that is no printable character, namely a control character or a
// byte of no well-formed UTF-8 character, is written as "\xNN" (each byte of
// it). A name read from a file can then neither forge a line nor send the
// terminal an escape sequence. Backslashes stay as they are.
std::string shownname(std::string_view utf8);

// A message for standard error: its own line breaks kept, everything else as
// shownname shows it, so a name or option quoted in it sends the terminal
// no escape sequence.
std::string shownmessage(std::string_view utf8);

}  // namespace kv
