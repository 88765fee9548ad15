/*
 * Maps colours between a fixed palette and the cells of a grid, and draws and drives the control
 * that chooses a cell. The mapping functions hold no state; the control adds just the chosen cell.
 * Mouse and arrow keys both end in Choose, which stores the cell, asks for a redraw and fires
 * OnChange, while SetForegroundIndex does this without the event. Paint reads the stored cell, so
 * each change of it has to invalidate the control.
 */
#include "platform/gui/controls/colorgrid.h"

#include <array>

#include "platform/paint/gdiimage.h"

namespace platform {

namespace {

// Serves as the number of rows too, the grid being square.
constexpr int kColumns = 4;
// The first palette entry after the reserved ones, and how many those are.
constexpr int kUpperPaletteStart = 12;
constexpr int kReservedEntries = 4;
constexpr int kLowerCells = 8;

constexpr std::array<TColor, kSystemPaletteSize> kPalette = {
    RGB(0, 0, 0),        RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128),
    RGB(128, 0, 128),    RGB(0, 128, 128),   RGB(192, 192, 192), RGB(192, 220, 192), RGB(166, 202, 240),
    RGB(255, 251, 240),  RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),
    RGB(255, 255, 0),    RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255),
};

// Black or white, whichever stands out on C.
TColor Contrast(TColor C) {
  // The weights add up to 10, so light runs from 0 to 2550 and 1280 is about the middle. Pure
  // green gives 1530 and gets black, pure red gives 765 and gets white.
  const unsigned light = GetRValue(C) * 3 + GetGValue(C) * 6 + GetBValue(C);
  return light > 1280 ? clBlack : clWhite;
}

}  // namespace

TColor SystemPaletteColor(int Index) {
  if (Index < 0 || Index >= kSystemPaletteSize) return clBlack;
  return kPalette[static_cast<std::size_t>(Index)];
}

int SystemPaletteIndexOf(TColor Color) {
  // Compares the three colour bytes alone; the palette values have a zero high byte.
  Color &= 0xFFFFFFu;
  for (int i = 0; i < kSystemPaletteSize; ++i)
    if (kPalette[static_cast<std::size_t>(i)] == Color) return i;
  return kSystemPaletteSize;
}

int ColorGridIndexOf(TColor Color) {
  const int entry = SystemPaletteIndexOf(Color);
  if (entry < kLowerCells) return entry;
  // The reserved entries have no cell; a colour outside the palette none.
  if (entry < kUpperPaletteStart || entry >= kSystemPaletteSize) return kNoColorGridIndex;
  // Entry 13 is cell 9; ColorGridColor goes the other way, from cell 9 to entry 13.
  return entry - kReservedEntries;
}

TColor ColorGridColor(int Index) {
  if (Index < 0 || Index >= kColorGridCells) return clBlack;
  return SystemPaletteColor(Index < kLowerCells ? Index : Index + kReservedEntries);
}

TColorGrid::TColorGrid() {
  SetTabStop(true);
  SetBounds(0, 0, 100, 100);
}

void TColorGrid::SetForegroundIndex(int Index) {
  if (Index < 0 || Index >= kColorGridCells) Index = kNoColorGridIndex;
  if (Index == foreground_) return;
  foreground_ = Index;
  Invalidate();
}

TGdiRect TColorGrid::CellRect(int Index) const {
  // Whole-pixel cells: at a width of 102 each is 25 wide, and the last 2 pixel columns belong to
  // no cell, here as in CellAt.
  const int w = Width() / kColumns;
  const int h = Height() / kColumns;
  const int col = Index % kColumns;
  const int row = Index / kColumns;
  return TGdiRect{col * w, row * h, (col + 1) * w, (row + 1) * h};
}

