/*
 * Routes each help request to one replaceable handler; the file name and the handler sit in
 * function-local statics made on first use.
 */
#include "platform/gui/app/help.h"

#include <utility>

#include "platform/gui/controls/controls.h"

namespace platform {

namespace {

std::string& HelpFileName() {
  static std::string file;
  return file;
}

THelpHandler& Handler() {
  static THelpHandler handler;
  return handler;
}

}  // namespace

const std::string& HelpFile() { return HelpFileName(); }

void SetHelpFile(std::string file) { HelpFileName() = std::move(file); }

void ShowHelp(const std::string& HelpFile, int Context) {
  if (Handler()) Handler()(HelpFile, Context);
}

int HelpContextOf(const TControl& control) {
  // The walk starts at the control itself, so a control with 0 under a parent with 12 yields 12;
  // the nearest non-zero value wins.
  for (const TControl* c = &control; c != nullptr; c = c->Parent()) {
    if (c->HelpContext() != 0) return c->HelpContext();
  }
  return 0;
}

bool HelpForControl(const TControl& control) {
  const int context = HelpContextOf(control);
  if (context == 0) return false;
  ShowHelp(HelpFile(), context);
  return true;
}

void SetHelpHandler(THelpHandler handler) { Handler() = std::move(handler); }

}  // namespace platform
