/*
 * Lets the user pick one of several candidate points from a list and gives back the index the
 * caller attached to it. The caller first adds the points, then shows the window, and reads the
 * selection while the window still exists, since the list box is the only store of the indexes. OK
 * and a double click both end with a positive result, so the caller has one case to handle.
 */
#include "parcels/windows/selectpointwnd.h"

#include <cstdint>

#include "platform/gui/controls/controls_std.h"

using namespace platform;

namespace selectpointwnd {

constexpr int kWidth = 200;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 85;
constexpr int kButtonHeight = 25;
constexpr int kListTop = 26;
constexpr int kListHeight = 150;

// The index travels inside the pointer value itself, so the object must never be dereferenced or
// freed. Index 0 becomes a null pointer and is still a valid entry.
void* AsObject(std::int32_t Index) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(Index)); }
std::int32_t AsIndex(void* Object) { return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(Object)); }

}  // namespace selectpointwnd

TSelectPointWnd::TSelectPointWnd() {
  using namespace selectpointwnd;
  SetName("SelectPointWnd");
  SetCaption(kSelectPointCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(kWidth);

  const int inner = kWidth - 2 * kMargin;
  Label1 = Create<TLabel>(this, "Label1");
  Label1->SetBounds(kMargin, 8, inner, 16);
  Label1->SetCaption("Wybierz punkt:");
  List = Create<TListBox>(this, "List");
  List->SetBounds(kMargin, kListTop, inner, kListHeight);
  List->OnDblClick = [this](TComponent&) { ListDblClick(); };
  Label1->SetFocusControl(List);

  // The layout runs down from the list: 26 + 150 + 10 puts the buttons at 186, and the client
  // height comes to 186 + 25 + 8 = 219.
  const int top = kListTop + kListHeight + 10;
  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetBounds(kMargin, top, kButtonWidth, kButtonHeight);
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetKind(TBitBtnKind::Cancel);
  BitBtn2->SetBounds(kWidth - kMargin - kButtonWidth, top, kButtonWidth, kButtonHeight);
  SetClientHeight(top + kButtonHeight + kMargin);
  SetActiveControl(List);
}

void TSelectPointWnd::AddPoint(const std::string& Number, std::int32_t Index) {
  const int at = List->Items().Add(Number, selectpointwnd::AsObject(Index));
  // Later additions leave the selection alone, so OK pressed at once takes the first candidate.
  if (List->Items().Count() == 1) List->SetItemIndex(at);
}

std::int32_t TSelectPointWnd::SelectedPoint() const {
  const int at = List->ItemIndex();
  // Covers an empty list and a cleared selection. Callers can tell -1 from a real choice only
  // while they add no negative index.
  if (at < 0 || at >= List->Items().Count()) return -1;
  return selectpointwnd::AsIndex(List->Items().Objects(at));
}

void TSelectPointWnd::ListDblClick() {
  // A double click with nothing selected leaves the window open.
  if (List->ItemIndex() >= 0) SetModalResult(mrOk);
}
