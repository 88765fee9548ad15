// A user menu together with the toolbar that shows it. The main form keeps
// two lists of them (activity menus and visibility menus), one toolbar per
// menu key, named "AMenuToolbar" or "VMenuToolbar" followed by the key, in
// the bottom dock.
//
// GUI thread only. The object owns the menu; the toolbar is a component of
// the main form (so that the form's toolbar menu and saved positions see
// it), and freeing the object frees the menu first, then the toolbar with
// its buttons.
#pragma once

#include <memory>

#include "ui/usermenu.h"

class TToolbar;

class TMenuToolbar {
public:
  // MenuBar must be owned by a component (the main form).
  TMenuToolbar(TToolbar& MenuBar, std::unique_ptr<TAVMenu> UserMenu);
  ~TMenuToolbar();
  TMenuToolbar(const TMenuToolbar&) = delete;
  TMenuToolbar& operator=(const TMenuToolbar&) = delete;

  TToolbar& MenuBar() const { return *menuBar_; }
  TAVMenu& UserMenu() const { return *userMenu_; }

private:
  TToolbar* menuBar_;
  std::unique_ptr<TAVMenu> userMenu_;
};
