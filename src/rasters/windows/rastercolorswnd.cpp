/*
 * Edits the palette of a tiled raster through a working copy. The constructor copies the palette
 * into entries_, sorted by pixel count, with each entry remembering its palette index; the grids
 * ask for their colours through Swatch callbacks as they paint. The click handlers change the copy
 * and call SetChanged, and ApplyChanges writes it back by index on OK or from RefreshClick.
 * Colours in userColors_ reach the raster only by being copied into entries. The selecting variant
 * hides the editing panels and reports the palette index of the chosen row.
 */
#include "rasters/windows/rastercolorswnd.h"

#include <algorithm>
#include <utility>

#include "controls/dialogbuttons.h"
#include "controls/smallwnd.h"
#include "foundation/text/numtext.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdi.h"
#include "rasters/formats/tvnformat.h"
#include "rasters/tiled/newraster.h"
#include "shell/document/nmdichild.h"
#include "view/core/tvview.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace rastercolorswnd {

constexpr int kListLeft = 8, kListTop = 8, kListWidth = 440, kListHeight = 330;
constexpr int kRightLeft = kListLeft + kListWidth + 8, kRightWidth = 200;
constexpr int kButtonsTop = kListTop + kListHeight + 8;

// A grid whose cells may be painted as colour swatches.
class TSwatchGrid : public TStringGrid {
public:
  // The colour of the swatch in (Col, Row), or false for a cell of text.
  std::function<bool(int Col, int Row, std::uint32_t& Colour)> Swatch;

protected:
  // The base class sets the usual look first and only the brush is replaced after it, so the rest
  // of the look stays as for a text cell. Title rows never ask Swatch.
  void GetCellLook(int Col, int Row, bool Selected, bool Focused, TGridCellLook& Look) override {
    TStringGrid::GetCellLook(Col, Row, Selected, Focused, Look);
    std::uint32_t colour = 0;
    if (Row >= FixedRows() && Swatch && Swatch(Col, Row, colour)) {
      Look.HasBrush = true;
      // Keeps the low 24 bits, the three colour bytes: 0xFF102030 becomes 0x102030.
      Look.Brush = colour & 0xFFFFFFu;
    }
  }
};

TSwatchGrid* MakeGrid(TWinControl& Parent, const char* Name, std::initializer_list<std::pair<const char*, int>> Columns) {
  auto* grid = Parent.Create<TSwatchGrid>(&Parent, Name);
  grid->SetFixedCols(0);
  grid->SetColCount(static_cast<int>(Columns.size()));
  // Two rows come first, so that the fixed title row set next leaves one ordinary row below it.
  grid->SetRowCount(2);
  grid->SetFixedRows(1);
  grid->SetDefaultRowHeight(20);
  grid->SetOptions(goRowSelect);
  int col = 0;
  for (const auto& [title, width] : Columns) {
    grid->SetCells(col, 0, title);
    grid->SetColWidths(col++, width);
  }
  return grid;
}

TButton* MakeButton(TWinControl& Parent, const char* Name, const char* Caption, const char* Hint, int Left, int Top,
                    int Width, int Height = 25) {
  auto* button = Parent.Create<TButton>(&Parent, Name);
  button->SetBounds(Left, Top, Width, Height);
  button->SetCaption(Caption);
  // A null Hint leaves the hint switched off, as for the arrow buttons.
  if (Hint != nullptr) {
    button->SetHint(Hint);
    button->SetShowHint(true);
  }
  return button;
}

TPanel* MakePanel(TWinControl& Parent, const char* Name, int Left, int Top, int Width, int Height) {
  auto* panel = Parent.Create<TPanel>(&Parent, Name);
  panel->SetBounds(Left, Top, Width, Height);
  panel->SetBevelOuter(TBevelCut::None);
  return panel;
}

// Returns a reference, so the same function serves for setting and for calling the hook. The
// static inside is made on first use, whichever caller comes first.
std::function<void()>& RedrawHook() {
  static std::function<void()> hook;
  return hook;
}

