// How the CP437 characters of the screens are shown on a terminal: as their
// Unicode glyphs in UTF-8, or as a readable ASCII stand-in.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace helpview {

// The UTF-8 bytes of a CP437 character: ASCII as itself, the box and block
// graphics as their Unicode glyphs; empty for any other code.
std::string_view utf8_glyph(std::uint8_t code);

// The ASCII character standing for a CP437 character ('|', '+', '-', ...):
// ASCII as itself; '?' for a code outside the browser's repertoire.
char ascii_glyph(std::uint8_t code);

// The CP437 code of a Unicode character, if CP437 has it (U+00E9 gives 130).
std::optional<std::uint8_t> cp437_from_unicode(char32_t code_point);

// Whether the locale of the environment encodes characters in UTF-8; calls
// setlocale(LC_ALL, "") as a side effect.
bool locale_is_utf8();

}  // namespace helpview
