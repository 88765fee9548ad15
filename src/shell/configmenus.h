// The menu and users pages, which edit the profile's settings file at once.
//
// GUI thread only. The configuration window owns the page set; the kit's
// owner owns its controls.
#pragma once

#include "shell/config.h"
#include "shell/configkit.h"

class TConfigDialogI;

class TConfigMenuPages {
 public:
  TConfigMenuPages(TConfigPageKit& Kit, TConfigDialogI& Dialog);

  void LoadVMenu(const TConfig& C);
  void SaveVMenu(TConfig& C);
  void LoadAMenu(const TConfig& C);
  void SaveAMenu(TConfig& C);
  void LoadUsers(const TConfig& C);
  void SaveUsers(TConfig& C);
  // Commits the entry being edited into the working copies (on closing).
  void CommitEdits();
  // A menu list or menu file was changed since the pages were loaded.
  bool MenusChanged() const { return menusChanged_; }
  void ClearMenusChanged() { menusChanged_ = false; }

  // The page panels, on the kit's page area.
  platform::TPanel* VMenu = nullptr;
  platform::TPanel* AMenu = nullptr;
  platform::TPanel* Users = nullptr;

 private:
  TConfigPageKit& kit_;
  [[maybe_unused]] TConfigDialogI& dialog_;
  bool menusChanged_ = false;
};
