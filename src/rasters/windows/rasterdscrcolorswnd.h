// The palettes window "Wybór kolorów" of a descriptive raster: every palette
// of the raster's palette file (descrpalette.h), one shown at a time in a
// grid of value intervals ("Wartość pocz.", "Wartość koń.", "Kolor pocz.",
// "Kolor koń.", "Wypełnienie"), palettes added and removed, and the palette
// chosen in the list. OK stores the grid, writes every palette back into the
// file (keys "Paleta0", "Paleta1" ... of one section per palette) and makes
// the chosen palette the raster's; "Anuluj" writes nothing and leaves the
// raster as it was.
//
// The two value columns are typed in; the colour columns change through the
// colour dialog and the style column through the installed fill-style
// picker (stylepicker.h), which also paints the style samples.
//
// Threads: GUI thread only. Whoever makes the window owns it (MakeForm); it
// owns its controls and its palettes. The raster is not owned and must
// outlive the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <array>

#include "controls/grid/datagrid.h"
#include "platform/gui/forms/forms.h"

namespace platform {
class TBitmap;
class TButton;
class TColorDialog;
class TComboBox;
class TLabel;
}  // namespace platform

class TDescriptivePalette;
class TDescriptiveRaster;

inline constexpr char kDscrColorsCaption[] = "Wybór kolorów";
inline constexpr char kPaletteExists[] = "Paleta o podanej nazwie już istnieje";
inline constexpr char kLastPalette[] = "Nie można usunąć wszystkich palet";

// The fill styles the window offers: 0 to 24.
inline constexpr std::int32_t kDscrStyleCount = 25;

// The interval grid: the colour columns (2, 3) filled with their colour, the
// style column (4) with the installed picker's sample of its style (its
// number when the picker paints none). A colour cell that is not a whole
// number shows black and a style cell that is not one style 1, as they are
// stored.
class TDscrPaletteGrid : public TDataGrid {
public:
  TDscrPaletteGrid();
  ~TDscrPaletteGrid() override;

protected:
  void GetCellLook(int Col, int Row, bool Selected, bool Focused, platform::TGridCellLook& Look) override;

private:
  // Samples made at the cell's size, by style; [1] selected.
  std::array<std::array<std::unique_ptr<platform::TBitmap>, kDscrStyleCount>, 2> samples_;
};

class TRasterDscrColorsWnd : public platform::TForm {
public:
  // Reads the palettes of the raster's palette file (FullRcdPath; faulty
  // palettes dropped without a word; none read: one palette named after the
  // raster's palette, or "1", with the default interval) and shows the
  // raster's palette, or the first listed.
  explicit TRasterDscrColorsWnd(TDescriptiveRaster& Raster);
  ~TRasterDscrColorsWnd() override;

  // The grid is stored into the palette shown (ETvError or EConvertError
  // for a faulty row: nothing is stored then), and the palette selected in
  // the list is shown.
  void PalettesComboChange();
  // The row commands: insert an empty row at the current row, delete it,
  // pick its start or end colour, or its fill style.
  void AddClick();
  void DeleteClick();
  void Color1Click();
  void Color2Click();
  void StyleClick();
  // "Dodawanie nowej palety": a palette of a name not yet listed (any case)
  // with the default interval, shown at once.
  void AddPaletteBtnClick();
  // Drops the palette shown (the last one stays), then shows the first.
  void DelPaletteBtnClick();
  // What OK does: the grid stored, the file written, the raster's palette
  // name set. False, after an error box, when a row is faulty or the file
  // cannot be written: nothing of the raster changes then.
  bool Apply();

  // The palettes in file order, then those added here.
  std::vector<std::unique_ptr<TDescriptivePalette>> Palettes;
  // The palette in the grid (one of Palettes; null before the first).
  TDescriptivePalette* Shown = nullptr;

  platform::TLabel* PalettesLabel = nullptr;
  platform::TComboBox* PalettesCombo = nullptr;
  platform::TButton* AddPaletteBtn = nullptr;
  platform::TButton* DelPaletteBtn = nullptr;
  TDscrPaletteGrid* Grid = nullptr;
  platform::TButton* Add = nullptr;
  platform::TButton* Delete = nullptr;
  platform::TButton* Color1 = nullptr;
  platform::TButton* Color2 = nullptr;
  platform::TButton* Style = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TColorDialog* ColorDialog = nullptr;

private:
  void ReadPalettes();
  void StoreGrid();
  void ShowPalette(TDescriptivePalette* Palette);
  void ChangeColour(int Col);
  // Shows the palette selected in the list; an error box when the grid
  // cannot be stored (the list then goes back to the palette shown).
  bool SelectionChanged();

  TDescriptiveRaster& raster_;
};

// The window over Raster, modally (the contract of
// TRasterFormsI::DescriptiveColors): on OK the palette file is written and
// the raster's palette name is the palette chosen, and the answer is true.
bool RunDescriptiveColorsWnd(TDescriptiveRaster& Raster);
