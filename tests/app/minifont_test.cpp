// The contact sheet's small font: each glyph reads as its character.
#include <gtest/gtest.h>

#include <string>

#include "app/minifont.h"

namespace kv {
namespace {

const std::string drawn = "0123456789abcdefghijklmnopqrstuvwxyz=.,:-+/%<> ";

TEST(minifont, NoTwoCharactersShareAGlyph) {
  for (size_t i = 0; i < drawn.size(); ++i)
    for (size_t j = i + 1; j < drawn.size(); ++j)
      EXPECT_NE(glyph(drawn[i]), glyph(drawn[j])) << drawn[i] << " and " << drawn[j];
}

TEST(minifont, LettersKeepTheirHeightsSoThatNoneReadsAsADigit) {
  // Small letters without an ascender start at the x-height, two rows down,
  // where no digit starts; those with a descender reach the bottom row.
  for (char c : std::string("acegmnopqrsuvwxyz")) {
    SCOPED_TRACE(c);
    EXPECT_EQ(glyph(c)[0], 0);
    EXPECT_EQ(glyph(c)[1], 0);
  }
  for (char c : std::string("gjpqy")) EXPECT_NE(glyph(c)[glyphheight - 1], 0) << c;
  for (char c : std::string("0123456789")) EXPECT_NE(glyph(c)[0] | glyph(c)[1], 0) << c;
}

}  // namespace
}  // namespace kv
