/*
 * Lets the user set one polygon's colour, fill style and origin, and writes them back on OK. The
 * constructor builds two grids and the origin fields, then fills them from the polygon or from the
 * values remembered for the run. Closing with OK goes through the close query into Store, which
 * finds or takes a style slot, writes the polygon under the set's draw lock and updates the
 * remembered values. Grid rows are one ahead of style numbers because row 0 is the heading, while
 * colour rows go through the RowSlots map, as unused slots are left out.
 */
#include "fills/windows/polygonparamwnd.h"

#include <algorithm>
#include <mutex>

#include "fills/layers/filledarea.h"
#include "fills/layers/styles.h"
#include "fills/windows/styledialog.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdiimage.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace polygonparamwnd {

constexpr int kMargin = 8;
constexpr int kColourGridWidth = 260;
constexpr int kStyleGridWidth = 150;
constexpr int kGridHeight = 300;
constexpr int kRowHeight = 18;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 25;

// The order must follow the dk origin codes, because the radio group's item index is used directly
// as the origin.
constexpr const char* kOrigins[] = {"działka", "obiekt", "inne", "brak"};

}  // namespace polygonparamwnd

TPolygonParamMemory& PolygonParamMemory() {
  static TPolygonParamMemory memory;
  return memory;
}

// Code "AB" with Id "7" gives "AB", the character 1 and "7". The leading blank is what tells
// "inne" from a parcel with the same Id. Any origin outside the three cases gives an empty
// description.
std::string PolygonDescription(int Origin, const std::string& Code, const std::string& Id) {
  switch (Origin) {
    case dkParcel:
      return Id;
    case dkObject:
      return Code + '\x01' + Id;
    case dkOther:
      return " " + Id;
    default:
      return {};
  }
}

// --- TFillColourViewer ---

bool TFillColourViewer::Fill(const TFilledArea& Set) {
  // Both vectors run parallel to the grid rows. They start with two entries, the heading and one
  // data row, and that data row stays blank when no slot is used.
  RowSlots.assign(2, -1);
  RowColours.assign(2, -1);
  SetRowCount(2);
  SetCells(0, 1, "");
  SetCells(1, 1, "");
  bool any = false;
  int row = 1;
  for (int slot = 0; slot < kFillColourSlots; ++slot) {
    const TFillColourSlot& s = Set.ColourSlots[static_cast<std::size_t>(slot)];
    // A negative colour marks an unused slot.
    if (s.Colour < 0) continue;
    // The first used slot takes the row that already exists, later ones append a row. With slots 2
    // and 5 used, RowSlots ends as -1, 2, 5.
    if (any) {
      ++row;
      SetRowCount(row + 1);
      RowSlots.push_back(-1);
      RowColours.push_back(-1);
    }
    any = true;
    RowSlots[static_cast<std::size_t>(row)] = slot;
    RowColours[static_cast<std::size_t>(row)] = s.Colour;
    SetCells(0, row, "");
    SetCells(1, row, s.Description);
  }
  Invalidate();
  return any;
}

int TFillColourViewer::SlotOf(int Row) const {
  return Row >= 0 && Row < static_cast<int>(RowSlots.size()) ? RowSlots[static_cast<std::size_t>(Row)] : -1;
}

int TFillColourViewer::RowOf(int Slot) const {
  // The heading row holds -1, so searching for a negative slot would wrongly find row 0.
  if (Slot < 0) return -1;
  const auto it = std::find(RowSlots.begin(), RowSlots.end(), Slot);
  return it == RowSlots.end() ? -1 : static_cast<int>(it - RowSlots.begin());
}

// The base look is set first and then only the brush of the colour column is replaced. Selected is
// not consulted here, so the sample keeps its slot's colour on the selected row too.
void TFillColourViewer::GetCellLook(int Col, int Row, bool Selected, bool Focused, TGridCellLook& Look) {
  TViewer::GetCellLook(Col, Row, Selected, Focused, Look);
  if (Col != 0 || Row < FixedRows() || Row >= static_cast<int>(RowColours.size())) return;
  const std::int32_t colour = RowColours[static_cast<std::size_t>(Row)];
  if (colour < 0) return;
  Look.HasBrush = true;
  Look.Brush = static_cast<TColor>(colour);
}

