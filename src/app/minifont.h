// A small bitmap font of 5 x 7 pixel glyphs for the words and numbers drawn
// into pictures (the contact sheet): digits, lowercase letters (capitals draw
// as lowercase) and = . , : - + / % < > and space; any other byte draws as a
// box.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kv {

constexpr int glyphwidth = 5, glyphheight = 7;
constexpr int glyphadvance = glyphwidth + 1;  // one blank column between glyphs

// The rows of a glyph, top first; bit 4 is the leftmost pixel.
std::array<uint8_t, glyphheight> glyph(char c);

// Draws text into an RGBA picture of width x height pixels with its top-left
// corner at (x, y), clipped to the picture.
void drawtext(std::vector<uint8_t>& rgba, int64_t width, int64_t height, int64_t x, int64_t y,
              std::string_view text, std::array<uint8_t, 3> colour);

}  // namespace kv
