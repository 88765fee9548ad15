/*
 * Edits a descriptive raster's palettes as rows of value intervals with two colours and a fill
 * style, and saves them to the palette file on OK. Palettes owns the palettes; the combo box holds
 * raw pointers to them, and Shown names the one whose rows are in the grid. The grid is the
 * working copy: ShowPalette first stores it into the old palette and then loads the new one, so a
 * faulty row stops the switch. Adding and deleting palettes changes memory only. Apply stores the
 * grid, validates everything, writes the file and last of all gives the raster its palette name.
 */
#include "rasters/windows/rasterdscrcolorswnd.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

#include "controls/dialogbuttons.h"
#include "controls/grid/gridedit.h"
#include "foundation/errors.h"
#include "foundation/text/numtext.h"
#include "foundation/text/textutil.h"
#include "platform/files/codepage.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdiimage.h"
#include "rasters/formats/tvnformat.h"
#include "rasters/tiled/descriptiveraster.h"
#include "rasters/tiled/descrpalette.h"
#include "rasters/windows/stylepicker.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace rasterdscrcolorswnd {

constexpr int kMargin = 8;
constexpr int kGridTop = 44;
constexpr int kGridWidth = 412;
constexpr int kGridHeight = 232;
constexpr int kSideWidth = 112;
constexpr int kButtonHeight = 25;
// The widths add up to 388 of the grid's 412 pixels; widening a column uses up the remaining 24.
constexpr int kColumnWidths[5] = {84, 84, 72, 72, 76};
constexpr const char* kTitles[5] = {"Wartość pocz.", "Wartość koń.", "Kolor pocz.", "Kolor koń.", "Wypełnienie"};

// A colour cell's value (0x00BBGGRR); a cell that is not a whole number is
// black.
std::uint32_t ColourOfCell(const std::string& Text) {
  std::int32_t value = 0;
  if (!TryStrToInt(TrimBlanks(Text), value)) return 0;
  // Keeps the low 24 bits, so the result fits the six digits of HexColour. "255" gives 0x0000FF,
  // which is pure red in this byte order, and "-1" gives 0xFFFFFF.
  return static_cast<std::uint32_t>(value) & 0xFFFFFFu;
}

// A style cell's value; a cell that is not a whole number is style 1.
std::int32_t StyleOfCell(const std::string& Text) {
  std::int32_t value = 1;
  if (!TryStrToInt(TrimBlanks(Text), value)) return 1;
  return value;
}

// A value cell checked as a number (EConvertError "Błąd konwersji: " and
// the text otherwise) and given back trimmed; empty for an open bound.
std::string ValueOfCell(const std::string& Text) {
  const std::string value(TrimBlanks(Text));
  // Parsed only for the exception it throws on bad text; the number is dropped and the typed text
  // goes on unchanged.
  if (!value.empty()) (void)StrToReal(value);
  return value;
}

// Six digits and the closing zero need 7 of the 8 bytes, which holds only because the mask drops
// the top byte. 255 becomes "0000FF".
std::string HexColour(std::uint32_t Colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", Colour & 0xFFFFFFu);
  return text;
}

void ShowError(const std::exception& Error) { Application().ShowException(Error); }

void Refuse(const std::string& Text) { MessageBox(Text, "", MB_OK | MB_ICONERROR); }

// Why Name cannot name a new palette ("" when it can): the palette file
// holds it as a section name, and the raster's block keeps the palette
// chosen in at most kPaletteNameLength characters, so a longer name would
// not be found again when the raster is opened.
std::string BadPaletteName(const std::string& Name) {
  // Measured after conversion to code page 1250, where a Polish letter is one byte; in UTF-8 it
  // takes two and would be counted twice.
  if (Utf8ToCp1250(Name).size() > tvn::kPaletteNameLength)
    return "Nazwa palety może mieć najwyżej " + std::to_string(tvn::kPaletteNameLength) + " znaków";
  try {
    // Tries the name as a section in an in-memory file, so the file class's own rules decide and
    // nothing reaches the disk. The error text becomes the reason given to the user.
    TIniFile probe(TIniFile::InMemory, "");
    probe.WriteString(Name, "Paleta0", "");
  } catch (const EIniFileError& e) {
    return e.what();
  }
  return "";
}

}  // namespace rasterdscrcolorswnd

