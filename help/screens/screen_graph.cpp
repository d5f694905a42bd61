// The screen graph: for every screen, the keys it reacts to and what each
// selects. Menus, keyword list pages and the syntax screen dispatch through
// it; the prompts of the keyword list pages follow their PgUp/PgDn rows.
// Keep the menu rows in step with the captions in menus.cpp.
#include <algorithm>

#include "console.h"
#include "screen_texts.h"

namespace helpview {
namespace {

using enum Screen;

// Holds the navigation as a flat table of edges, each pairing a screen and a key with what they
// select, and finds an edge by searching that table. Leaving the browser is an edge like the
// others, told apart only by its ending. Paging edges come in pairs: where PgDn leads from one
// page to the next, PgUp on that page leads back, so inserting or removing a page means changing
// the rows of both neighbours. Esc depends on the page shown and not on how it was reached: paging
// from pro_1_8 to pro_2_1 changes its target from pro_1 to pro_2.
constexpr Next closing = end_by(Ending::closing_screen);
// An ending made by end_by keeps the default screen, main_1, so this value differs from go(main_1)
// only in its ending. Code that receives a Next must look at the ending before it uses the screen.
// F10 selects this on the keyword list pages, while on main_1 it selects closing and on the other
// menus it returns to main_1.
constexpr Next to_dos = end_by(Ending::exit_to_dos);

// clang-format off
constexpr Transition transitions[] = {
    // The main menu; F6 to F9 have no caption and select nothing.
    {.from = main_1,   .key = KEY_F1,   .next = go(main_1_1)},
    {.from = main_1,   .key = KEY_F2,   .next = go(main_1_2)},
    {.from = main_1,   .key = KEY_F3,   .next = go(main_1_3)},
    {.from = main_1,   .key = KEY_F4,   .next = go(pro_1)},
    {.from = main_1,   .key = KEY_F5,   .next = go(col_1)},
    {.from = main_1,   .key = KEY_F10,  .next = closing},
    {.from = main_1,   .key = KEY_ESC,  .next = closing},
    // The syntax screen leaves only by Esc.
    {.from = main_1_1, .key = KEY_ESC,  .next = go(main_1)},
    // The first professional menu.
    {.from = pro_1,    .key = KEY_F1,   .next = go(pro_1_1)},
    {.from = pro_1,    .key = KEY_F2,   .next = go(pro_1_2)},
    {.from = pro_1,    .key = KEY_F3,   .next = go(pro_1_3)},
    {.from = pro_1,    .key = KEY_F4,   .next = go(pro_1_4)},
    {.from = pro_1,    .key = KEY_F5,   .next = go(pro_1_5)},
    {.from = pro_1,    .key = KEY_F6,   .next = go(pro_1_6)},
    {.from = pro_1,    .key = KEY_F7,   .next = go(pro_1_7)},
    {.from = pro_1,    .key = KEY_F8,   .next = go(pro_1_8)},
    {.from = pro_1,    .key = KEY_F9,   .next = go(pro_2)},
    {.from = pro_1,    .key = KEY_F10,  .next = go(main_1)},
    {.from = pro_1,    .key = KEY_ESC,  .next = go(main_1)},
    // The second professional menu; F4 to F8 select nothing.
    {.from = pro_2,    .key = KEY_F1,   .next = go(pro_2_1)},
    {.from = pro_2,    .key = KEY_F2,   .next = go(pro_2_2)},
    {.from = pro_2,    .key = KEY_F3,   .next = go(pro_2_3)},
    {.from = pro_2,    .key = KEY_F9,   .next = go(pro_1)},
    {.from = pro_2,    .key = KEY_F10,  .next = go(main_1)},
    {.from = pro_2,    .key = KEY_ESC,  .next = go(main_1)},
    // The collegiate menu; F3, F4 and F5 share one page.
    {.from = col_1,    .key = KEY_F1,   .next = go(col_1_1a)},
    {.from = col_1,    .key = KEY_F2,   .next = go(col_1_2)},
    {.from = col_1,    .key = KEY_F3,   .next = go(col_1_3)},
    {.from = col_1,    .key = KEY_F4,   .next = go(col_1_3)},
    {.from = col_1,    .key = KEY_F5,   .next = go(col_1_3)},
    {.from = col_1,    .key = KEY_F10,  .next = go(main_1)},
    {.from = col_1,    .key = KEY_ESC,  .next = go(main_1)},
    // Keyword list pages on their own.
    {.from = main_1_2, .key = KEY_ESC,  .next = go(main_1)},
    {.from = main_1_2, .key = KEY_F10,  .next = to_dos},
    {.from = main_1_3, .key = KEY_ESC,  .next = go(main_1)},
    {.from = main_1_3, .key = KEY_F10,  .next = to_dos},
    // The professional chain, across both professional menus.
    {.from = pro_1_1,  .key = KEY_PGDN, .next = go(pro_1_2)},
    {.from = pro_1_1,  .key = KEY_ESC,  .next = go(pro_1)},
    {.from = pro_1_1,  .key = KEY_F10,  .next = to_dos},
    {.from = pro_1_2,  .key = KEY_PGUP, .next = go(pro_1_1)},
    {.from = pro_1_2,  .key = KEY_PGDN, .next = go(pro_1_3)},
    {.from = pro_1_2,  .key = KEY_ESC,  .next = go(pro_1)},
    {.from = pro_1_2,  .key = KEY_F10,  .next = to_dos},
    {.from = pro_1_3,  .key = KEY_PGUP, .next = go(pro_1_2)},
    {.from = pro_1_3,  .key = KEY_PGDN, .next = go(pro_1_4)},
    {.from = pro_1_3,  .key = KEY_ESC,  .next = go(pro_1)},
    {.from = pro_1_3,  .key = KEY_F10,  .next = to_dos},
    {.from = pro_1_4,  .key = KEY_PGUP, .next = go(pro_1_3)},
    {.from = pro_1_4,  .key = KEY_PGDN, .next = go(pro_1_5)},
    {.from = pro_1_4,  .key = KEY_ESC,  .next = go(pro_1)},
    {.from = pro_1_4,  .key = KEY_F10,  .next = to_dos},
    {.from = pro_1_5,  .key = KEY_PGUP, .next = go(pro_1_4)},
    {.from = pro_1_5,  .key = KEY_PGDN, .next = go(pro_1_6)},
    {.from = pro_1_5,  .key = KEY_ESC,  .next = go(pro_1)},
    {.from = pro_1_5,  .key = KEY_F10,  .next = to_dos},
    {.from = pro_1_6,  .key = KEY_PGUP, .next = go(pro_1_5)},
    {.from = pro_1_6,  .key = KEY_PGDN, .next = go(pro_1_7)},
    {.from = pro_1_6,  .key = KEY_ESC,  .next = go(pro_1)},
    {.from = pro_1_6,  .key = KEY_F10,  .next = to_dos},
    {.from = pro_1_7,  .key = KEY_PGUP, .next = go(pro_1_6)},
    {.from = pro_1_7,  .key = KEY_PGDN, .next = go(pro_1_8)},
    {.from = pro_1_7,  .key = KEY_ESC,  .next = go(pro_1)},
    {.from = pro_1_7,  .key = KEY_F10,  .next = to_dos},
    {.from = pro_1_8,  .key = KEY_PGUP, .next = go(pro_1_7)},
    {.from = pro_1_8,  .key = KEY_PGDN, .next = go(pro_2_1)},
    {.from = pro_1_8,  .key = KEY_ESC,  .next = go(pro_1)},
    {.from = pro_1_8,  .key = KEY_F10,  .next = to_dos},
    {.from = pro_2_1,  .key = KEY_PGUP, .next = go(pro_1_8)},
    {.from = pro_2_1,  .key = KEY_PGDN, .next = go(pro_2_2)},
    {.from = pro_2_1,  .key = KEY_ESC,  .next = go(pro_2)},
    {.from = pro_2_1,  .key = KEY_F10,  .next = to_dos},
    {.from = pro_2_2,  .key = KEY_PGUP, .next = go(pro_2_1)},
    {.from = pro_2_2,  .key = KEY_PGDN, .next = go(pro_2_3)},
    {.from = pro_2_2,  .key = KEY_ESC,  .next = go(pro_2)},
    {.from = pro_2_2,  .key = KEY_F10,  .next = to_dos},
    {.from = pro_2_3,  .key = KEY_PGUP, .next = go(pro_2_2)},
    {.from = pro_2_3,  .key = KEY_ESC,  .next = go(pro_2)},
    {.from = pro_2_3,  .key = KEY_F10,  .next = to_dos},
    // The collegiate chain; col_1_1b is reached only by paging.
    {.from = col_1_1a, .key = KEY_PGDN, .next = go(col_1_1b)},
    {.from = col_1_1a, .key = KEY_ESC,  .next = go(col_1)},
    {.from = col_1_1a, .key = KEY_F10,  .next = to_dos},
    {.from = col_1_1b, .key = KEY_PGUP, .next = go(col_1_1a)},
    {.from = col_1_1b, .key = KEY_PGDN, .next = go(col_1_2)},
    {.from = col_1_1b, .key = KEY_ESC,  .next = go(col_1)},
    {.from = col_1_1b, .key = KEY_F10,  .next = to_dos},
    {.from = col_1_2,  .key = KEY_PGUP, .next = go(col_1_1b)},
    {.from = col_1_2,  .key = KEY_PGDN, .next = go(col_1_3)},
    {.from = col_1_2,  .key = KEY_ESC,  .next = go(col_1)},
    {.from = col_1_2,  .key = KEY_F10,  .next = to_dos},
    {.from = col_1_3,  .key = KEY_PGUP, .next = go(col_1_2)},
    {.from = col_1_3,  .key = KEY_ESC,  .next = go(col_1)},
    {.from = col_1_3,  .key = KEY_F10,  .next = to_dos},
};
// clang-format on

}  // namespace

// The span refers to the array and owns nothing; the array has static storage, so the view stays
// valid for the whole program. Its length is taken from the array, and a new row needs no count
// changed. The extern declaration in the header is what makes this const object visible to other
// source files, since a namespace-scope const is otherwise local to its own.
const std::span<const Transition> screen_graph = transitions;

// Looks for the row that matches both arguments and hands back its selection. On main_1, KEY_F4
// gives go(pro_1), while KEY_F6 has no row and gives nullopt. For intro_2 every key gives nullopt,
// because no row starts from it. The empty result only says that the key selects nothing; turning
// that into a redraw is left to the caller.
std::optional<Next> select_next(Screen from, std::uint8_t key) {
  // Both fields must match, as the same key appears under many screens. The search stops at the
  // first match, so a second row for the same screen and key would have no effect. While each pair
  // occurs once, the order of the rows does not change any result and they can be grouped freely
  // for reading.
  const auto found = std::find_if(
      screen_graph.begin(), screen_graph.end(),
      [&](const Transition& t) { return t.from == from && t.key == key; });
  // Must come before the next line, because end() refers to no row and cannot be dereferenced.
  if (found == screen_graph.end()) return std::nullopt;
  // Returns a copy of the selection inside the optional, so the caller holds no reference into the
  // table.
  return found->next;
}

}  // namespace helpview
