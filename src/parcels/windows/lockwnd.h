// The "Blokada" window: tells the user that some of the wanted parcels or
// points are locked by other workstations of the same base, with the
// caller's message and the names of the users who hold the locks. It only
// informs; the caller goes on (or stops) by itself.
//
// GUI thread only. ShowLockWindow makes the window, shows it modally and
// frees it; whoever makes a TLockWindow owns it, and it owns its controls.
// The conflict list is the caller's and is only read while the window is
// built.
#pragma once

#include <string>

#include "platform/gui/forms/forms.h"

class TObjList;
namespace platform {
class TBitBtn;
class TComboBox;
class TLabel;
}  // namespace platform

inline constexpr char kLockWindowCaption[] = "Blokada";
inline constexpr char kLockWindowHolders[] = "Blokadę założyli następujący użytkownicy:";

class TLockWindow : public platform::TForm {
 public:
  // Message in Info; in Users one name per run of consecutive Conflicts
  // (TErrorElem) of one holder, named by the program's user manager, kept
  // sorted, the first selected (none for an empty list).
  TLockWindow(const std::string& Message, const TObjList& Conflicts);

  platform::TLabel* Info = nullptr;
  platform::TLabel* Label1 = nullptr;
  platform::TComboBox* Users = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;  // OK; Enter and Escape press it
};

// Shows the lock window: Message above the holders of Conflicts (TErrorElem
// items, in the lock manager's slot order). Holder names come from the
// program's user manager.
void ShowLockWindow(const std::string& Message, const TObjList& Conflicts);