// --- TPolygonParamWnd ---

TPolygonParamWnd::TPolygonParamWnd(TFilledArea& Set, TFilledPolygon& Polygon, bool Editing)
    : set_(Set), polygon_(Polygon) {
  using namespace polygonparamwnd;
  SetName("PolygonParamWnd");
  SetCaption(kPolygonParamCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);

  ViewerC = Create<TFillColourViewer>(this, "ViewerC");
  ViewerC->SetBounds(kMargin, kMargin, kColourGridWidth, kGridHeight);
  ViewerC->SetColCount(2);
  ViewerC->SetFixedCols(0);
  ViewerC->SetFixedRows(1);
  ViewerC->SetDefaultRowHeight(kRowHeight);
  ViewerC->SetColWidths(0, 50);
  ViewerC->SetColWidths(1, kColourGridWidth - 50 - 24);
  ViewerC->SetOptions(goRowSelect);
  ViewerC->SetCells(0, 0, "Kolor");
  ViewerC->SetCells(1, 0, "Opis");

  const int styleLeft = kMargin + kColourGridWidth + kMargin;
  // Row r (from 1) shows a sample of fill style r - 1.
  ViewerS = Create<TStyleGrid>(this, "ViewerS", [](int Row) { return Row - 1; });
  ViewerS->SetBounds(styleLeft, kMargin, kStyleGridWidth, kGridHeight);
  ViewerS->SetDefaultRowHeight(kRowHeight);
  // One row more than there are styles, for the heading.
  ViewerS->SetRowCount(kFillStyleCount + 1);
  ViewerS->SetColWidths(0, kStyleGridWidth - 24);
  ViewerS->SetCells(0, 0, "Styl wypełniania");

  int top = kMargin + kGridHeight + kMargin;
  const int width = styleLeft + kStyleGridWidth + kMargin;
  From = Create<TRadioGroup>(this, "From");
  From->SetCaption("Pochodzenie szrafury");
  From->SetColumns(4);
  for (const char* origin : kOrigins) From->Items().Add(origin);
  From->SetBounds(kMargin, top, width - 2 * kMargin, 44);
  From->OnClick = [this](TComponent&) { FromClick(); };
  top += 44 + kMargin;

  CodeLabel = Create<TLabel>(this, "CodeLabel");
  CodeLabel->SetCaption("Kod obiektu:");
  CodeLabel->SetBounds(kMargin, top + 3, 90, 16);
  Code = Create<TEdit>(this, "Code");
  Code->SetMaxLength(kObjectCodeLength);
  Code->SetBounds(kMargin + 95, top, 110, 21);
  CodeLabel->SetFocusControl(Code);
  IdLabel = Create<TLabel>(this, "IdLabel");
  IdLabel->SetCaption("Identyfikator:");
  IdLabel->SetBounds(kMargin + 215, top + 3, 80, 16);
  Id = Create<TEdit>(this, "Id");
  Id->SetMaxLength(kObjectIdLength);
  Id->SetBounds(kMargin + 300, top, width - kMargin - 300 - kMargin, 21);
  IdLabel->SetFocusControl(Id);
  top += 21 + 2 * kMargin;

  OkBtn = Create<TBitBtn>(this, "OkBtn");
  OkBtn->SetCaption("OK");
  OkBtn->SetModalResult(mrOk);
  OkBtn->SetDefault(true);
  OkBtn->SetBounds(width - 2 * (kButtonWidth + kMargin), top, kButtonWidth, kButtonHeight);
  CancelBtn = Create<TBitBtn>(this, "CancelBtn");
  CancelBtn->SetCaption("Anuluj");
  CancelBtn->SetModalResult(mrCancel);
  CancelBtn->SetCancel(true);
  CancelBtn->SetBounds(width - kButtonWidth - kMargin, top, kButtonWidth, kButtonHeight);
  SetClientWidth(width);
  SetClientHeight(top + kButtonHeight + kMargin);

  // The rows of the used colours, the polygon's colour selected.
  ViewerC->Fill(Set);
  // A new polygon also starts from its own ColourSlot, since the remembered values hold no colour.
  // RowOf gives -1 for a slot without a colour, and row 1 is then selected.
  const int colourRow = ViewerC->RowOf(Polygon.ColourSlot);
  ViewerC->SetRow(colourRow > 0 ? colourRow : 1);

  const TPolygonParamMemory& memory = PolygonParamMemory();
  int style = memory.Style;
  if (Editing) {
    const TDescriptionParts parts = Polygon.SplitDescription();
    From->SetItemIndex(parts.Kind);
    Code->SetText(parts.First);
    Id->SetText(parts.Second);
    // The polygon holds a slot number, not a style, so the style is looked up in the set. A slot
    // beyond the table gives -1, which the range check below turns into solid.
    style = Polygon.StyleSlot < kFillStyleSlots ? Set.StyleSlots[Polygon.StyleSlot] : -1;
  } else {
    From->SetItemIndex(memory.Origin);
    Code->SetText(memory.Code);
    Id->SetText(memory.Id);
  }
  if (style < 0 || style >= kFillStyleCount) style = kFillStyleSolid;
  ViewerS->SetRow(style + 1);
  // Brings the enabled state of the edits in line with the origin just set, without depending on
  // the radio group to raise a click.
  FromClick();

  // The OK button only sets the modal result; the writing happens here, where a failed Store can
  // still keep the dialog open. Any other result skips Store and leaves the polygon as it was.
  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    if (ModalResult() == mrOk) CanClose = Store();
  };
  SetActiveControl(ViewerC);
}

