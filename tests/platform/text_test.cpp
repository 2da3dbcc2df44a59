/*
 * Pins down the lenient number reader, its range check and its inverse numtext, then the
 * conversions between UTF-8 and Windows-1251, by tables and round trips.
 */
#include <gtest/gtest.h>

#include "platform/text.h"

using namespace kv;

TEST(TextNumber, LenientRule) {
  struct row {
    const char* in;
    int32_t out;
  };
  // A minus counts when the number ends the text: "-5" gives -5, but "-5x" gives 5. Larger values
  // wrap modulo 2^32, so 4294967295 gives -1.
  const row rows[] = {
      {"", 0},          {"abc", 0},        {"112", 112},      {"   42", 42},
      {"+7", 7},        {"-5", -5},        {"-5x", 5},        {"12abc", 12},
      {"-12 ", 12},     {"$1F", 31},       {"x1f", 31},       {"X10", 16},
      {"0x10", 16},     {"0XfF", 255},     {"-$10", -16},     {"$", 0},
      {" -0x10", -16},  {"- 5", 0},        {"\t5", 0},        {"007", 7},
      {"=5", 0},        {"4294967295", -1}, {"2147483648", INT32_MIN},
      {"-2147483648", INT32_MIN},
  };
  for (const row& r : rows) EXPECT_EQ(textnumber(r.in), r.out) << '"' << r.in << '"';
}

TEST(TextNumber, FitsTellsWhenTheRuleWraps) {
  struct row {
    const char* in;
    bool fits;
  };
  // Hexadecimal is measured by its 32 bits, so $FFFFFFFF fits although it is above INT32_MAX;
  // decimal is held to the signed range, and leading zeros do not count.
  const row rows[] = {
      {"", true},           {"2147483647", true},    {"2147483648", false},  {"-2147483648", true},
      {"-2147483649", false}, {"-2147483649x", false}, {"99999999999", false}, {"4294967295", false},
      {"$FFFFFFFF", true},  {"0x100000000", false},  {"-$80000000", true},   {"00000000002147483647", true},
      {"12abc", true},      {"-5x", true},
  };
  for (const row& r : rows) EXPECT_EQ(textnumberfits(r.in), r.fits) << '"' << r.in << '"';
}

TEST(TextNumber, NumtextIsShortestDecimal) {
  EXPECT_EQ(numtext(112), "112");
  EXPECT_EQ(numtext(0), "0");
  EXPECT_EQ(numtext(-5), "-5");
  EXPECT_EQ(numtext(INT32_MIN), "-2147483648");
  for (int32_t v : {0, 1, -1, 123456, -98765, INT32_MAX, INT32_MIN})
    EXPECT_EQ(textnumber(numtext(v)), v);
}

TEST(Encoding, AllDefinedBytesRoundTrip) {
  for (int b = 1; b < 256; ++b) {
    if (b == 0x98) continue;  // the one byte Windows-1251 leaves undefined
    std::string one(1, static_cast<char>(b));
    auto back = tocp1251(toutf8(one));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, one) << b;
  }
}

TEST(Encoding, CyrillicAndUnrepresentable) {
  EXPECT_EQ(w1251("Имя"), "\xC8\xEC\xFF");
  EXPECT_EQ(w1251("х"), "\xF5");
  EXPECT_EQ(toutf8("\xD0\xE0\xED\xE4\xEE\xEC"), "Рандом");
  EXPECT_FALSE(tocp1251("日本").has_value());
  // One question mark stands for the whole character, not for each of its three UTF-8 bytes.
  EXPECT_EQ(tocp1251lossy("a日b"), "a?b");
}
