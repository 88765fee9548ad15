// The key filter of the number edits that take an unsigned decimal number:
// the digits, the point and Backspace are typed, every other key (a sign,
// a comma, a colon, letters) is dropped. Bound as the OnKeyPress event of
// an edit or of an editable combo box.
//
// GUI thread only (it runs as a key event of a control); it keeps nothing.
#pragma once

#include "platform/gui/controls/controls.h"

namespace platform {

void DecimalKeyPress(TComponent& Sender, char32_t& Key);

}  // namespace platform
