// Box drawing, the frame of every help screen after the banner, and the
// clearing that keeps the frame, the label and the title.
#include "frame.h"

namespace helpview {
namespace {

// ╢ and ╟: where the frame's top edge meets the title box.
constexpr std::uint8_t junction_left = 0xB6;
constexpr std::uint8_t junction_right = 0xC7;

std::uint8_t position(int value) { return static_cast<std::uint8_t>(value); }

void draw_edge(Console& console, std::uint8_t edge, int row, int left,
               int right) {
  console.move_cursor(position(left + 1), position(row));
  for (int column = left + 1; column <= right - 1; ++column) {
    console.write_char(edge);
  }
}

}  // namespace

void draw_box(Console& console, const BoxChars& box_chars, std::int16_t top,
              std::int16_t left, std::int16_t bottom, std::int16_t right) {
  console.move_cursor(position(left), position(top));
  console.write_char(box_chars.top_left);
  console.move_cursor(position(right), position(top));
  console.write_char(box_chars.top_right);
  console.move_cursor(position(left), position(bottom));
  console.write_char(box_chars.bottom_left);
  console.move_cursor(position(right), position(bottom));
  console.write_char(box_chars.bottom_right);
  draw_edge(console, box_chars.top, top, left, right);
  draw_edge(console, box_chars.bottom, bottom, left, right);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    console.move_cursor(position(left), position(row));
    console.write_char(box_chars.left);
    console.move_cursor(position(right), position(row));
    console.write_char(box_chars.right);
  }
}

void draw_main_frame(Console& console, BoxChars& box_chars) {
  // The window is the whole screen here, as after every drawing step.
  console.clear_window();
  box_chars = single_line_box;
  draw_box(console, box_chars, 2, 5, 20, 76);
  box_chars = double_line_box;
  draw_box(console, box_chars, 1, 20, 3, 61);
  console.move_cursor(20, 2);
  console.write_char(junction_left);
  console.move_cursor(61, 2);
  console.write_char(junction_right);
  // Wipe the stretch of the frame's top edge that lies inside the title box.
  console.set_window(21, 2, 60, 2);
  console.clear_window();
  console.set_window(1, 1, 80, 25);
}

void clear_content(Console& console) {
  console.set_window(6, 4, 74, 19);
  console.clear_window();
  console.set_window(1, 21, 80, 25);
  console.clear_window();
  console.set_window(1, 1, 80, 25);
}

}  // namespace helpview
