// The palette windows of a 256-colour raster.
//
// TRasterColorsWnd ("Wybór kolorów") lists every palette entry, the most
// frequent first: its share of the raster's pixels ("%", "-" for none), its
// colour at opening and its new colour as swatches, its description and
// whether it is transparent. The row's colour, description and transparency
// can be changed and the colour at opening restored (of the row or of all);
// a user palette beside the list collects colours (from the colour dialog
// or from rows) to give to the row (">", "<") or to every row by the
// nearest colour ("<<"). The raster changes only when the changes are
// applied: by OK, or by "Zastosuj zmiany i odśwież zawartość mapy", which
// redraws the active document's view too; Cancel leaves what was applied
// before it. Applying writes each row's entry: the colour, the description
// (at most 82 characters), the transparency, and the drawing colour, which
// is the new colour, or 0 (nothing drawn) for a transparent entry; then the
// raster is marked changed and its transparency flag refreshed.
//
// TSelectRasterColorWnd ("Wybierz kolor dla tła skręconego rastra") is the
// same list alone, with OK and "Anuluj", to choose the entry that fills the
// background around a turned or fitted raster.
//
// GUI thread only. Whoever makes a window owns it (MakeForm); it owns its
// controls and its rows and refers to the raster, which outlives it. While
// changes are applied the view's redraw is stopped (the raster's
// BeginChange), since the drawing reads the palette.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/forms/forms.h"

class TNewRaster;

namespace platform {
class TButton;
class TPanel;
class TStringGrid;
}  // namespace platform

inline constexpr char kRasterColorsCaption[] = "Wybór kolorów";
inline constexpr char kSelectRasterColorCaption[] = "Wybierz kolor dla tła skręconego rastra";

// One row of the colour list.
struct TPalEntry {
  std::uint32_t Color = 0;     // at opening
  std::uint32_t NewColor = 0;  // starts as Color
  std::string Description;
  bool Transparent = false;
  std::uint32_t PixelCount = 0;
  std::int32_t Index = 0;  // of the entry in the raster's palette
};

// The larger pixel count first.
bool ComparePalEntries(const TPalEntry& A, const TPalEntry& B);

class TRasterColorsWnd : public platform::TForm {
public:
  explicit TRasterColorsWnd(TNewRaster& Raster);

  // The rows in their order on the list, and the user palette.
  const std::vector<TPalEntry>& Entries() const { return entries_; }
  const std::vector<std::uint32_t>& UserColors() const { return userColors_; }
  // Something was changed since the last applying.
  bool Changed() const { return changed_; }
  // The row of the list selected, or -1 (an empty palette).
  std::int32_t SelectedRow() const;

  // Writes the rows into the raster's palette when something changed
  // (redraw stopped first), marks the raster changed and refreshes its
  // transparency; true when it wrote.
  bool ApplyChanges();
  // The texts of row Row's cells ("%", "Kolor", "Nowy", "Opis", "Przeźr.").
  std::vector<std::string> RowTexts(std::size_t Row) const;

  platform::TStringGrid* Viewer = nullptr;  // the list
  platform::TPanel* EditPanel = nullptr;
  platform::TButton* Color = nullptr;             // "Zmień kolor"
  platform::TButton* EditDescr = nullptr;         // "Zmień opis"
  platform::TButton* TransparentBtn = nullptr;    // "Zmień przeźroczystość"
  platform::TButton* PrimaryColorBtn = nullptr;   // the row's colour at opening
  platform::TButton* PrimaryColorsBtn = nullptr;  // every row's
  platform::TButton* Refresh = nullptr;           // apply and redraw
  platform::TPanel* UserPanel = nullptr;
  platform::TStringGrid* UserPalette = nullptr;
  platform::TButton* Add = nullptr;            // "Dodaj nowy kolor"
  platform::TButton* Delete = nullptr;         // "Usuń wybrany kolor"
  platform::TButton* ToUserPalette = nullptr;  // ">"
  platform::TButton* ToPalette = nullptr;      // "<"
  platform::TButton* SetPaletteBtn = nullptr;  // "<<"
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;

protected:
  // Select: the list alone (TSelectRasterColorWnd).
  TRasterColorsWnd(TNewRaster& Raster, bool Select);

private:
  void FillRow(std::size_t Row);
  void FillUserPalette();
  TPalEntry* Selected();
  void SetChanged();
  void ColorClick();
  void EditDescrClick();
  void AddClick();
  void DeleteClick();
  void ToPaletteClick();
  void SetPaletteClick();
  void RefreshClick();

  TNewRaster& raster_;
  std::vector<TPalEntry> entries_;
  std::vector<std::uint32_t> userColors_;
  bool changed_ = false;
};

class TSelectRasterColorWnd : public TRasterColorsWnd {
public:
  explicit TSelectRasterColorWnd(TNewRaster& Raster);
  // The palette index of the selected row, or -1 (an empty palette).
  std::int32_t SelectedIndex() const;
};

// TRasterColorsWnd over Raster's palette, modal; true when closed with OK
// (the changes applied).
bool RunRasterColorsWnd(TNewRaster& Raster);
// TSelectRasterColorWnd over Raster's palette, modal; true when closed with
// OK on a row, Index its palette index.
bool RunSelectRasterColorWnd(TNewRaster& Raster, std::int32_t& Index);

// What "Zastosuj zmiany i odśwież zawartość mapy" redraws: by default the
// whole view of the active document window; the tests install their own
// (null: the default).
void SetRasterColorsRedraw(std::function<void()> Redraw);
