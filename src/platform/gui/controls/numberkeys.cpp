/*
 * Drops a key by zeroing it, without regard to text already typed.
 */
#include "platform/gui/controls/numberkeys.h"

namespace platform {

void DecimalKeyPress(TComponent&, char32_t& Key) {
  if (Key != VK_BACK && Key != U'.' && (Key < U'0' || Key > U'9')) Key = 0;
}

}  // namespace platform