// --- TDscrPaletteGrid ---

TDscrPaletteGrid::TDscrPaletteGrid() = default;

TDscrPaletteGrid::~TDscrPaletteGrid() = default;

// Replaces the stored numbers with pictures of what they mean: a filled cell for the two colour
// columns and a painted sample for the style column. Header rows and the value columns keep the
// look of the base grid.
void TDscrPaletteGrid::GetCellLook(int Col, int Row, bool Selected, bool Focused, TGridCellLook& Look) {
  using namespace rasterdscrcolorswnd;
  TDataGrid::GetCellLook(Col, Row, Selected, Focused, Look);
  if (Row < FixedRows() || Col < 2 || Col > 4) return;
  const std::string text = Cells(Col, Row);
  if (Col < 4) {
    Look.HasBrush = true;
    Look.Brush = ColourOfCell(text);
    // The cell's text is the colour's decimal number; clearing it here keeps it from being drawn
    // over the swatch, while the cell itself still holds it.
    Look.Text.clear();
    return;
  }
  const std::int32_t style = StyleOfCell(text);
  // The number is the fallback look: it stays when the style lies outside 0 to kDscrStyleCount - 1
  // or when the sample cannot be painted.
  Look.Text = std::to_string(style);
  if (style < 0 || style >= kDscrStyleCount) return;
  // The style column cannot be selected itself, so the sample also counts as selected when its row
  // is the current one. The parameter Row hides the method, hence this->.
  const bool selected = Selected || Row == this->Row();
  std::unique_ptr<TBitmap>& sample = samples_[selected ? 1 : 0][static_cast<std::size_t>(style)];
  const int width = ColWidths(Col);
  const int height = RowHeights(Row);
  // Samples are cached by selection state and style and painted again only when the cell's size
  // differs. Look.Picture gets a bare pointer, so the bitmap must stay in samples_ while the cell
  // is drawn.
  if (!sample || sample->Width() != width || sample->Height() != height) {
    sample = std::make_unique<TBitmap>(width, height);
    if (!FillStylePicker().PaintStyle(sample->Canvas(), style, {0, 0, width, height}, selected)) {
      // An unpainted bitmap must not stay in the cache, or the next drawing would take it for a
      // finished sample.
      sample.reset();
      return;
    }
  }
  Look.Picture = sample.get();
  Look.Text.clear();
}

// --- TRasterDscrColorsWnd ---

