// Drawing the welcome banner with its block letters, and the introduction.
#include "start_screens.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "placed_text.h"

namespace helpview {
namespace {

constexpr char dark_shade = '\xB2';   // ▓
constexpr char light_shade = '\xB1';  // ▒
constexpr char full_block = '\xDB';   // █

// The shaded band covers columns 2 to 79; its rows are 78 cells wide.
constexpr std::uint8_t band_column = 2;
constexpr std::uint8_t band_width = 78;
constexpr std::uint8_t band_top = 6;

using BandRow = std::array<char, band_width>;

// A band row: solid, or with a one-cell border around blanks.
constexpr BandRow band_row(bool solid) {
  BandRow row{};
  row.fill(solid ? dark_shade : ' ');
  row.front() = dark_shade;
  row.back() = dark_shade;
  return row;
}

constexpr BandRow solid_row = band_row(true);
constexpr BandRow bordered_row = band_row(false);

// A lettering row inside its border; '#' becomes █ and ':' its shadow ▒.
BandRow lettering_row(std::string_view letters) {
  BandRow row = bordered_row;
  for (std::size_t i = 0; i < letters.size() && i + 3 < row.size(); ++i) {
    const char c = letters[i];
    row[i + 2] = c == '#' ? full_block : c == ':' ? light_shade : ' ';
  }
  return row;
}

void write_row(Console& console, std::uint8_t row, const BandRow& cells) {
  console.move_cursor(band_column, row);
  console.write_text(std::string_view(cells.data(), cells.size()));
}

}  // namespace

void draw_welcome_banner(Console& console) {
  const BannerText& banner = banner_text;
  write_placed(console, banner.welcome);
  // Two solid rows, a bordered blank row, the lettering, a bordered blank
  // row, two solid rows: rows 6 to 18.
  std::uint8_t row = band_top;
  write_row(console, row++, solid_row);
  write_row(console, row++, solid_row);
  write_row(console, row++, bordered_row);
  for (std::string_view letters : banner.lettering) {
    write_row(console, row++, lettering_row(letters));
  }
  write_row(console, row++, bordered_row);
  write_row(console, row++, solid_row);
  write_row(console, row, solid_row);
  write_placed(console, banner.subtitle);
  write_placed(console, banner.prompt);
}

void draw_fixed_screen(Console& console, const FixedScreenText& screen) {
  console.move_cursor(1, 1);
  console.write_text(screen.label);
  console.move_cursor(21, 2);
  console.write_text(screen.title);
  for (const PlacedText& line : screen.body) write_placed(console, line);
  write_placed(console, screen.prompt);
}

void draw_intro(Console& console) { draw_fixed_screen(console, intro_text); }

}  // namespace helpview
