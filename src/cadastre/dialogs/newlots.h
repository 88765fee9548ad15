// "Tworzenie nowej bazy": the kind of a new main base (parcels or
// classification contours) and the number formats of its parcels and points.
//
// Each format is four field widths, the defaults unless the user unticks
// "Domyślny format numerów" ("... punktów"), which warns first. The widths of
// a group keep their sum, so that the keys keep their length (25 characters
// for parcels, 19 for points): when the user changes one width, the other
// three, the last first, take up the difference, each within its limits or
// else at 1, in at most three steps. The changed width itself stays.
//
// GUI thread only. Whoever makes the dialog owns it; it owns its controls.
#pragma once

#include <array>

#include "cadbase/files/numbers.h"
#include "platform/gui/forms/forms.h"

class TIntegerEdit;
namespace platform {
class TButton;
class TCheckBox;
class TRadioGroup;
}  // namespace platform

class TNewLotsWnd : public platform::TForm {
public:
  static constexpr char kCaption[] = "Tworzenie nowej bazy";
  static constexpr char kWarningCaption[] = "Ostrzeżenie";
  static constexpr char kWarning[] =
      "Zmiana formatu numerów działek, konturów i punktów powinna być dokonywana tylko w wyjątkowych sytuacjach. "
      "Powoduje ona niezgodność formatu danych ze starszymi wersjami TOLVIKY.\r\n"
      "Poszczególne liczby oznaczają maksymalną ilość znaków w odpowiednich składowych numeru.";
  // The items of BaseType.
  static constexpr int kLotsBase = 0;
  static constexpr int kContoursBase = 1;
  // The limits of the widths.
  static constexpr int kMinWidth = 1;
  static constexpr int kMaxLotWidth = 19;
  static constexpr int kMaxPointWidth = 13;

  TNewLotsWnd();

  platform::TRadioGroup* BaseType = nullptr;
  platform::TCheckBox* DefLFormat = nullptr;
  TIntegerEdit* F11 = nullptr;
  TIntegerEdit* F12 = nullptr;
  TIntegerEdit* F13 = nullptr;
  TIntegerEdit* F14 = nullptr;
  platform::TCheckBox* DefPFormat = nullptr;
  TIntegerEdit* F21 = nullptr;
  TIntegerEdit* F22 = nullptr;
  TIntegerEdit* F23 = nullptr;
  TIntegerEdit* F24 = nullptr;
  platform::TButton* OkButton = nullptr;
  platform::TButton* CancelButton = nullptr;

  // What the caller takes after OK: the kind (kLotsBase, kContoursBase) and
  // each format, the default one while its box is ticked.
  int BaseKind() const;
  TNumberFormat LotFormat() const;
  TNumberFormat PointFormat() const;

private:
  // One format: its box, its four widths, its defaults and their sum.
  struct TWidths {
    platform::TCheckBox* Default = nullptr;
    std::array<TIntegerEdit*, 4> Edits{};
    TNumberFormat Defaults{};
    int Sum = 0;
  };

  void BuildWidths(TWidths& Group, const char* Prefix, const char* Caption, int Top, int MaxWidth);
  // Ticked: the defaults again; unticked: the warning. Then the widths are
  // enabled exactly when the box is unticked.
  void DefaultClick(TWidths& Group);
  // Width Changed of Group changed by the user.
  void WidthChange(TWidths& Group, int Changed);
  TNumberFormat FormatOf(const TWidths& Group) const;

  TWidths lots_;
  TWidths points_;
  // Set while the dialog changes widths itself.
  bool adjusting_ = false;
};