TRasterDscrColorsWnd::TRasterDscrColorsWnd(TDescriptiveRaster& Raster) : raster_(Raster) {
  using namespace rasterdscrcolorswnd;
  SetName("RasterDscrColorsWnd");
  SetCaption(kDscrColorsCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetShowHint(true);
  // The side column starts at 8 + 412 + 8 = 428, which makes the client width 428 + 112 + 8 = 548.
  const int sideLeft = kMargin + kGridWidth + 8;
  const int width = sideLeft + kSideWidth + kMargin;
  SetClientWidth(width);

  PalettesLabel = Create<TLabel>(this, "PalettesLabel");
  PalettesLabel->SetBounds(kMargin, 12, 48, 16);
  PalettesLabel->SetCaption("&Paleta:");
  PalettesCombo = Create<TComboBox>(this, "PalettesCombo");
  PalettesCombo->SetStyle(TComboBoxStyle::DropDownList);
  // Sorting means that an index in the list is not an index in Palettes; the way from an entry to
  // its palette is the object pointer stored with it.
  PalettesCombo->SetSorted(true);
  PalettesCombo->SetBounds(kMargin + 52, 8, 232, 24);
  PalettesLabel->SetFocusControl(PalettesCombo);
  AddPaletteBtn = Create<TButton>(this, "AddPaletteBtn");
  AddPaletteBtn->SetBounds(kMargin + 292, 8, 112, kButtonHeight);
  AddPaletteBtn->SetCaption("&Nowa paleta...");
  AddPaletteBtn->SetHint("Dodaj nową palete kolorów");
  DelPaletteBtn = Create<TButton>(this, "DelPaletteBtn");
  DelPaletteBtn->SetBounds(sideLeft, 8, kSideWidth, kButtonHeight);
  DelPaletteBtn->SetCaption("&Usuń paletę");
  DelPaletteBtn->SetHint("Usuń palete kolorów");

  Grid = Create<TDscrPaletteGrid>(this, "Grid");
  Grid->SetBounds(kMargin, kGridTop, kGridWidth, kGridHeight);
  Grid->SetColCount(5);
  Grid->SetRowCount(2);
  Grid->SetFixedRows(1);
  Grid->SetFixedCols(0);
  Grid->SetDefaultRowHeight(20);
  Grid->SetOptions(goEditing);
  Grid->SetDataGridOptions(dgoAppendRow | dgoInsertRow | dgoDeleteRow);
  Grid->SetRowCountMin(2);
  for (int c = 0; c < 5; ++c) {
    Grid->Columns().Items(c).Title().SetCaption(kTitles[c]);
    Grid->SetColWidths(c, kColumnWidths[c]);
  }
  // Only the two value columns are selected and typed in.
  Grid->OnSelectCell = [](TComponent&, int Col, int, bool& CanSelect) { CanSelect = CanSelect && Col <= 1; };
  // A new row shows black, black and style 1, as it is stored.
  Grid->AfterInsert = [this](TComponent&, int Row) {
    Grid->SetCells(2, Row, "0");
    Grid->SetCells(3, Row, "0");
    Grid->SetCells(4, Row, "1");
  };

  // Each entry refers to the member pointer itself, so the loop below fills Add, Delete and the
  // others. The click handlers are attached after it and need those members set.
  struct {
    TButton*& Button;
    const char* Name;
    const char* Caption;
    const char* Hint;
  } const side[] = {
      {Add, "Add", "&Dodaj przedział", "Dodaj nowy przedział (Ctrl-Ins)"},
      {Delete, "Delete", "Usuń p&rzedział", "Usuń przedział (Ctrl-Del)"},
      {Color1, "Color1", "Kolor p&oczątkowy...", "Zmień kolor początkowy"},
      {Color2, "Color2", "Kolor &końcowy...", "Zmień kolor końcowy"},
      {Style, "Style", "W&ypełnienie...", "Zmień rodzaj wypełnienia"},
  };
  int top = kGridTop;
  for (const auto& b : side) {
    b.Button = Create<TButton>(this, b.Name);
    b.Button->SetBounds(sideLeft, top, kSideWidth, kButtonHeight);
    b.Button->SetCaption(b.Caption);
    b.Button->SetHint(b.Hint);
    top += kButtonHeight + 6;
  }

  const int bottom = kGridTop + kGridHeight + 10;
  OkBtn = MakeOkButton(*this, kMargin, bottom);
  CancelBtn = MakeCancelButton(*this, width - kMargin - 88, bottom);
  SetClientHeight(bottom + kButtonHeight + kMargin);
  ColorDialog = Create<TColorDialog>(this, "ColorDialog");
  ColorDialog->SetFullOpen(true);

  PalettesCombo->OnChange = [this](TComponent&) { SelectionChanged(); };
  AddPaletteBtn->OnClick = [this](TComponent&) { AddPaletteBtnClick(); };
  DelPaletteBtn->OnClick = [this](TComponent&) { DelPaletteBtnClick(); };
  Add->OnClick = [this](TComponent&) { AddClick(); };
  Delete->OnClick = [this](TComponent&) { DeleteClick(); };
  Color1->OnClick = [this](TComponent&) { Color1Click(); };
  Color2->OnClick = [this](TComponent&) { Color2Click(); };
  Style->OnClick = [this](TComponent&) { StyleClick(); };
  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    // Apply returning false keeps the window open, with the rows still in the grid for correction.
    if (ModalResult() == mrOk) CanClose = Apply();
  };
  // Enter on the grid, or in its cell editor, is OK as anywhere else in the
  // window (the cell being edited is taken as it stands).
  OnDialogKey = [this](TComponent&, std::uint16_t& Key, TShiftState Shift) {
    if (Key != VK_RETURN || Shift != 0) return;
    TWinControl* focused = ActiveControl();
    if (focused != Grid && focused != &Grid->InplaceEditor()) return;
    // Clearing the key marks it as used before OK is clicked, so that Enter is not handled a
    // second time.
    Key = 0;
    OkBtn->Click();
  };

  ReadPalettes();
  // The list gets raw pointers. They stay valid when Palettes grows, because the vector moves the
  // owning pointers and not the palettes.
  for (const auto& p : Palettes) PalettesCombo->Items().Add(p->PaletteName, p.get());
  int index = PalettesCombo->Items().IndexOf(std::string(TrimBlanks(raster_.PaletteName)));
  // A raster naming no known palette falls back to the first entry in sorted order, which exists
  // because ReadPalettes leaves at least one palette.
  if (index < 0) index = 0;
  PalettesCombo->SetItemIndex(index);
  ShowPalette(static_cast<TDescriptivePalette*>(PalettesCombo->Items().Objects(index)));
  Grid->SetCol(0);
  SetActiveControl(Grid);
}

