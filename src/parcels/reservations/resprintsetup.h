// "Ustawienia drukowania" of the reservation printout: the title, page
// numbering with its text, the left margin in millimetres, the number of
// columns and the font, over the main form's reservation print settings.
// "Drukarka" chooses the program's printer, "Font" the font.
//
// "Ok" takes the edited values only when the margin and the column count
// are both whole numbers; otherwise "Niepoprawna postać liczby" is shown,
// the window stays open and the record is left as it was. "Anuluj" changes
// nothing.
//
// GUI thread only. The window owns its controls and its font dialog; the
// record it edits is its caller's.
#pragma once

#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "shell/config/config.h"

namespace platform {
class TButton;
class TCheckBox;
class TEdit;
class TLabel;
}  // namespace platform

class TResPrintSetup : public platform::TForm {
 public:
  explicit TResPrintSetup(TResPrnConfig& Settings);

  // "Drukarka": the program's printer setup.
  void Button1Click();
  // "Font": the font dialog; confirmed, the label shows the new font.
  void Button2Click();

  platform::TEdit* Title = nullptr;
  platform::TCheckBox* PageNumbered = nullptr;
  platform::TEdit* PageNumberText = nullptr;
  platform::TEdit* Marg = nullptr;
  platform::TEdit* ColumnCount = nullptr;
  platform::TLabel* Font = nullptr;
  platform::TButton* Button1 = nullptr;
  platform::TButton* Button2 = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TFontDialog* FontDialog = nullptr;

 protected:
  // FormClose: after "Ok" the values are checked and taken.
  void DoClose(platform::TCloseAction& Action) override;

 private:
  void ShowFont();

  TResPrnConfig& settings_;
};
