/*
 * Lists the style slots in use of one set and lets the user replace the fill style of the selected
 * one. The constructor collects the used slots once into rowSlots_; both painting and the change
 * button go from grid row to slot through SlotOfRow. The grid asks for each style through a
 * callback into the set, so after a change a repaint is enough.
 */
#include "fills/windows/changestyle.h"

#include <algorithm>

#include "fills/layers/filledarea.h"
#include "fills/windows/styledialog.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/stringgrid.h"

using namespace platform;

TChangeStyle::TChangeStyle(TFilledArea& Set) : set_(Set) {
  SetCaption("Style wypełniania szrafury");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(180);
  SetClientHeight(260);
  // Answers -1 for the heading row and for the empty row of a set without styles.
  Viewer = Create<TStyleGrid>(this, "Viewer", [this](int Row) -> std::int32_t {
    const int slot = SlotOfRow(Row);
    return slot < 0 ? -1 : set_.StyleSlots[static_cast<std::size_t>(slot)];
  });
  Viewer->SetBounds(8, 8, 164, 208);
  Viewer->SetColWidths(0, 140);
  Viewer->SetCells(0, 0, "Styl wypełniania");
  // One row per style slot in use; with none, one empty row.
  for (int slot = 0; slot < kFillStyleSlots; ++slot)
    if (set_.StyleSlots[static_cast<std::size_t>(slot)] != -1) rowSlots_.push_back(slot);
  Viewer->SetRowCount(std::max(RowCount(), 1) + 1);
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetCaption("Zmień styl");
  BitBtn2->SetBounds(8, 226, 75, 25);
  BitBtn2->OnClick = [this](TComponent&) { BitBtn2Click(); };
  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  // Scaled before BitBtn1 is placed, whose left edge is taken from the resulting ClientWidth().
  SetWidth(MulDivRound(Width(), ScreenPixelsPerInch(), 96));
  // OK at the right edge.
  BitBtn1->SetBounds(ClientWidth() - 8 - 75, 226, 75, 25);
  SetActiveControl(Viewer);
}

TChangeStyle::~TChangeStyle() = default;

int TChangeStyle::SlotOfRow(int Row) const {
  // With slots 0, 2 and 5 in use, row 3 gives slot 5; rows 0 and 4 give -1.
  return Row >= 1 && Row <= RowCount() ? rowSlots_[static_cast<std::size_t>(Row - 1)] : -1;
}

void TChangeStyle::SelectRow(int Row) {
  if (Row >= 1 && Row < Viewer->RowCount()) Viewer->SetRow(Row);
}

void TChangeStyle::BitBtn2Click() {
  const int slot = SlotOfRow(Viewer->Row());
  if (slot < 0) return;
  const std::optional<std::int32_t> chosen = ChooseFillStyle(set_.StyleSlots[static_cast<std::size_t>(slot)]);
  if (!chosen) return;
  set_.SetStyleSlot(slot, *chosen);
  // A changed style is a change of the set like a changed colour: closing
  // the set must not drop it without asking.
  set_.Modified = true;
  changed_ = true;
  Viewer->Invalidate();
}

bool ShowStyleWindow(TFilledArea& Set) {
  auto w = MakeForm<TChangeStyle>(Set);
  w->ShowModal();
  return w->Changed();
}
