// The window "Odnalezione rastry" (TSelRasterWnd): the choice of one among
// the rasters found at a point: "Wybierz raster:" above the list, OK and
// "Anuluj". The caller fills List, preselects an item and reads the
// selected index after OK; a double click on the list closes the window
// with OK when an item is selected.
//
// GUI thread only. Whoever makes the window owns it (MakeForm); it owns its
// controls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/forms/forms.h"

namespace platform {
class TButton;
class TLabel;
class TListBox;
}  // namespace platform

inline constexpr char kSelRasterCaption[] = "Odnalezione rastry";

class TSelRasterWnd : public platform::TForm {
public:
  TSelRasterWnd();

  platform::TLabel* ListLabel = nullptr;  // "Wybierz raster:"
  platform::TListBox* List = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
};

// Shows the window with Names in the list and the item Index selected (none
// when out of range); true when it was closed with OK with an item
// selected, Index then that item.
bool RunSelRasterWnd(const std::vector<std::string>& Names, std::int32_t& Index);