// A hook replaces the default redraw, it does not add to it. Without one the active child's view
// is redrawn, and nothing happens when there is no child or it has no view.
void RedrawActiveView() {
  if (RedrawHook()) {
    RedrawHook()();
    return;
  }
  if (TNMDIChild* child = ActiveNMDIChild(); child != nullptr && child->DocumentView() != nullptr)
    child->DocumentView()->StartRedraw();
}

}  // namespace rastercolorswnd

// Puts the most used colours first. The comparison must stay strict: with >= two equal counts
// would each come before the other, which sorting does not allow.
bool ComparePalEntries(const TPalEntry& A, const TPalEntry& B) { return A.PixelCount > B.PixelCount; }

// An empty function brings back the default redraw, since RedrawActiveView tests the hook before
// calling it.
void SetRasterColorsRedraw(std::function<void()> Redraw) { rastercolorswnd::RedrawHook() = std::move(Redraw); }

TRasterColorsWnd::TRasterColorsWnd(TNewRaster& Raster) : TRasterColorsWnd(Raster, false) {}

// Both variants build the same controls and handlers; Select changes only the caption, the width
// and whether the two panels are visible.
TRasterColorsWnd::TRasterColorsWnd(TNewRaster& Raster, bool Select) : raster_(Raster) {
  using namespace rastercolorswnd;
  SetCaption(Select ? kSelectRasterColorCaption : kRasterColorsCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientHeight(kButtonsTop + 33);

  const std::vector<tvn::TColorEntry>& palette = Raster.Palette.Entries;
  entries_.reserve(palette.size());
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const tvn::TColorEntry& e = palette[i];
    // The colour goes in twice: Color stays as the value to restore, NewColor takes the edits. The
    // index is stored because the sort moves entries: pixel counts 5, 90, 5 end up as palette
    // indices 1, 0, 2.
    entries_.push_back(TPalEntry{e.EntryColor, e.EntryColor, e.Description, e.Transparent != 0, e.PixelCount,
                                 static_cast<std::int32_t>(i)});
  }
  // Equal counts keep the palette's order.
  std::stable_sort(entries_.begin(), entries_.end(), ComparePalEntries);

  auto* viewer = MakeGrid(*this, "Viewer", {{"%", 56}, {"Kolor", 64}, {"Nowy", 63}, {"Opis", 169}, {"Przeźr.", 64}});
  Viewer = viewer;
  Viewer->SetBounds(kListLeft, kListTop, kListWidth, kListHeight);
  // One title row plus the entries; an empty palette still gets one blank row.
  Viewer->SetRowCount(static_cast<int>(std::max<std::size_t>(entries_.size(), 1)) + 1);
  for (std::size_t row = 0; row < entries_.size(); ++row) FillRow(row);
  // Grid row 1 is entry 0. Row 0 would wrap to a huge unsigned number and fail the bounds test, as
  // does the blank row of an empty palette. The colours are read while painting, so a repaint is
  // enough to show a change.
  viewer->Swatch = [this](int Col, int Row, std::uint32_t& Colour) {
    const std::size_t r = static_cast<std::size_t>(Row - 1);
    if ((Col != 1 && Col != 2) || r >= entries_.size()) return false;
    Colour = Col == 1 ? entries_[r].Color : entries_[r].NewColor;
    return true;
  };

  EditPanel = MakePanel(*this, "EditPanel", kRightLeft, kListTop, kRightWidth, 180);
  Color = MakeButton(*EditPanel, "Color", "Zmień &kolor...", "Zmień kolor", 0, 0, kRightWidth);
  EditDescr = MakeButton(*EditPanel, "EditDescr", "Zmień &opis...", "Zmień opis", 0, 29, kRightWidth);
  TransparentBtn = MakeButton(*EditPanel, "TransparentBtn", "Zmień &przeźroczystość", "Zmień przeźroczystość", 0, 58,
                              kRightWidth);
  PrimaryColorBtn = MakeButton(*EditPanel, "PrimaryColorBtn", "Przywróć ko&lor",
                               "Przywróć pierwotny kolor dla wybranej pozycji", 0, 87, kRightWidth);
  PrimaryColorsBtn = MakeButton(*EditPanel, "PrimaryColorsBtn", "Przywróć &wszystkie",
                                "Przywróć pierwotny kolor dla wszystkich pozycji", 0, 116, kRightWidth);
  Refresh = MakeButton(*EditPanel, "Refresh", "&Zastosuj", "Zastosuj zmiany i odśwież zawartość mapy", 0, 150,
                       kRightWidth);

  UserPanel = MakePanel(*this, "UserPanel", kRightLeft, kListTop + 190, kRightWidth, kListHeight - 190);
  auto* user = MakeGrid(*UserPanel, "UserPalette", {{"Kolor", 90}});
  UserPalette = user;
  UserPalette->SetBounds(0, 0, 112, kListHeight - 190);
  user->Swatch = [this](int Col, int Row, std::uint32_t& Colour) {
    const std::size_t r = static_cast<std::size_t>(Row - 1);
    if (Col != 0 || r >= userColors_.size()) return false;
    Colour = userColors_[r];
    return true;
  };
  Add = MakeButton(*UserPanel, "Add", "&Dodaj...", "Dodaj nowy kolor", 118, 0, 82, 24);
  Delete = MakeButton(*UserPanel, "Delete", "&Usuń", "Usuń wybrany kolor", 118, 27, 82, 24);
  ToUserPalette = MakeButton(*UserPanel, "ToUserPalette", ">", nullptr, 118, 54, 82, 24);
  ToPalette = MakeButton(*UserPanel, "ToPalette", "<", nullptr, 118, 81, 82, 24);
  SetPaletteBtn = MakeButton(*UserPanel, "SetPaletteBtn", "<<", nullptr, 118, 108, 82, 24);

  // The right edge of the content, from which the buttons are placed. It is 8 + 440 = 448 when
  // selecting and 456 + 200 = 656 otherwise, giving client widths of 456 and 664.
  const int right = Select ? kListLeft + kListWidth : kRightLeft + kRightWidth;
  SetClientWidth(right + 8);
  OkBtn = MakeOkButton(*this, right - 184, kButtonsTop, 88);
  CancelBtn = MakeCancelButton(*this, right - 88, kButtonsTop, 88);
  // The panels are hidden rather than left out, so the handlers set below have their buttons in
  // both variants.
  if (Select) {
    EditPanel->Hide();
    UserPanel->Hide();
  }

  Color->OnClick = [this](TComponent&) { ColorClick(); };
  EditDescr->OnClick = [this](TComponent&) { EditDescrClick(); };
  TransparentBtn->OnClick = [this](TComponent&) {
    if (TPalEntry* e = Selected()) {
      e->Transparent = !e->Transparent;
      SetChanged();
    }
  };
  PrimaryColorBtn->OnClick = [this](TComponent&) {
    if (TPalEntry* e = Selected()) {
      // ApplyChanges does not touch Color, so this returns to the colour the window opened with,
      // even after RefreshClick has written another one.
      e->NewColor = e->Color;
      SetChanged();
    }
  };
  PrimaryColorsBtn->OnClick = [this](TComponent&) {
    if (entries_.empty()) return;
    for (TPalEntry& e : entries_) e.NewColor = e.Color;
    SetChanged();
  };
  Refresh->OnClick = [this](TComponent&) { RefreshClick(); };
  Add->OnClick = [this](TComponent&) { AddClick(); };
  Delete->OnClick = [this](TComponent&) { DeleteClick(); };
  ToUserPalette->OnClick = [this](TComponent&) {
    if (TPalEntry* e = Selected()) {
      userColors_.push_back(e->NewColor);
      FillUserPalette();
    }
  };
  ToPalette->OnClick = [this](TComponent&) { ToPaletteClick(); };
  SetPaletteBtn->OnClick = [this](TComponent&) { SetPaletteClick(); };
  // Closing without OK drops only what has not been applied; changes already written by
  // RefreshClick stay in the raster. OK writes without a redraw of its own.
  OnClose = [this](TComponent&, TCloseAction&) {
    if (ModalResult() == mrOk) ApplyChanges();
  };
  SetActiveControl(Viewer);
}

