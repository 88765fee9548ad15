// The plain-text file editor window and the "Zmień"/"Edytuj" button pair
// that settings pages put beside an edit holding a file or folder name.
//
// TkbeditForm edits one file: save, cancel, cut, copy, paste, print, find,
// replace, help and a font-size spinner over a plain-text area. A name with
// the account mark is read and written under the bound account.
// TOpenEditButton is a panel with "Zmień" (choose another file or folder)
// and "Edytuj" (the file in the editor), tied to an edit and an open dialog.
//
// GUI thread only. EditFile's caller owns the window it gets; a button
// panel owns its two buttons, not the edit or dialog it refers to (it
// forgets them when they are freed).
#pragma once

#include <memory>
#include <string>

#include "platform/gui/controls_std.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"

class TkbeditForm : public platform::TForm {
 public:
  TkbeditForm();
  // A new editor window on FileName, its text loaded; the caller shows it
  // modally and frees it. The modal result is OK exactly when the file was
  // saved.
  static std::unique_ptr<TkbeditForm> EditFile(const std::string& FileName, bool Monospaced, int HelpContext);
};

class TOpenEditButton : public platform::TPanel {
 public:
  TOpenEditButton();

  platform::TCustomEdit* EditLine() const { return editLine_; }
  void SetEditLine(platform::TCustomEdit* Edit) { editLine_ = Edit; }
  platform::TOpenDialog* OpenDialog() const { return openDialog_; }
  void SetOpenDialog(platform::TOpenDialog* Dialog) { openDialog_ = Dialog; }
  bool NoEdit() const { return noEdit_; }
  void SetNoEdit(bool Value) { noEdit_ = Value; }
  bool SelectDirectory() const { return selectDirectory_; }
  void SetSelectDirectory(bool Value) { selectDirectory_ = Value; }

  // After a new name was chosen; after the file was saved in the editor.
  platform::TNotifyEvent OnChange;
  platform::TNotifyEvent AfterEdit;

 private:
  platform::TCustomEdit* editLine_ = nullptr;
  platform::TOpenDialog* openDialog_ = nullptr;
  bool noEdit_ = false;
  bool selectDirectory_ = false;
};
