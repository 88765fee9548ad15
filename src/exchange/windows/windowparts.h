// Small pieces the exchange windows share: a label tied to the control its
// letter focuses, and a file dialog that opens in the folder remembered for
// it.
//
// GUI thread only. What they make belongs to the form given.
#pragma once

#include "exchange/windows/remembered.h"

namespace platform {
class TComponent;
class TEdit;
class TLabel;
class TOpenDialog;
class TWinControl;
}  // namespace platform

namespace exchangewindows {

inline constexpr char kAllFiles[] = "Wszystkie pliki (*.*)|*.*";

// A label on Parent, owned by Owner (its form), whose "&" letter focuses
// Focus.
platform::TLabel* LabelFor(platform::TComponent& Owner, platform::TWinControl& Parent, const char* Name, const char* Caption, int Left, int Top,
                           int Width, platform::TWinControl* Focus);

// Dialog opened in the folder remembered for Folder, preset with the name in
// Edit; the chosen name goes into Edit and its folder is remembered.
void ChooseFile(platform::TOpenDialog& Dialog, const char* Title, platform::TEdit& Edit, TExchangeFolder Folder,
                const char* Filter = kAllFiles);

}  // namespace exchangewindows
