// The texts of the syntax screen, main_1_1: how GSQ is called, and the
// authors' box beside the notes on key words.
#include "screen_texts.h"

namespace helpview {
namespace {

// Rows 15 to 19 each hold a note from column 9 and a row of the authors'
// box at columns 51 to 74 (┌ ─ ┐ │ └ ┘ written as CP437 bytes).
// clang-format off
constexpr PlacedText syntax_lines[] = {
    {7,  5, "At the DOS prompt, syntax is : GSQ keyword [keyword] [keyword]..."},
    {7,  7, "Entering GSQ without a key word will display help."},
    {7, 12, "GRIDSTAT uses KWSCAN by Jory Penwick to find the records in"},
    {7, 13, "the GRIDSTAT data file containing the key words that you specify."},
    {7, 15, "  You may enter up to 5 key words.          "
            "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF"},
    {7, 16, "  Case is not important.                    "
            "\xB3     The Authors      \xB3"},
    {7, 17, "  Partial words are acceptable.             "
            "\xB3 Marla - 216-555-0142 \xB3"},
    {7, 18, "  Embedded words will be found.             "
            "\xB3 Tobin - 216-555-0168 \xB3"},
    {7, 19, "                                            "
            "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9"},
};
// clang-format on

}  // namespace

const FixedScreenText syntax_text{
    .label = "main_1_1   ",
    .title = "      G R I D S T A T   GSQ Syntax      ",
    .body = syntax_lines,
    .prompt = {.column = 5,
               .row = 23,
               .text = "Press <Esc> to return to Main Menu"},
};

}  // namespace helpview
