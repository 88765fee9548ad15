// The "Generacja numerów działki po podziale" window: the list of numbers
// the new parcels replacing a parcel will get. The window proposes the
// beginning of each number from the replaced parcel's number (the
// generation type), and on OK checks every row in order against the base's
// parcel number format, the allowed land-use codes, the numbers already in
// the base or carried by a live new parcel of the edit set, and the rows
// above it; the first failure is reported, its row made current, and the
// window stays open. The numbers that passed fill the caller's list.
//
// The last generation type accepted with OK is one value for the whole run
// of the program ("nic" at start, never saved); a cancelled window leaves it.
//
// GUI thread only. Whoever makes the window owns it; it owns its controls.
// The group and the caller's list of numbers are not owned and must outlive
// the window.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TLabel;
class TRadioGroup;
class TSpeedButton;
}  // namespace platform

class TDataGrid;
class TLotsDB;

inline constexpr char kGenerLotNameCaption[] = "Generacja numerów działki po podziale";

class TGenerLotNameWnd : public platform::TForm {
 public:
  // Number: the replaced parcel's number (cut to 25 code-page characters);
  // Numbers: the list OK fills.
  TGenerLotNameWnd(TLotsDB& LotsDB, const std::string& Number, std::vector<std::string>& Numbers);

  // The generation type last accepted with OK (0 "nic", 1 "obręb",
  // 2 "obręb z licznikiem działki"); tests may set it.
  static int LastGenerType();
  static void SetLastGenerType(int Type);
  // The beginning a type gives to the numbers of parcels replacing Number.
  static std::string PrefixOf(int Type, const std::string& Number);

  // Runs the checks of OK over the rows; false after reporting the first
  // failure (the window then stays open).
  bool CheckNumbers();

  platform::TLabel* Label1 = nullptr;
  platform::TLabel* Lab = nullptr;
  platform::TRadioGroup* GenerType = nullptr;
  TDataGrid* Grid = nullptr;
  platform::TSpeedButton* Add = nullptr;     // Ctrl+Ins
  platform::TSpeedButton* Delete = nullptr;  // Ctrl+Del
  platform::TBitBtn* BitBtn1 = nullptr;      // OK (Enter)
  platform::TBitBtn* BitBtn2 = nullptr;      // "Anuluj" (Escape)

  // A key has been pressed in the grid: a change of the type no longer
  // rewrites the rows.
  bool Typed = false;
  std::string DividedLotName;

 private:
  void GenerTypeClick();
  void GridAfterInsert(int Row);
  void AddClick();
  void DeleteClick();
  // True when Number is in the base or carried by a live parcel of the
  // edit set, unless the editor deletes the loaded parcel of that number.
  bool LotExists(const std::string& Number);
  void Refuse(int Row, const std::string& Message);

  std::vector<std::string>& Numbers;
  TLotsDB& LotsDB;
};
