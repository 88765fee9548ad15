// The menu and users pages, which edit the profile's settings file at once
// rather than the settings record: the lists of visibility and activity
// menus (a name and a menu file each, sections "Menu widoczności" and
// "Menu aktywności") and the name of the program-users file ("Różności" /
// "Użytkownicy"). The menu lists are written only when they were changed,
// each in one replacement of the file; the users key on every OK unless
// the users file is named machine-wide (TvUsr.ini).
//
// GUI thread only. The configuration window owns the page set; the kit's
// owner owns its controls and its open dialog.
#pragma once

#include <string>
#include <vector>

#include "controls/edits/kbedit.h"
#include "shell/config/config.h"
#include "shell/config/configkit.h"

class TConfigDialogI;

// A named file list: every key of the section holds a menu name, a comma
// and a file name. Reading takes the keys in file order, skips empty values
// and drops what follows a second comma; names and files are appended.
void ReadNamedFileList(const std::string& IniFile, const std::string& Section, std::vector<std::string>& Names,
                       std::vector<std::string>& Files);
// Replaces the section by the keys 1 to N holding name(i), a comma and
// file(i), in one write of the file. False with Error (Polish) when the
// file could not be written: it then keeps the old section whole.
bool WriteNamedFileList(const std::string& IniFile, const std::string& Section,
                        const std::vector<std::string>& Names, const std::vector<std::string>& Files,
                        std::string& Error);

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

  // The settings file the pages edit; empty: the chosen profile's.
  std::string IniFile;

  // The page panels, on the kit's page area.
  platform::TPanel* VMenu = nullptr;
  platform::TPanel* AMenu = nullptr;
  platform::TPanel* Users = nullptr;

  // One menu page's controls and working copies.
  struct TMenuPage {
    const char* Section = "";
    const char* NewName = "";
    const char* RenameCaption = "";
    platform::TComboBox* List = nullptr;
    platform::TButton* AddBtn = nullptr;
    platform::TButton* RemoveBtn = nullptr;
    platform::TButton* ChangeBtn = nullptr;
    platform::TEdit* File = nullptr;
    TOpenEditButton* ChangeFileBtn = nullptr;
    platform::TButton* EditFileBtn = nullptr;
    platform::TButton* EditMenuBtn = nullptr;
    // The menu files, parallel to the list's names.
    std::vector<std::string> Files;
    // The menu whose file the edit shows; -1 for none.
    int Index = -1;
  };
  TMenuPage V;
  TMenuPage A;

  platform::TEdit* UsersFile = nullptr;
  TOpenEditButton* UsersChangeFileBtn = nullptr;
  platform::TOpenDialog* OpenDialog = nullptr;

  // What the menu pages' controls do.
  void MenuListChange(TMenuPage& P);
  void MenuAddBtnClick(TMenuPage& P);
  void MenuRemoveBtnClick(TMenuPage& P);
  void MenuChangeBtnClick(TMenuPage& P);
  void MenuEditFileBtnClick(TMenuPage& P);
  // "Edytuj menu": the menu editor, modally, on the chosen menu of the
  // visibility page (Sender's tag 0) or the activity page (tag 1); OK there
  // marks the menus changed. A menu file that cannot be read is said in a
  // message box and opens no editor.
  void MenuEditMenuBtnClick(platform::TComponent& Sender);

 private:
  void BuildMenuPage(platform::TPanel& Page, TMenuPage& P, const std::string& Prefix, int Tag);
  void LoadMenu(TMenuPage& P);
  void SaveMenu(TMenuPage& P);
  std::string IniPath();
  // "Błąd podczas zapisu konfiguracji", with the stop icon.
  static void ShowWriteError(const std::string& Reason);

  TConfigPageKit& kit_;
  [[maybe_unused]] TConfigDialogI& dialog_;
  bool menusChanged_ = false;
  // The users file is named machine-wide: the key is left alone.
  bool usersFixed_ = false;
};