std::vector<std::string> TRasterColorsWnd::RowTexts(std::size_t Row) const {
  const TPalEntry& e = entries_.at(Row);
  // Multiplied as doubles, because a large image can exceed 32 bits: 70000 by 70000 is 4.9 billion
  // pixels.
  const double pixels = static_cast<double>(raster_.Header.Width) * static_cast<double>(raster_.Header.Height);
  // 250 pixels of a 1000 by 500 image are 0.05 percent. The dash stands for an entry without a
  // positive count, and the test on pixels avoids dividing by zero.
  const std::string share = e.PixelCount > 0 && pixels > 0 ? RealToStr(e.PixelCount / pixels * 100.0, 3) : "-";
  // One text for each column of Viewer, in its order. The two colour columns stay empty because
  // Swatch paints them.
  return {share, "", "", e.Description, e.Transparent ? "tak" : "nie"};
}

void TRasterColorsWnd::FillRow(std::size_t Row) {
  const std::vector<std::string> texts = RowTexts(Row);
  for (std::size_t col = 0; col < texts.size(); ++col)
    Viewer->SetCells(static_cast<int>(col), static_cast<int>(Row) + 1, texts[col]);
}

void TRasterColorsWnd::FillUserPalette() {
  // At least one row below the title, empty when there are no colours.
  UserPalette->SetRowCount(static_cast<int>(std::max<std::size_t>(userColors_.size(), 1)) + 1);
  UserPalette->Invalidate();
}

