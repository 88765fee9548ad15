// The "Wybór punktu" window: when several points of the edit set lie under
// the cursor, the user picks one of them. The caller adds one entry per
// candidate (the point's number, its index as the entry's object), shows
// the window modally and, on OK, takes the chosen entry's index. A double
// click on the list chooses as OK does.
//
// GUI thread only. Whoever makes the window owns it; it owns its controls.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TLabel;
class TListBox;
}  // namespace platform

inline constexpr char kSelectPointCaption[] = "Wybór punktu";

class TSelectPointWnd : public platform::TForm {
 public:
  TSelectPointWnd();

  // Adds a candidate: Number shown, Index kept as the entry's object. The
  // first entry added is selected.
  void AddPoint(const std::string& Number, std::int32_t Index);
  // The index of the selected entry; -1 when none is selected.
  std::int32_t SelectedPoint() const;

  platform::TLabel* Label1 = nullptr;
  platform::TListBox* List = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;  // OK (Enter)
  platform::TBitBtn* BitBtn2 = nullptr;  // "Anuluj" (Escape)

 private:
  // A double click on an entry closes the window with OK.
  void ListDblClick();
};
