// The texts of the introduction, intro_2: greeting, what the database holds,
// the other databases, the contribution and where to send it.
#include "screen_texts.h"

namespace helpview {
namespace {

// Each line fills columns 7 to 74.
// clang-format off
constexpr PlacedText intro_lines[] = {
    {7,  5, "     Welcome to GRIDSTAT, the games database of American football.  "},
    {7,  6, "It holds the records of professional and college football from 1933 "},
    {7,  7, "through 1987: champions, bowl games, conference leaders and record  "},
    {7,  8, "holders of every kind, each one found by the key words you type.    "},
    {7,  9, "     GRIDSTAT is one of a family of sports databases. Databases of  "},
    {7, 10, "baseball, basketball and hockey records are on their way as well.   "},
    {7, 11, "     GRIDSTAT is shareware. If you enjoy it, please send a voluntary"},
    {7, 12, "contribution of $25. In return we will mail you an update disk that "},
    {7, 13, "carries the information of the next season as soon as it is over.   "},
    {7, 14, "Your support keeps the record books growing.                        "},
    {7, 15, "     Thank you, and enjoy the game!                                 "},
    {7, 16, "                                                                    "},
    {7, 17, "     Make checks payable to:    Sideline Data Works                 "},
    {7, 18, "                                Post Office Box 1933                "},
    {7, 19, "                                Fairfield Hollow, OH 45099          "},
};
// clang-format on

}  // namespace

const FixedScreenText intro_text{
    .label = "intro_2",
    .title = "            G R I D S T A T             ",
    .body = intro_lines,
    .prompt = {.column = 5, .row = 24, .text = "Press any key to continue..."},
};

}  // namespace helpview
