// The parcel windows of the main parcel base: "Szukaj działki"
// (TLotNameWnd) asks for a parcel number to search for; "Edycja działki"
// (TEditLot) asks for a parcel's new number.
//
// TLotNameWnd checks the number's format on every closing, a cancelled one
// too: a text that makes no parcel key keeps it open (an empty text passes).
// TEditLot checks the format and the land code of a contour number before
// it lets itself be closed with OK, and only then puts the number into the
// caller's buffer: a refused or cancelled window leaves the buffer as it
// was. Neither writes to the base.
//
// GUI thread only. Whoever makes a window owns it; it owns its controls.
// The buffer and the parcels service (and its base) are the caller's and
// outlive the window.
#pragma once

#include <functional>
#include <string>

#include "cadbase/files/numbers.h"
#include "platform/gui/forms/forms.h"

class TLotsService;
namespace platform {
class TButton;
class TCheckBox;
class TEdit;
class TLabel;
}  // namespace platform

// "Szukaj działki": the caller reads Lot's text after OK.
class TLotNameWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Szukaj działki";
  static constexpr char kBadFormat[] = "Zły format numeru działki";

  // Format: the parcel number format of the main base.
  explicit TLotNameWnd(const TNumberFormat& Format);

  platform::TLabel* LotLabel = nullptr;
  platform::TEdit* Lot = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;

 private:
  TNumberFormat format_;
};

// The land-code check of a contour number by the parcels group of the main
// base (TLotsDB::CheckLandCode): false refuses the number; true may have
// rewritten the code as the group's list writes it.
using TLandCodeCheck = std::function<bool(std::string& Number)>;

class TEditLot : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Edycja działki";
  static constexpr char kBadFormat[] = "Nieprawidłowy format numeru działki";
  static constexpr char kBadDenominator[] = "Niedozwolony mianownik dla numeru konturu";

  // NumberBuffer: the parcel number shown and, after OK, the new one (at
  // most 25 characters). CheckLandCode may be empty (no check).
  // OperatActive: a survey document is active (else Operat is disabled).
  TEditLot(std::string& NumberBuffer, TLotsService& Service, TLandCodeCheck CheckLandCode, bool OperatActive);

  platform::TLabel* NumberLabel = nullptr;
  platform::TEdit* Number = nullptr;
  platform::TCheckBox* Operat = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;

 private:
  bool Check();

  std::string& buffer_;
  TLotsService& service_;
  TLandCodeCheck checkLandCode_;
};
