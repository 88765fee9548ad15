// Where the focus is on a form, and where Tab takes it: for tests that check
// a window's tab order as a keyboard user meets it.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/controls/controls.h"
#include "platform/gui/forms/forms.h"

// The name of the control that has the focus on form ("" for none).
inline std::string Focused(const platform::TForm& form) {
  platform::TWinControl* active = form.ActiveControl();
  return active != nullptr ? active->Name() : std::string();
}

// Presses Tab count times from the focused control; the names of the
// controls the focus visits.
inline std::vector<std::string> TabThrough(platform::TForm& form, int count) {
  std::vector<std::string> visited;
  for (int i = 0; i < count; ++i) {
    form.ActiveControl()->SendKey(platform::VK_TAB);
    visited.push_back(Focused(form));
  }
  return visited;
}
