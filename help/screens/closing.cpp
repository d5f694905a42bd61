// The texts of the two ends: the closing screen's thanks and the reminder
// that exit_to_dos leaves below a keyword list page.
#include "screen_texts.h"

namespace helpview {

const PlacedText closing_thank_you{
    .column = 23, .row = 4, .text = "T H A N K   Y O U   F O R   U S I N G"};

const PlacedText exit_to_dos_message{
    .column = 5,
    .row = 22,
    .text = "Enter GSQ then up to five keywords at the DOS prompt: "};

}  // namespace helpview
