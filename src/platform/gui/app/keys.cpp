/*
 * Asks Qt first for a focused widget, then for an active window.
 */
#include "platform/gui/app/keys.h"

#include <QApplication>
#include <QWidget>

namespace platform {

bool ProgramHasKeyboardTarget() {
  if (QApplication::focusWidget() != nullptr) return true;
  return QApplication::activeWindow() != nullptr;
}

}  // namespace platform
