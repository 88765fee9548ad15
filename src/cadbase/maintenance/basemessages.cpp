/*
 * Routes each maintenance message to the caller's hook when one is set, otherwise to the
 * platform's message box.
 */
#include "cadbase/maintenance/basemessages.h"

#include "platform/gui/forms/dialogs.h"

int ShowBaseMessage(const TBaseMessageBox& Hook, const std::string& Text, const std::string& Caption,
                    unsigned Flags) {
  if (Hook) return Hook(Text, Caption, Flags);
  return platform::MessageBox(Text, Caption, Flags);
}
