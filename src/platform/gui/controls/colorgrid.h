// The 16-colour grid: four rows of four cells, each a colour of the fixed
// system palette, one of them chosen as the foreground colour. The arrow
// keys move the choice (from no choice they start at the first cell), a
// left click chooses the cell under the mouse; Enter and Escape go on to
// the form's default and cancel buttons.
//
// The palette is the classic 20-entry system palette: entries 0 to 7 the
// dark VGA colours and light grey, 8 to 11 four reserved pastel colours
// (money green, sky blue, cream, medium grey), 12 to 19 dark grey and the
// bright VGA colours. The grid shows entries 0 to 7 and 12 to 19, so grid
// index i is palette entry i below 8 and i + 4 from 8 on. The values are
// fixed here, not taken from the screen, so that a stored colour means the
// same cell on every machine.
//
// GUI thread only. The grid belongs to its parent control, as every
// control; it owns its image.
#pragma once

#include <cstdint>

#include "platform/gui/controls/controls_custom.h"
#include "platform/paint/gdi.h"

namespace platform {

inline constexpr int kSystemPaletteSize = 20;
inline constexpr int kColorGridCells = 16;
// No cell chosen.
inline constexpr int kNoColorGridIndex = -1;

// Palette entry Index (0..19) as 0x00BBGGRR; black outside the range.
TColor SystemPaletteColor(int Index);
// The palette entry holding Color, or kSystemPaletteSize when none does.
int SystemPaletteIndexOf(TColor Color);
// The grid cell showing Color: its palette entry, less 4 from entry 12 on;
// kNoColorGridIndex for a colour of no cell (not in the palette, or one of
// the reserved entries 8 to 11, which the grid does not show).
int ColorGridIndexOf(TColor Color);
// The colour of grid cell Index (0..15); black outside the range.
TColor ColorGridColor(int Index);

class TColorGrid : public TCustomControl {
 public:
  // 4 x 4 cells in 100 x 100 pixels, no cell chosen, a tab stop.
  TColorGrid();

  // kNoColorGridIndex or 0..15; anything else chooses no cell. Set in code,
  // it fires no event.
  int ForegroundIndex() const { return foreground_; }
  void SetForegroundIndex(int Index);
  // The chosen cell's colour; black with no cell chosen.
  TColor ForegroundColor() const { return ColorGridColor(foreground_); }
  // The cell at client point (X, Y), or kNoColorGridIndex.
  int CellAt(int X, int Y) const;

  // Fires after the user chose another cell.
  TNotifyEvent OnChange;

 protected:
  void Paint() override;
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoEnter() override;
  void DoExit() override;

 private:
  // The user chose Index: stored, drawn, OnChange when it changed.
  void Choose(int Index);
  TGdiRect CellRect(int Index) const;

  int foreground_ = kNoColorGridIndex;
};

}  // namespace platform
