/*
 * Routes a base message to the caller's hook, or without one to the platform's message box.
 */
#include "cadbase/basemessages.h"

#include "platform/gui/dialogs.h"

int ShowBaseMessage(const TBaseMessageBox& Hook, const std::string& Text, const std::string& Caption,
                    unsigned Flags) {
  if (Hook) return Hook(Text, Caption, Flags);
  return platform::MessageBox(Text, Caption, Flags);
}