// Takes off the title row and returns -1 for the title or for the blank row of an empty palette,
// so callers need only test the sign.
std::int32_t TRasterColorsWnd::SelectedRow() const {
  const int row = Viewer->Row() - 1;
  return row >= 0 && static_cast<std::size_t>(row) < entries_.size() ? row : -1;
}

// The pointer leads into entries_, which keeps its size once the constructor is done, so it stays
// good while a handler runs its dialog.
TPalEntry* TRasterColorsWnd::Selected() {
  const std::int32_t row = SelectedRow();
  return row < 0 ? nullptr : &entries_[static_cast<std::size_t>(row)];
}

void TRasterColorsWnd::SetChanged() {
  changed_ = true;
  for (std::size_t row = 0; row < entries_.size(); ++row) FillRow(row);
  // Needed besides the refill: a new colour changes no cell text, as the swatch cells hold empty
  // strings.
  Viewer->Invalidate();
}

void TRasterColorsWnd::ColorClick() {
  TPalEntry* e = Selected();
  if (e == nullptr) return;
  TColorDialog dialog;
  dialog.SetFullOpen(true);
  dialog.SetColor(e->NewColor);
  // Cancelling the dialog leaves both the entry and changed_ as they were.
  if (!dialog.Execute()) return;
  e->NewColor = dialog.Color();
  SetChanged();
}

void TRasterColorsWnd::EditDescrClick() {
  TPalEntry* e = Selected();
  if (e == nullptr) return;
  if (!TInputWnd::ExecuteOk("Zmiana opisu koloru", "Podaj nowy opis", e->Description)) return;
  // The length limit for the stored description is applied later, in ApplyChanges.
  SetChanged();
}

void TRasterColorsWnd::AddClick() {
  TColorDialog dialog;
  dialog.SetFullOpen(true);
  if (!dialog.Execute()) return;
  // Duplicates are not looked for: choosing the same colour twice gives two rows.
  userColors_.push_back(dialog.Color());
  FillUserPalette();
}

