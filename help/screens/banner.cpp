// The texts of the welcome banner, which the closing screen also shows.
#include "screen_texts.h"

namespace helpview {
namespace {

// Columns 4 to 77 of rows 9 to 15: eight letters, each run of blocks
// followed by its shadow.
// clang-format off
constexpr std::string_view lettering[] = {
    "   ######: ######:  #####: ######:   ######: #######:  #####:  #######:   ",
    "  #:       #:    #:   #:   #:    #: #:          #:    #:    #:    #:      ",
    "  #:       #:    #:   #:   #:    #: #:          #:    #:    #:    #:      ",
    "  #:  ###: ######:    #:   #:    #:  ######:    #:    #######:    #:      ",
    "  #:    #: #:  #:     #:   #:    #:       #:    #:    #:    #:    #:      ",
    "  #:    #: #:   #:    #:   #:    #:       #:    #:    #:    #:    #:      ",
    "   ######: #:    #: #####: ######:  ######:     #:    #:    #:    #:      ",
};
// clang-format on

}  // namespace

const BannerText banner_text{
    .welcome = {.column = 31, .row = 4, .text = "W E L C O M E   T O"},
    .lettering = lettering,
    .subtitle = {.column = 14,
                 .row = 20,
                 .text = "T H E   G R I D S T A T   G A M E S   "
                         "D A T A B A S E"},
    .prompt = {.column = 1, .row = 24, .text = "Press any key to continue..."},
};

}  // namespace helpview
