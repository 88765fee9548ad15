// The window "Parametry formatki": the user fields of a sheet-frame template
// as a two-column table of names ("Parametry:") and values ("Wartości:").
// The template fills the grid (TFormatka::FillParamsGrid) and reads it back
// (TFormatka::ReadParamsGrid); only the value column can be edited. OK
// closes with mrOk without any check, "Anuluj" and Escape with mrCancel,
// "Wstecz" with kWsteczResult.
//
// It is opened by the print dialog; until that dialog exists the window is
// made and shown only by the tests.
//
// GUI thread only. Whoever makes the window owns it; it owns its controls.
// The rows' objects belong to the template that filled the grid.
#pragma once

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TStringGrid;
}  // namespace platform

class TFormatkaParams : public platform::TForm {
public:
  static constexpr int kHelpContext = 67;
  // The modal result of "Wstecz": back to the print dialog.
  static constexpr int kWsteczResult = 21;

  TFormatkaParams();
  ~TFormatkaParams() override;

  platform::TStringGrid* StringGrid1 = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;  // OK
  platform::TBitBtn* BitBtn2 = nullptr;  // "Anuluj"
  platform::TBitBtn* BitBtn4 = nullptr;  // "Wstecz"
  platform::TBitBtn* BitBtn3 = nullptr;  // "&Pomoc"

private:
  // The heading row and the value column widened to the rest of the grid.
  void FormCreate();
};
