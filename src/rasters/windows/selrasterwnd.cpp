/*
 * Builds a modal dialog around a list and runs it: the names go into the list, an index in range
 * is preselected, and the caller's index is written back only when the dialog ends with OK and an
 * item selected.
 */
#include "rasters/windows/selrasterwnd.h"

#include "controls/dialogbuttons.h"
#include "platform/gui/controls/controls_std.h"

using namespace platform;

TSelRasterWnd::TSelRasterWnd() {
  SetCaption(kSelRasterCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(300);
  SetClientHeight(240);

  ListLabel = Create<TLabel>(this, "ListLabel");
  ListLabel->SetBounds(8, 8, 284, 16);
  ListLabel->SetCaption("&Wybierz raster:");
  List = Create<TListBox>(this, "List");
  List->SetBounds(8, 26, 284, 172);
  ListLabel->SetFocusControl(List);
  List->OnDblClick = [this](TComponent&) {
    if (List->ItemIndex() >= 0) SetModalResult(mrOk);
  };
  OkBtn = MakeOkButton(*this, 106, 207, 88);
  CancelBtn = MakeCancelButton(*this, 204, 207, 88);
  SetActiveControl(List);
}

bool RunSelRasterWnd(const std::vector<std::string>& Names, std::int32_t& Index) {
  auto window = MakeForm<TSelRasterWnd>();
  for (const std::string& name : Names) window->List->Items().Add(name);
  if (Index >= 0 && Index < static_cast<std::int32_t>(Names.size())) window->List->SetItemIndex(Index);
  if (window->ShowModal() != mrOk) return false;
  const int chosen = window->List->ItemIndex();
  // A negative index means that no item is selected; it is answered like Cancel, and Index keeps
  // the caller's value.
  if (chosen < 0) return false;
  Index = chosen;
  return true;
}
