// The CP437 graphics of the help screens and their UTF-8 and ASCII forms.
#include "glyphs.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace helpview {
namespace {

struct Glyph {
  std::uint8_t code;
  std::string_view utf8;
  char ascii;
};

// The graphics that the screens use, in code order.
// clang-format off
constexpr Glyph graphics[] = {
    {0xB1, "\u2592", ':'},  // ▒
    {0xB2, "\u2593", '#'},  // ▓
    {0xB3, "\u2502", '|'},  // │
    {0xB6, "\u2562", '+'},  // ╢
    {0xBA, "\u2551", '|'},  // ║
    {0xBB, "\u2557", '+'},  // ╗
    {0xBC, "\u255D", '+'},  // ╝
    {0xBF, "\u2510", '+'},  // ┐
    {0xC0, "\u2514", '+'},  // └
    {0xC4, "\u2500", '-'},  // ─
    {0xC7, "\u255F", '+'},  // ╟
    {0xC8, "\u255A", '+'},  // ╚
    {0xC9, "\u2554", '+'},  // ╔
    {0xCD, "\u2550", '='},  // ═
    {0xD9, "\u2518", '+'},  // ┘
    {0xDA, "\u250C", '+'},  // ┌
    {0xDB, "\u2588", '#'},  // █
};
// clang-format on

// The printable ASCII characters, indexed by code - 32, as one-byte views.
constexpr char printable_ascii[] =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
    "abcdefghijklmnopqrstuvwxyz{|}~";

// The Unicode characters of CP437 codes 128 to 255.
// clang-format off
constexpr char32_t cp437_upper_half[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};
// clang-format on

bool is_printable_ascii(std::uint8_t code) { return code >= 32 && code < 127; }

const Glyph* find_graphic(std::uint8_t code) {
  for (const Glyph& glyph : graphics) {
    if (glyph.code == code) return &glyph;
  }
  return nullptr;
}

}  // namespace

std::string_view utf8_glyph(std::uint8_t code) {
  if (is_printable_ascii(code)) {
    return std::string_view(printable_ascii + (code - 32), 1);
  }
  const Glyph* glyph = find_graphic(code);
  return glyph != nullptr ? glyph->utf8 : std::string_view();
}

char ascii_glyph(std::uint8_t code) {
  if (is_printable_ascii(code)) return static_cast<char>(code);
  const Glyph* glyph = find_graphic(code);
  return glyph != nullptr ? glyph->ascii : '?';
}

std::optional<std::uint8_t> cp437_from_unicode(char32_t code_point) {
  if (code_point < 128) return static_cast<std::uint8_t>(code_point);
  for (int index = 0; index < 128; ++index) {
    if (cp437_upper_half[index] == code_point) {
      return static_cast<std::uint8_t>(128 + index);
    }
  }
  return std::nullopt;
}

bool locale_is_utf8() {
  if (std::setlocale(LC_ALL, "") == nullptr) return false;
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 ||
                                std::strcmp(codeset, "utf8") == 0);
}

}  // namespace helpview
