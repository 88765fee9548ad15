// The find and replace dialogs of a text editor: small windows that stay
// open beside the text (not modal) and tell their owner what the user asked
// for. Both search downwards only; they offer the case and whole-word
// options. "Anuluj" and Esc hide the dialog. Owned by a form, a dialog is
// that form's window: usable while the form is shown modally.
//
// GUI thread only. Whoever makes a dialog owns it (normally the editor's
// form, as a component); the dialog owns its controls.
#pragma once

#include <functional>
#include <string>

#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"

namespace platform {

class TFindDialog : public TForm {
 public:
  TFindDialog();

  std::string FindText() const { return FindEdit->Text(); }
  void SetFindText(const std::string& text) { FindEdit->SetText(text); }
  bool MatchCase() const { return MatchCaseBox->Checked(); }
  bool WholeWord() const { return WholeWordBox->Checked(); }
  // Shows the dialog with its top left corner at the screen point (x, y),
  // the find text focused.
  void Execute(int x, int y);
  void CloseDialog() { Hide(); }

  // "Znajdź następny" (or Enter).
  TNotifyEvent OnFind;

  TLabel* FindLabel = nullptr;
  TEdit* FindEdit = nullptr;
  TCheckBox* MatchCaseBox = nullptr;
  TCheckBox* WholeWordBox = nullptr;
  TButton* FindNextBtn = nullptr;
  TButton* CancelBtn = nullptr;

 protected:
  // Lays the controls out; the replace dialog's rows stand between the find
  // text and the options.
  void LayOut(int optionsTop);
};

class TReplaceDialog : public TFindDialog {
 public:
  TReplaceDialog();

  std::string ReplaceText() const { return ReplaceEdit->Text(); }
  void SetReplaceText(const std::string& text) { ReplaceEdit->SetText(text); }
  // Whether the last OnReplace came from "Zamień wszystko".
  bool ReplaceAll() const { return replaceAll_; }

  // "Zamień" or "Zamień wszystko" (see ReplaceAll).
  TNotifyEvent OnReplace;

  TLabel* ReplaceLabel = nullptr;
  TEdit* ReplaceEdit = nullptr;
  TButton* ReplaceBtn = nullptr;
  TButton* ReplaceAllBtn = nullptr;

 private:
  bool replaceAll_ = false;
};

}  // namespace platform