TRasterDscrColorsWnd::~TRasterDscrColorsWnd() = default;

// Fills Palettes with the sections that can be read and pass Validate, and makes sure that the
// list does not end up empty. Errors are swallowed at two levels: the inner one costs a single
// section, the outer one ends the reading but keeps what was already collected.
void TRasterDscrColorsWnd::ReadPalettes() {
  const std::string path = raster_.FullRcdPath();
  if (!path.empty()) {
    try {
      const TIniFile ini(path);
      for (const std::string& section : ini.ReadSections()) {
        if (TrimBlanks(section).empty()) continue;
        try {
          std::unique_ptr<TDescriptivePalette> palette = ReadPaletteSection(ini, path, section);
          palette->Validate();
          Palettes.push_back(std::move(palette));
        } catch (const std::exception&) {
          // A faulty palette is dropped; the others are kept.
        }
      }
    } catch (const std::exception&) {
      // An unreadable file holds no palette.
    }
  }
  if (Palettes.empty()) {
    // The stand-by palette takes the name the raster already asks for, or "1" when that is blank,
    // so the constructor's search by name finds it. It exists in memory only until OK.
    std::string name(TrimBlanks(raster_.PaletteName));
    if (name.empty()) name = "1";
    auto palette = std::make_unique<TDescriptivePalette>(path, name);
    palette->Items.push_back(TDescriptivePaletteItem::CreateDefault());
    Palettes.push_back(std::move(palette));
  }
}

void TRasterDscrColorsWnd::StoreGrid() {
  using namespace rasterdscrcolorswnd;
  if (Shown == nullptr) return;
  // The editor is closed before the cells are read, so that a value still being typed is part of
  // what is stored.
  Grid->HideEditor();
  // Built aside: a faulty row leaves the palette as it was.
  std::vector<std::unique_ptr<TDescriptivePaletteItem>> items;
  for (int r = Grid->FixedRows(); r < Grid->RowCount(); ++r) {
    try {
      // Rebuilds the text form of an item: lower, upper, both colours in hex, style. Cells "0",
      // "10", "255", "0" and "1" give "0,10,0000FF,000000,1"; an empty lower cell gives
      // ",10,0000FF,000000,1", an open bound.
      const std::string line = ValueOfCell(Grid->Cells(0, r)) + "," + ValueOfCell(Grid->Cells(1, r)) + "," +
                               HexColour(ColourOfCell(Grid->Cells(2, r))) + "," +
                               HexColour(ColourOfCell(Grid->Cells(3, r))) + "," +
                               std::to_string(StyleOfCell(Grid->Cells(4, r)));
      items.push_back(std::make_unique<TDescriptivePaletteItem>(line));
    } catch (const std::exception&) {
      // Moves to the faulty row, so the user sees it when the caller reports the rethrown error.
      Grid->SetRow(r);
      throw;
    }
  }
  Shown->Items = std::move(items);
}

