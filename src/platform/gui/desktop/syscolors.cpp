/*
 * Translates a system colour number into a palette role and packs that role's active colour into
 * one integer.
 */
#include "platform/gui/desktop/syscolors.h"

#include <QApplication>
#include <QPalette>

#include "platform/gui/app/application.h"

namespace platform {

std::uint32_t SystemColor(int Index) {
  QPalette::ColorRole role;
  switch (Index) {
    case kSysColorWindow: role = QPalette::Base; break;
    case kSysColorWindowText: role = QPalette::Text; break;
    case kSysColorButtonFace: role = QPalette::Button; break;
    default: return 0;
  }
  EnsureApplication();
  const QColor c = QApplication::palette().color(QPalette::Active, role);
  // Red goes in the lowest byte: red 0x12, green 0x34 and blue 0x56 pack to 0x563412.
  return static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
         static_cast<std::uint32_t>(c.blue()) << 16;
}

}  // namespace platform