// Edits are disabled, not cleared, so their text is back in use when the origin is switched back.
// PolygonDescription drops the parts the chosen origin does not use.
void TPolygonParamWnd::FromClick() {
  const int origin = From->ItemIndex();
  const bool object = origin == dkObject;
  const bool id = origin != dkNone;
  Code->SetEnabled(object);
  CodeLabel->SetEnabled(object);
  Id->SetEnabled(id);
  IdLabel->SetEnabled(id);
}

int TPolygonParamWnd::SelectedSlot() const { return ViewerC->SlotOf(ViewerC->Row()); }

int TPolygonParamWnd::SelectedStyle() const {
  const int row = ViewerS->Row();
  return row >= 1 && row <= kFillStyleCount ? row - 1 : kFillStyleSolid;
}

bool TPolygonParamWnd::Store() {
  const int style = SelectedStyle();
  int slot = -1;
  // A slot already holding the style is preferred, so that a style does not use up a second one.
  // With slots holding 1, 4, -1, style 4 gives slot 1, while style 7 finds no match and takes slot
  // 2 in the search below.
  for (int s = 0; s < kFillStyleSlots && slot < 0; ++s)
    if (set_.StyleSlots[static_cast<std::size_t>(s)] == style) slot = s;
  if (slot < 0) {
    for (int s = 0; s < kFillStyleSlots && slot < 0; ++s)
      if (set_.StyleSlots[static_cast<std::size_t>(s)] < 0) slot = s;
    if (slot < 0) {
      MessageBox(kNoStyleSlot, "", MB_OK | MB_ICONERROR);
      // Nothing has been written at this point: the set, the polygon and the remembered values are
      // unchanged.
      return false;
    }
    set_.SetStyleSlot(slot, style);
  }
  int origin = From->ItemIndex();
  // A radio group with no choice gives -1, which counts as "brak".
  if (origin < dkParcel || origin > dkNone) origin = dkNone;
  const std::string code = TruncateCp1250(Code->Text(), kObjectCodeLength);
  const std::string id = TruncateCp1250(Id->Text(), kObjectIdLength);
  const int colour = SelectedSlot();
  {
    // The polygon may be one of the set's, drawn meanwhile.
    std::unique_lock lock(set_.DrawLock());
    // With no used colour in the set the selected row has no slot, and the polygon keeps its own.
    // Casting -1 would store 65535.
    if (colour >= 0) polygon_.ColourSlot = static_cast<std::uint16_t>(colour);
    polygon_.StyleSlot = static_cast<std::uint16_t>(slot);
    polygon_.Description = PolygonDescription(origin, code, id);
  }
  // Reached only after a successful write, and for edited polygons as well as new ones, so the
  // next new polygon starts with these values. Code and Id are remembered even when the origin
  // leaves them out of the description.
  TPolygonParamMemory& memory = PolygonParamMemory();
  memory.Code = code;
  memory.Id = id;
  memory.Style = style;
  memory.Origin = origin;
  return true;
}
