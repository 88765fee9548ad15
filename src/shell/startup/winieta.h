// The splash window of the start-up: a borderless window in the middle of
// the screen whose only control is the program's picture, its client area
// sized to the picture. It is shown and painted at once, so it is seen
// while the start-up goes on without a message loop.
//
// GUI thread only. ShowSplash hands the window to the program block, which
// frees it once the main form has been made.
#pragma once

#include <memory>

#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"

class TWinieta : public platform::TForm {
 public:
  TWinieta();

  platform::TImage* Image1 = nullptr;

  // Makes the splash window, shows it and paints its picture at once.
  static std::unique_ptr<TWinieta> ShowSplash();
};

// Makes the program's icon (built into the program) the icon of every
// window; false when its bytes are no picture.
bool InstallProgramIcon();