int TColorGrid::CellAt(int X, int Y) const {
  const int w = Width() / kColumns;
  const int h = Height() / kColumns;
  // A control under 4 pixels wide or high has cells of size 0, which must not reach the divisions.
  // Negative points are refused first because -3 / 25 is 0 and would hit the first column.
  if (w <= 0 || h <= 0 || X < 0 || Y < 0) return kNoColorGridIndex;
  const int col = X / w;
  const int row = Y / h;
  if (col >= kColumns || row >= kColumns) return kNoColorGridIndex;
  return row * kColumns + col;
}

void TColorGrid::Paint() {
  TSurfaceCanvas surface(Surface());
  TCanvas& canvas = surface.Canvas();
  for (int i = 0; i < kColorGridCells; ++i) {
    const TGdiRect r = CellRect(i);
    canvas.FillRect(r, TBrush{ColorGridColor(i)});
    canvas.SetPen(TPen{RGB(128, 128, 128), psSolid, 1, pmCopy});
    // A clear brush makes Rectangle draw the frame alone and keep the cell's fill.
    canvas.SetBrush(TBrush{clWhite, bsClear});
    canvas.Rectangle(r);
  }
  if (foreground_ != kNoColorGridIndex) {
    const TGdiRect r = CellRect(foreground_);
    const TColor mark = Contrast(ColorGridColor(foreground_));
    canvas.SetBrush(TBrush{clWhite, bsClear});
    canvas.SetPen(TPen{mark, psSolid, 1, pmCopy});
    // Two pixels in, so the mark stays clear of the grey cell frame.
    canvas.Rectangle(TGdiRect{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2});
    TFont font = canvas.Font();
    font.Color = mark;
    canvas.SetFont(font);
    canvas.SetBkMode(TBkMode::Transparent);
    canvas.SetTextAlign(TA_LEFT | TA_TOP);
    const TGdiPoint size = canvas.TextExtent("FG");
    canvas.TextOut(r.Left + (r.Width() - size.X) / 2, r.Top + (r.Height() - size.Y) / 2, "FG");
  }
  if (Focused()) {
    canvas.SetBrush(TBrush{clWhite, bsClear});
    canvas.SetPen(TPen{clBlack, psDot, 1, pmCopy});
    canvas.Rectangle(TGdiRect{0, 0, Width(), Height()});
  }
  surface.Update();
}

void TColorGrid::Choose(int Index) {
  // Also drops the -1 that CellAt gives for a click beside the cells. The new cell is stored
  // before OnChange fires, so a handler reads the new choice.
  if (Index < 0 || Index >= kColorGridCells || Index == foreground_) return;
  foreground_ = Index;
  Invalidate();
  if (OnChange) OnChange(*this);
}

void TColorGrid::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  int step = 0;
  switch (Key) {
    case VK_LEFT: step = -1; break;
    case VK_RIGHT: step = 1; break;
    case VK_UP: step = -kColumns; break;
    case VK_DOWN: step = kColumns; break;
    default: return;
  }
  // The arrow counts as used even at the edge of the grid, where the choice stays, so it does not
  // go on as an unhandled key.
  Key = 0;
  if (foreground_ == kNoColorGridIndex) {
    Choose(0);
    return;
  }
  const int col = foreground_ % kColumns;
  // Left and right stay in the row, up and down in the column.
  if ((step == -1 && col == 0) || (step == 1 && col == kColumns - 1)) return;
  // Up and down need no edge test: 2 - 4 = -2 and 14 + 4 = 18 are both refused by Choose.
  Choose(foreground_ + step);
}

void TColorGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (CanFocus() && !Focused()) SetFocus();
  if (Button == TMouseButton::Left) Choose(CellAt(X, Y));
}

void TColorGrid::DoEnter() {
  TCustomControl::DoEnter();
  // Paint draws a dotted frame while the grid has the focus, so a change of focus needs a redraw.
  Invalidate();
}

void TColorGrid::DoExit() {
  TCustomControl::DoExit();
  Invalidate();
}

}  // namespace platform
