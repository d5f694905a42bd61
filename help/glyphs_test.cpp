// The UTF-8 and ASCII forms of the CP437 characters, and the way back.
#include "glyphs.h"

#include <gtest/gtest.h>

#include <string>

namespace helpview {
namespace {

TEST(Glyphs, GraphicsHaveTheirUnicodeGlyphAndAnAsciiStandIn) {
  struct Case {
    std::uint8_t code;
    std::string_view utf8;
    char ascii;
  };
  const Case cases[] = {
      {0xB1, "▒", ':'}, {0xB2, "▓", '#'}, {0xB3, "│", '|'}, {0xB6, "╢", '+'},
      {0xBA, "║", '|'}, {0xBB, "╗", '+'}, {0xBC, "╝", '+'}, {0xBF, "┐", '+'},
      {0xC0, "└", '+'}, {0xC4, "─", '-'}, {0xC7, "╟", '+'}, {0xC8, "╚", '+'},
      {0xC9, "╔", '+'}, {0xCD, "═", '='}, {0xD9, "┘", '+'}, {0xDA, "┌", '+'},
      {0xDB, "█", '#'}, {' ', " ", ' '},  {'A', "A", 'A'},  {'~', "~", '~'},
      {'|', "|", '|'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(+c.code);
    EXPECT_EQ(utf8_glyph(c.code), c.utf8);
    EXPECT_EQ(ascii_glyph(c.code), c.ascii);
  }
}

TEST(Glyphs, CodesOutsideTheRepertoireHaveNoGlyph) {
  for (const int value : {0x00, 0x0A, 0x1B, 0x7F, 0x82, 0xB0, 0xFF}) {
    const auto code = static_cast<std::uint8_t>(value);
    SCOPED_TRACE(+code);
    EXPECT_TRUE(utf8_glyph(code).empty());
    EXPECT_EQ(ascii_glyph(code), '?');
  }
}

TEST(Glyphs, UnicodeCharactersFindTheirCp437Code) {
  struct Case {
    char32_t code_point;
    int code;  // -1: CP437 has no such character
  };
  const Case cases[] = {
      {U'A', 'A'},      {U'é', 130}, {U'Ç', 128}, {U'ü', 129},
      {U'╗', 187},      {U'Ñ', 165}, {U'ß', 225}, {U'■', 254},
      {U'\u00A0', 255}, {U'€', -1},  {U'ã', -1},  {U'\U0001F600', -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.code_point));
    const std::optional<std::uint8_t> code = cp437_from_unicode(c.code_point);
    if (c.code < 0) {
      EXPECT_FALSE(code.has_value());
    } else {
      ASSERT_TRUE(code.has_value());
      EXPECT_EQ(*code, c.code);
    }
  }
}

}  // namespace
}  // namespace helpview
