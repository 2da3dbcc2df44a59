/*
 * Compares shownname with the exact text expected for each name: printable UTF-8 passes unchanged,
 * while control characters and malformed UTF-8 come out byte by byte as \x and two hex digits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shown.h"

using namespace kv;

TEST(ShownName, EscapesWhatIsNoPrintableCharacter) {
  struct row {
    std::string in, out;
  };
  // The c1 literal is split because a hex escape would swallow the digits 31; the nul row gives
  // its length, or the string would end at the zero byte.
  const std::vector<row> rows = {
      {"maps/Остров.kvmap", "maps/Остров.kvmap"},
      {"a\nwrote\tb", "a\\x0Awrote\\x09b"},
      {"\x1B]0;title\x07", "\\x1B]0;title\\x07"},
      {"del\x7F", "del\\x7F"},
      {"c1 \xC2\x9B" "31m", "c1 \\xC2\\x9B31m"},                // U+009B, the one-byte CSI
      {"nbsp \xC2\xA0", "nbsp \xC2\xA0"},                      // U+00A0 is printable
      {"caf\xE9", "caf\\xE9"},                                 // Latin-1, no UTF-8
      {"\xE2\x82", "\\xE2\\x82"},                              // cut short
      {"\xC0\xAF", "\\xC0\\xAF"},                              // overlong "/"
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                     // a surrogate
      {"\xF0\x9F\x97\xBA", "\xF0\x9F\x97\xBA"},                // four bytes, printable
      {std::string("nul\0", 4), "nul\\x00"},
      {"back\\slash", "back\\slash"},
  };
  for (const row& r : rows) EXPECT_EQ(shownname(r.in), r.out) << r.in;
}
