// The window that adds or deletes boundary connections of the parcel editor
// by the numbers of their two end points ("Dodawanie połączeń" /
// "Usuwanie połączeń"). After a successful action the second number moves
// to the first edit, so the user goes on along a boundary by typing only the
// next point.
//
// GUI thread only. Whoever makes the window owns it; it owns its controls.
// The editor, the group and the edit set are the caller's and must outlive
// the window (none is owned).
#pragma once

#include <cstdint>

#include "platform/gui/forms/forms.h"

class TBit;
class TETObject;
class TLotsDB;

namespace platform {
class TBitBtn;
class TEdit;
class TLabel;
}  // namespace platform

inline constexpr char kByNumbersAddCaption[] = "Dodawanie połączeń";
inline constexpr char kByNumbersDelCaption[] = "Usuwanie połączeń";

class TByNumbersWnd : public platform::TForm {
 public:
  // AddMode false shows "Usuń" in place of "Dodaj" (as the default button)
  // and the deleting caption.
  TByNumbersWnd(TETObject& Editor, TLotsDB& Group, const TBit& EditPoints, bool AddMode);

  // Checks both edits against the base's point number format (a bad or
  // empty one: a message, the focus on it, False) and looks the two numbers
  // up among the loaded points of the edit set, exactly as typed. True when
  // both edits were well formed; First/Second are the points' indices in the
  // group's point list, -1 when not found (Second stays -1 when it is the
  // same point as First).
  bool GetPointsOffset(std::int32_t& First, std::int32_t& Second);
  // "Dodaj": adds the connection between the two points.
  void AddBtnClick();
  // "Usuń": deletes the connection between the two points.
  void DelBtnClick();

  platform::TLabel* Label1 = nullptr;
  platform::TEdit* FirstPoint = nullptr;
  platform::TLabel* Label2 = nullptr;
  platform::TEdit* SecondPoint = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;  // "Zamknij" (OK, Escape)
  platform::TBitBtn* AddBtn = nullptr;   // "Dodaj" (default when adding)
  platform::TBitBtn* DelBtn = nullptr;   // "Usuń" (default when deleting)

 private:
  // After a success: the second number becomes the first, the second edit
  // selected for the next point.
  void ChainEdits();

  TETObject& editor_;
  TLotsDB& group_;
  const TBit& editPoints_;
};