void TRasterColorsWnd::DeleteClick() {
  const int row = UserPalette->Row() - 1;
  // Also rejects the blank row that FillUserPalette keeps for an empty list.
  if (row < 0 || static_cast<std::size_t>(row) >= userColors_.size()) return;
  userColors_.erase(userColors_.begin() + row);
  FillUserPalette();
}

void TRasterColorsWnd::ToPaletteClick() {
  TPalEntry* e = Selected();
  const int row = UserPalette->Row() - 1;
  // Needs a valid row in both grids, the target in Viewer and the source in UserPalette.
  if (e == nullptr || row < 0 || static_cast<std::size_t>(row) >= userColors_.size()) return;
  e->NewColor = userColors_[static_cast<std::size_t>(row)];
  SetChanged();
}

void TRasterColorsWnd::SetPaletteClick() {
  if (userColors_.empty() || entries_.empty()) return;
  for (TPalEntry& e : entries_) {
    // Starts from NewColor, so earlier edits count in the match. A negative result leaves the
    // entry as it is.
    const int nearest = NearestPaletteIndex(userColors_, e.NewColor);
    if (nearest >= 0) e.NewColor = userColors_[static_cast<std::size_t>(nearest)];
  }
  SetChanged();
}

void TRasterColorsWnd::RefreshClick() {
  // Redraws only when something was written, so repeated clicks without edits cost nothing.
  if (ApplyChanges()) rastercolorswnd::RedrawActiveView();
}

// Writes the working copy into the palette and tells whether there was anything to write. Clearing
// changed_ makes a following OK do nothing more unless there are new edits.
bool TRasterColorsWnd::ApplyChanges() {
  if (!changed_) return false;
  // The drawing reads the palette: its redraw stops first.
  raster_.BeginChange();
  std::vector<tvn::TColorEntry>& palette = raster_.Palette.Entries;
  for (const TPalEntry& e : entries_) {
    // The indices date from when the window was made; one that no longer fits the palette is
    // skipped.
    if (e.Index < 0 || static_cast<std::size_t>(e.Index) >= palette.size()) continue;
    tvn::TColorEntry& entry = palette[static_cast<std::size_t>(e.Index)];
    // A transparent entry is displayed as 0, while EntryColor keeps its real colour, so making it
    // opaque again brings that colour back.
    entry.DisplayColor = e.Transparent ? 0 : e.NewColor;
    entry.EntryColor = e.NewColor;
    entry.Description = TruncateCp1250(e.Description, tvn::kColorDescriptionLength);
    entry.Transparent = e.Transparent ? 1 : 0;
  }
  raster_.Changed = true;
  // Comes after the loop, when the Transparent flags of all entries are final.
  raster_.UpdateTransparency();
  changed_ = false;
  Viewer->Invalidate();
  return true;
}

TSelectRasterColorWnd::TSelectRasterColorWnd(TNewRaster& Raster) : TRasterColorsWnd(Raster, true) {}

std::int32_t TSelectRasterColorWnd::SelectedIndex() const {
  const std::int32_t row = SelectedRow();
  // Turns the row in the sorted list back into a palette index: with pixel counts 5, 90, 5 the
  // first row gives 1.
  return row < 0 ? -1 : Entries()[static_cast<std::size_t>(row)].Index;
}

bool RunRasterColorsWnd(TNewRaster& Raster) { return MakeForm<TRasterColorsWnd>(Raster)->ShowModal() == mrOk; }

bool RunSelectRasterColorWnd(TNewRaster& Raster, std::int32_t& Index) {
  // The window is held in a variable because its selection is read after ShowModal returns.
  auto window = MakeForm<TSelectRasterColorWnd>(Raster);
  if (window->ShowModal() != mrOk) return false;
  const std::int32_t index = window->SelectedIndex();
  // OK with no entry selected counts as no choice. Index is written only on success, so the
  // caller's value survives a false result.
  if (index < 0) return false;
  Index = index;
  return true;
}
