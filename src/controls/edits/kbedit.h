// The plain-text file editor window and the "Zmień"/"Edytuj" button pair
// that settings pages put beside an edit holding a file or folder name.
//
// TkbeditForm edits one file: save, cancel, cut, copy, paste, print, find,
// replace, help and a font-size spinner over a plain-text area. A name with
// the account mark is read and written under the bound account. A file
// that is missing opens empty and is created by saving; one that exists but
// cannot be read is said so, and saving over it asks first; a failed save
// is said so and keeps the window open. Saving replaces the file whole (a
// new file renamed over it), so a failure never leaves it half written.
// Every editor opens with the bounds the last one closed with (one run).
// TOpenEditButton is a panel with "Zmień" (choose another file or folder)
// and "Edytuj" (the file in the editor), tied to an edit and an open dialog.
//
// GUI thread only. EditFile's caller owns the window it gets; the window
// owns its find and replace dialogs. A button panel owns its two buttons,
// not the edit or dialog it refers to (it forgets them when they are freed).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/text/finddialog.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/text/textedit.h"

class TkbeditForm : public platform::TForm {
 public:
  TkbeditForm();
  // A new editor window on FileName, its text loaded; the caller shows it
  // modally and frees it. The modal result is OK exactly when the file was
  // saved.
  static std::unique_ptr<TkbeditForm> EditFile(const std::string& FileName, bool Monospaced, int HelpContext);

  // The bounds every editor window opens with.
  struct TBounds {
    int Left = 250;
    int Top = 125;
    int Width = 560;
    int Height = 320;
    bool operator==(const TBounds&) const = default;
  };
  static TBounds SharedBounds();
  static void SetSharedBounds(const TBounds& Bounds);

  const std::string& FileName() const { return fileName_; }
  // False when the file exists but could not be read.
  bool Loaded() const { return loaded_; }

  // What the tool buttons do. Save answers whether the file was written.
  bool Save();
  void Cancel();
  void Print();
  void ShowFind();
  void ShowReplace();
  void ShowHelpTopic();
  // Find Next of a dialog: the next match selected; false when none.
  bool FindNext(const platform::TFindDialog& Dialog);
  // Replace or Replace All of the replace dialog.
  void Replace(const platform::TReplaceDialog& Dialog);

  platform::TPanel* ToolPanel = nullptr;
  platform::TSpeedButton* SaveBtn = nullptr;
  platform::TSpeedButton* CancelBtn = nullptr;
  platform::TSpeedButton* CutBtn = nullptr;
  platform::TSpeedButton* CopyBtn = nullptr;
  platform::TSpeedButton* PasteBtn = nullptr;
  platform::TSpeedButton* PrintBtn = nullptr;
  platform::TSpeedButton* FindBtn = nullptr;
  platform::TSpeedButton* ReplaceBtn = nullptr;
  platform::TSpeedButton* HelpBtn = nullptr;
  platform::TSpinEdit* FontSize = nullptr;
  platform::TPlainTextEdit* Edit1 = nullptr;
  platform::TFindDialog* FindDialog1 = nullptr;
  platform::TReplaceDialog* ReplaceDialog1 = nullptr;

 protected:
  void KeyDown(std::uint16_t& Key, platform::TShiftState Shift) override;

 private:
  void Load();
  void ArrangeTools();
  // Selects the next match of Dialog's text; false when there is none.
  bool SearchNext(const platform::TFindDialog& Dialog);

  std::string fileName_;
  bool loaded_ = true;
  bool saved_ = false;
};

class TOpenEditButton : public platform::TPanel {
 public:
  TOpenEditButton();
  ~TOpenEditButton() override;

  platform::TCustomEdit* EditLine() const { return editLine_; }
  void SetEditLine(platform::TCustomEdit* Edit);
  platform::TOpenDialog* OpenDialog() const { return openDialog_; }
  void SetOpenDialog(platform::TOpenDialog* Dialog);
  bool NoEdit() const { return noEdit_; }
  void SetNoEdit(bool Value);
  bool SelectDirectory() const { return selectDirectory_; }
  void SetSelectDirectory(bool Value) { selectDirectory_ = Value; }

  // After a new name was chosen; after the file was saved in the editor.
  platform::TNotifyEvent OnChange;
  platform::TNotifyEvent AfterEdit;

  // What the two buttons do.
  void ChangeClick();
  void EditClick();

  platform::TButton* ChangeBtn = nullptr;
  platform::TButton* EditBtn = nullptr;

  void SetBounds(int Left, int Top, int Width, int Height) override;
  void SetEnabled(bool Enabled) override;

 protected:
  void Notification(platform::TComponent& Freed) override;

 private:
  void ArrangeButtons();

  platform::TCustomEdit* editLine_ = nullptr;
  platform::TOpenDialog* openDialog_ = nullptr;
  bool noEdit_ = false;
  bool selectDirectory_ = false;
};