// StoreGrid may throw, and then Shown and the grid are still those of the old palette;
// SelectionChanged relies on that order. Passing the palette already shown is allowed: its rows
// are stored and loaded again.
void TRasterDscrColorsWnd::ShowPalette(TDescriptivePalette* Palette) {
  StoreGrid();
  Shown = Palette;
  if (Shown == nullptr) return;
  // An empty palette still gets one blank row, since the grid keeps at least its header and one
  // data row.
  const int rows = std::max<int>(1, static_cast<int>(Shown->Items.size()));
  Grid->HideEditor();
  Grid->SetRowCount(Grid->FixedRows() + rows);
  for (int r = 0; r < rows; ++r) {
    const int row = Grid->FixedRows() + r;
    if (static_cast<std::size_t>(r) >= Shown->Items.size()) {
      for (int c = 0; c < 5; ++c) Grid->SetCells(c, row, "");
      continue;
    }
    const TDescriptivePaletteItem& item = *Shown->Items[static_cast<std::size_t>(r)];
    // An open bound is shown as an empty cell, which keeps it apart from a bound of 0; StoreGrid
    // turns it back the same way.
    Grid->SetCells(0, row, item.OpenLower ? std::string() : RealToTextSignificant(item.Lower));
    Grid->SetCells(1, row, item.OpenUpper ? std::string() : RealToTextSignificant(item.Upper));
    Grid->SetCells(2, row, std::to_string(item.StartColour));
    Grid->SetCells(3, row, std::to_string(item.EndColour));
    Grid->SetCells(4, row, std::to_string(item.Style));
  }
  Grid->SetRow(Grid->FixedRows());
  Grid->Invalidate();
}

// Lets a conversion error through on purpose of its two callers: SelectionChanged restores the
// list, while Apply reports it and refuses to close.
void TRasterDscrColorsWnd::PalettesComboChange() {
  const int index = PalettesCombo->ItemIndex();
  if (index < 0) return;
  ShowPalette(static_cast<TDescriptivePalette*>(PalettesCombo->Items().Objects(index)));
}

bool TRasterDscrColorsWnd::SelectionChanged() {
  try {
    PalettesComboChange();
    return true;
  } catch (const std::exception& e) {
    // The list goes back to the palette whose rows are still in the grid.
    PalettesCombo->SetItemIndex(PalettesCombo->Items().IndexOfObject(Shown));
    rasterdscrcolorswnd::ShowError(e);
    return false;
  }
}

// The new row gets its colours and style from the AfterInsert handler set in the constructor.
void TRasterDscrColorsWnd::AddClick() { Grid->InsertRow(Grid->Row()); }

void TRasterDscrColorsWnd::DeleteClick() { Grid->MoveOrDeleteRow(Grid->Row()); }

// Shared by both colour columns, Col being 2 or 3. The choice is written into the cell as a
// decimal number, the form ColourOfCell reads back; the palette itself changes only at the next
// StoreGrid.
void TRasterDscrColorsWnd::ChangeColour(int Col) {
  const int row = Grid->Row();
  // Keeps the header row, or a position outside the grid, from being taken as an interval.
  if (row < Grid->FixedRows() || row >= Grid->RowCount()) return;
  ColorDialog->SetColor(rasterdscrcolorswnd::ColourOfCell(Grid->Cells(Col, row)));
  if (!ColorDialog->Execute()) return;
  Grid->SetCells(Col, row, std::to_string(ColorDialog->Color() & 0xFFFFFFu));
  Grid->Invalidate();
}

void TRasterDscrColorsWnd::Color1Click() { ChangeColour(2); }

void TRasterDscrColorsWnd::Color2Click() { ChangeColour(3); }

void TRasterDscrColorsWnd::StyleClick() {
  const int row = Grid->Row();
  if (row < Grid->FixedRows() || row >= Grid->RowCount()) return;
  std::int32_t style = rasterdscrcolorswnd::StyleOfCell(Grid->Cells(4, row));
  // style goes in as the current choice and comes back as the new one; a false result leaves the
  // cell alone.
  if (!FillStylePicker().PickStyle(style, kDscrStyleCount)) return;
  Grid->SetCells(4, row, std::to_string(style));
  Grid->Invalidate();
}

