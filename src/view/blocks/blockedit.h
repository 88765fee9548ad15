// The block-edit window "Edycja bloku" (TBlockE): the user chooses which
// drawing parameters every member of a block takes and their new values.
// Each parameter has its controls and a box in the column "Zmienić"; editing
// a parameter ticks its box, and GetChangeSet gives the ticked boxes as the
// change set of viewi.h (kBlock..., one bit a box). EnableControls leaves
// usable only the parameters some member can take.
//
// On OK the numbers are checked in order (multiplier, height, angle), each
// whether or not it is to be changed; a text that is no number (a pasted
// one: the keys let only digits and the full stop in) is told in a "Błąd"
// box and keeps the window open with the focus on the field. A multiplier
// the layer file cannot keep, and a text, denominator or symbol name longer
// than the record holds, are refused the same way when they are to be
// changed, so that no member is cut when it is saved. The window then keeps
// the multiplier, the height, the angle in radians (the typed value in the
// cursor settings' unit: 360 for degrees, else 400) and the chosen line
// style, which ApplyParams of the members read through Values().
//
// TBlock::ChangeParameters shows it through TBlockParamsDialogI;
// InstallBlockParamsDialog makes it the program's parameters dialog.
//
// GUI thread only. The window owns its controls and its values object; the
// kept line style belongs to the program's line-style library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "objects/interfaces/layerobji.h"
#include "platform/gui/forms/forms.h"
#include "view/blocks/blockops.h"

class TJustyfikacja;
class TLine;
class TSpecialLine;

namespace platform {
class TBitBtn;
class TCheckBox;
class TComboBox;
class TEdit;
class TLabel;
class TPanel;
}  // namespace platform

// The messages of the OK checks.
inline constexpr const char* kBlockEErrorCaption = "Błąd";
inline constexpr const char* kBlockEBadMultiplier = "Mnożnik nie jest liczbą rzeczywistą.";
inline constexpr const char* kBlockEBadHeight = "Wysokosc nie jest liczbą rzeczywistą.";
inline constexpr const char* kBlockEBadAngle = "Kąt nie jest liczbą rzeczywistą.";
inline constexpr const char* kBlockEMultiplierRange = "Mnożnik musi leżeć w przedziale od 0 do 65.535";

class TBlockE : public platform::TForm, public TBlockParamsDialogI {
public:
  TBlockE();
  ~TBlockE() override;

  // TBlockParamsDialogI.
  // Enables the controls of each capability bit and their change box; the
  // others are disabled. "Przypisz aktualny operat" is left as it is.
  void EnableControls(std::uint16_t Capabilities) override;
  void SetAssignOperat(bool Checked) override;
  // Shown modally; true when it ended with OK.
  bool Execute() override;
  std::uint16_t GetChangeSet() const override;
  const TBlockEValues& Values() const override;

  // What OK kept (before OK: 1, 1, 0 and the default style).
  float KeptMultiplier() const { return multiplier_; }
  float KeptHeight() const { return height_; }
  float KeptAngle() const { return angle_; }
  const TLine* KeptLineDef() const { return lineDef_; }

private:
  class TValues;

  // Fills the line styles (after "Domyślny") and the symbols.
  void FormCreate();
  void GruboscChange();
  void TypLiniChange();
  void OkClick();
  // The "Błąd" box with Text; the focus goes to Field.
  void ShowError(const std::string& Text, platform::TWinControl& Field);
  // The longest text the members' records surely keep.
  std::size_t TextLimit() const;

  platform::TLabel* gruboscL_ = nullptr;
  platform::TComboBox* grubosc_ = nullptr;
  platform::TCheckBox* gruboscC_ = nullptr;
  platform::TLabel* typLiniL_ = nullptr;
  platform::TComboBox* typLini_ = nullptr;
  platform::TCheckBox* typLiniiC_ = nullptr;
  platform::TLabel* mnoznikL_ = nullptr;
  platform::TComboBox* mnoznik_ = nullptr;
  platform::TCheckBox* mnoznikC_ = nullptr;
  platform::TPanel* lineP_ = nullptr;
  TSpecialLine* linia_ = nullptr;
  platform::TLabel* hghtL_ = nullptr;
  platform::TEdit* hght_ = nullptr;
  platform::TCheckBox* hghtC_ = nullptr;
  platform::TLabel* katL_ = nullptr;
  platform::TEdit* katW_ = nullptr;
  platform::TCheckBox* katC_ = nullptr;
  platform::TCheckBox* odn_ = nullptr;
  platform::TCheckBox* odnC_ = nullptr;
  platform::TCheckBox* underln_ = nullptr;
  platform::TCheckBox* underlnC_ = nullptr;
  platform::TLabel* justL_ = nullptr;
  TJustyfikacja* just_ = nullptr;
  platform::TCheckBox* justC_ = nullptr;
  platform::TLabel* symbolL_ = nullptr;
  platform::TComboBox* symbol_ = nullptr;
  platform::TCheckBox* symbolC_ = nullptr;
  platform::TLabel* textL_ = nullptr;
  platform::TEdit* text_ = nullptr;
  platform::TCheckBox* textC_ = nullptr;
  platform::TLabel* mianownikL_ = nullptr;
  platform::TEdit* mianownik_ = nullptr;
  platform::TCheckBox* mianownikC_ = nullptr;
  platform::TLabel* zmienicL_ = nullptr;
  platform::TLabel* operatL_ = nullptr;
  platform::TCheckBox* operatC_ = nullptr;
  platform::TBitBtn* bitBtn1_ = nullptr;
  platform::TBitBtn* bitBtn2_ = nullptr;

  float multiplier_ = 1.0f;
  float height_ = 1.0f;
  float angle_ = 0.0f;
  const TLine* lineDef_ = nullptr;
  std::unique_ptr<TValues> values_;
};

// Makes TBlockE the dialog of TBlock::ChangeParameters (program start).
void InstallBlockParamsDialog();
