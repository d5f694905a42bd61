// The texts of the four menus: labels, titles and the captions of F1 to F10.
// What each key selects is in the screen graph (screen_graph.cpp): keep the
// two in step, a caption for every function key that selects something.
#include "screen_texts.h"

namespace helpview {
namespace {

constexpr MenuText menus[] = {
    {.screen = Screen::main_1,
     .label = "main_1     ",
     .title = "       G R I D S T A T   H E L P       ",
     .captions = {"Syntax Help", "Primary Key Words", "Conference Key Words",
                  "Professional Football", "College Football", "", "", "", "",
                  "Exit to DOS"}},
    {.screen = Screen::pro_1,
     .label = "pro_1   ",
     .title = "        P R O F E S S I O N A L         ",
     .captions = {"Championships", "Conference Leaders", "Rushing Records",
                  "Passing Records", "Pass Reception Records",
                  "Scoring Records", "Pass Interception Records",
                  "Punting Records", "More Professional Records",
                  "Return to Main Menu"}},
    {.screen = Screen::pro_2,
     .label = "pro_2   ",
     .title = "        P R O F E S S I O N A L         ",
     .captions = {"Kickoff Return Records", "Punt Return Records",
                  "Miscellaneous Records", "", "", "", "", "",
                  "Return to 1st Pro Menu", "Return to Main Menu"}},
    {.screen = Screen::col_1,
     .label = "col_1       ",
     .title = "          C O L L E G I A T E          ",
     .captions = {"College Bowl Games", "Conference Champions",
                  "College Coach of the Year", "Heisman Trophy Winners",
                  "Most Consecutive Wins", "", "", "", "",
                  "Return to Main Menu"}},
};

}  // namespace

const std::span<const MenuText> menu_texts = menus;

const PlacedText menu_prompt{
    .column = 5, .row = 22, .text = "Press Function Key for selection..."};

}  // namespace helpview