// Checks the name in three steps, blank, already listed, and not storable, before anything is
// created, so a refused name leaves the palettes and the list unchanged.
void TRasterDscrColorsWnd::AddPaletteBtnClick() {
  std::string name;
  if (!InputQuery("Dodawanie nowej palety", "Podaj nazwe nowej palety", name)) return;
  // The palette file keeps its section names trimmed; an empty one cannot
  // be written.
  name = std::string(TrimBlanks(name));
  if (name.empty()) return;
  if (PalettesCombo->Items().IndexOf(name) >= 0) {
    rasterdscrcolorswnd::Refuse(kPaletteExists);
    return;
  }
  if (const std::string bad = rasterdscrcolorswnd::BadPaletteName(name); !bad.empty()) {
    rasterdscrcolorswnd::Refuse(bad);
    return;
  }
  auto palette = std::make_unique<TDescriptivePalette>(raster_.FullRcdPath(), name);
  palette->Items.push_back(TDescriptivePaletteItem::CreateDefault());
  // Taken before the move, after which palette is null; the list needs the plain pointer.
  TDescriptivePalette* added = palette.get();
  Palettes.push_back(std::move(palette));
  // Add returns the place the sorted list gave the name, which is the index to select.
  PalettesCombo->SetItemIndex(PalettesCombo->Items().Add(name, added));
  // When the grid holds a faulty row the switch fails and the list returns to the old palette; the
  // new one stays available in it.
  SelectionChanged();
}

// Keeping at least one palette is what lets the code below select entry 0 without a test.
void TRasterDscrColorsWnd::DelPaletteBtnClick() {
  if (Palettes.size() <= 1) {
    rasterdscrcolorswnd::Refuse(kLastPalette);
    return;
  }
  // Found by identity and not by index, since Palettes is in reading order and the list is sorted.
  const auto gone =
      std::find_if(Palettes.begin(), Palettes.end(), [this](const auto& p) { return p.get() == Shown; });
  if (gone == Palettes.end()) return;
  const int index = PalettesCombo->Items().IndexOfObject(Shown);
  // The list entry goes before the palette is freed, as it holds a raw pointer to it.
  if (index >= 0) PalettesCombo->Items().Delete(index);
  // Freed without the grid stored into it.
  Shown = nullptr;
  Palettes.erase(gone);
  PalettesCombo->SetItemIndex(0);
  // With Shown null, StoreGrid returns at once, so the rows of the deleted palette are dropped and
  // not stored into another one.
  ShowPalette(static_cast<TDescriptivePalette*>(PalettesCombo->Items().Objects(0)));
}

bool TRasterDscrColorsWnd::Apply() {
  const std::string path = raster_.FullRcdPath();
  std::optional<TIniFile> ini;
  try {
    // Stores the grid into the shown palette first, so the last edits are validated and written
    // with the rest. A faulty row throws here, before the file is opened.
    PalettesComboChange();
    // A palette the raster could not read back is not written.
    for (const auto& p : Palettes) p->Validate();
    // A raster without a palette path ends in the general handler below, with the message alone
    // and no file touched.
    if (path.empty()) throw ETvError(std::string(kPaletteSaveFailure));
    ini.emplace(path);
    std::vector<const TDescriptivePalette*> palettes;
    for (const auto& p : Palettes) palettes.push_back(p.get());
    WritePaletteSections(*ini, palettes);
    ini->UpdateFile();
  } catch (const EIniFileError& e) {
    // ini is set only once the file was opened; from then on a failure has to give up the changes
    // it holds.
    if (ini) ini->DiscardChanges();
    rasterdscrcolorswnd::ShowError(ETvError(kPaletteSaveFailure + path + "\r\n" + e.what()));
    return false;
  } catch (const std::exception& e) {
    if (ini) ini->DiscardChanges();
    rasterdscrcolorswnd::ShowError(e);
    return false;
  }
  // Done last, so a failed save leaves the raster with the palette name it had.
  raster_.PaletteName = PalettesCombo->Text();
  return true;
}

// True means that Apply succeeded, since the close query lets OK through only then.
bool RunDescriptiveColorsWnd(TDescriptiveRaster& Raster) {
  auto window = MakeForm<TRasterDscrColorsWnd>(Raster);
  return window->ShowModal() == mrOk;
}
