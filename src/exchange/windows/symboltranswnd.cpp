/*
 * Edits a transcription table in a grid that works on a copy of the entries' text. The constructor
 * copies the entries into the grid, and ShowNames, directly or through ShowSymbols or
 * ShowLineTypes, then fills the list of program names, which also decides the colour of the DXF
 * names. SelectName copies a list name into the grid, and only SaveTable, reached through OK,
 * carries the program column back into the entries and on to the file. Cancelling therefore leaves
 * the entries as the last SaveTable left them.
 */
#include "exchange/windows/symboltranswnd.h"

#include <algorithm>
#include <exception>

#include "exchange/dxf/namefiles.h"
#include "exchange/sublayer/exchangefile.h"
#include "exchange/windows/windowparts.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

// The grid: the DXF names the program does not know in red, and only the
// program's column selectable.
class TSymbolTransWnd::TGrid : public TStringGrid {
 public:
  explicit TGrid(const TSymbolTransWnd& Owner) : owner_(Owner) {}

 protected:
  void GetCellLook(int col, int row, bool selected, bool focused, TGridCellLook& look) override {
    TStringGrid::GetCellLook(col, row, selected, focused, look);
    // The header row keeps the base look. The colour is worked out at each painting, so it follows
    // the list's present content without being stored.
    if (col == kDxfColumn && row >= FixedRows()) {
      look.HasFont = true;
      look.Font.Color = owner_.KnownName(look.Text) ? clBlack : clRed;
    }
  }

 private:
  const TSymbolTransWnd& owner_;
};

namespace symboltranswnd {

constexpr int kGridWidth = 360;
constexpr int kListLeft = kGridWidth + 16;
constexpr int kListWidth = 200;
constexpr int kHeight = 320;

}  // namespace symboltranswnd

TSymbolTransWnd::TSymbolTransWnd(TStrSOList& Entries, std::string FileName)
    : entries_(Entries), fileName_(std::move(FileName)) {
  SetCaption(kCaption);
  SetPosition(TPosition::ScreenCenter);
  SetBorderStyle(TFormBorderStyle::Dialog);

  // The grid's painting calls KnownName, which reads AllList; that is still null here, so nothing
  // may paint the grid before the list is made below.
  Viewer = Create<TGrid>(this, "Viewer", *this);
  Viewer->SetBounds(8, 8, symboltranswnd::kGridWidth, symboltranswnd::kHeight);
  Viewer->SetColCount(3);
  Viewer->SetFixedCols(0);
  Viewer->SetFixedRows(1);
  // One row for the header and at least one below it, so that row 1, made current further down,
  // exists for an empty table too: 0 entries give 2 rows, 5 give 6.
  Viewer->SetRowCount(1 + std::max(Entries.Count(), 1));
  Viewer->SetColWidths(kDxfColumn, 140);
  Viewer->SetColWidths(kCountColumn, 50);
  Viewer->SetColWidths(kProgramColumn, 140);
  Viewer->SetOptions(goEditing);
  Viewer->SetCells(kDxfColumn, 0, "DXF");
  Viewer->SetCells(kCountColumn, 0, "Ilość");
  Viewer->SetCells(kProgramColumn, 0, "TOLVIKA");
  for (std::int32_t i = 0; i < Entries.Count(); ++i) {
    // Items hands out untyped pointers; the cast relies on the list holding nothing but
    // TTransEntry objects.
    const auto* e = static_cast<const TTransEntry*>(Entries.Items(i));
    Viewer->SetCells(kDxfColumn, i + 1, e->Key);
    Viewer->SetCells(kCountColumn, i + 1, std::to_string(e->Count));
    Viewer->SetCells(kProgramColumn, i + 1, e->Value);
  }
  Viewer->OnSelectCell = [](TComponent&, int col, int, bool& canSelect) { canSelect = col == kProgramColumn; };
  Viewer->SetRow(1);
  Viewer->SetCol(kProgramColumn);

  AllList = Create<TListBox>(this, "AllList");
  Lab = exchangewindows::LabelFor(*this, *this, "Lab", kSymbolsLabel, symboltranswnd::kListLeft, 8, symboltranswnd::kListWidth, AllList);
  AllList->SetBounds(symboltranswnd::kListLeft, 26, symboltranswnd::kListWidth, symboltranswnd::kHeight - 52);
  AllList->SetSorted(true);
  AllList->SetHint(kListHint);
  AllList->SetShowHint(true);
  AllList->OnDblClick = [this](TComponent&) { SelectName(); };
  SelectBtn = Create<TButton>(this, "SelectBtn");
  // Ends level with the grid: 320 - 17 = 303, plus 25 is 328, the same as the grid's 8 + 320.
  SelectBtn->SetBounds(symboltranswnd::kListLeft, symboltranswnd::kHeight - 17, symboltranswnd::kListWidth, 25);
  SelectBtn->SetCaption("&Przepisz nazwę do tabeli");
  SelectBtn->OnClick = [this](TComponent&) { SelectName(); };

  const int top = symboltranswnd::kHeight + 18;
  OkButton = Create<TButton>(this, "OkButton");
  OkButton->SetBounds(symboltranswnd::kListLeft + symboltranswnd::kListWidth - 196, top, 95, 25);
  OkButton->SetCaption("OK");
  OkButton->SetDefault(true);
  OkButton->SetModalResult(mrOk);
  // The button's result is mrOk, and OkClick replaces it with mrNone when saving fails.
  OkButton->OnClick = [this](TComponent&) { OkClick(); };
  CancelButton = Create<TButton>(this, "CancelButton");
  CancelButton->SetBounds(symboltranswnd::kListLeft + symboltranswnd::kListWidth - 95, top, 95, 25);
  CancelButton->SetCaption("Anuluj");
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  SetClientWidth(symboltranswnd::kListLeft + symboltranswnd::kListWidth + 8);
  SetClientHeight(top + 33);
  SetActiveControl(Viewer);
}

TSymbolTransWnd::~TSymbolTransWnd() = default;

void TSymbolTransWnd::ShowNames(const std::vector<std::string>& Names, bool LineTypes) {
  // Cleared first, so that a repeated call replaces the names instead of adding to them.
  AllList->Items().Clear();
  for (const std::string& name : Names) AllList->Items().Add(name);
  if (LineTypes) AllList->Items().Add(kLayerDefault);
  SetCaption(LineTypes ? kLineCaption : kCaption);
  Lab->SetCaption(LineTypes ? kLinesLabel : kSymbolsLabel);
  // The DXF names' colours depend on the list just changed, so the grid has to be painted again.
  Viewer->Invalidate();
}

void TSymbolTransWnd::ShowSymbols(const TSymbolManager& Library) {
  TStrings names;
  Library.FillStrings(names);
  ShowNames(names.ToVector(), false);
}

void TSymbolTransWnd::ShowLineTypes(const TLineManager& Library) {
  TStrings names;
  Library.FillStrings(names);
  ShowNames(names.ToVector(), true);
}

// Until ShowNames has filled the list, no name is found and every DXF name counts as unknown.
bool TSymbolTransWnd::KnownName(const std::string& Name) const { return AllList->Items().IndexOf(Name) >= 0; }

void TSymbolTransWnd::SelectName() {
  const int index = AllList->ItemIndex();
  // Nothing is copied without a chosen name, or while the current row is the header.
  if (index < 0 || Viewer->Row() < Viewer->FixedRows()) return;
  const std::string& name = AllList->Items().Strings(index);
  // The default entry is recognised by its text, because the sorted list gives it no fixed
  // position; the table gets the bare "0" for it.
  Viewer->SetCells(kProgramColumn, Viewer->Row(), name == kLayerDefault ? "0" : name);
}

bool TSymbolTransWnd::SaveTable() {
  // Entry i sits in grid row i + 1, below the header. The entries are updated first because the
  // file's lines are built from them; the spare row of an empty table is never read.
  for (std::int32_t i = 0; i < entries_.Count() && i + 1 < Viewer->RowCount(); ++i)
    static_cast<TTransEntry*>(entries_.Items(i))->Value = Viewer->Cells(kProgramColumn, i + 1);
  // Without a real file name the updated entries are the whole result, and this counts as success.
  if (fileName_.empty() || fileName_ == kTemporary) return true;
  TExchangeOutFile file(fileName_);
  if (!file.Create()) {
    MessageBox(kCannotCreate + fileName_, "", MB_ICONERROR);
    return false;
  }
  try {
    for (std::int32_t i = 0; i < entries_.Count(); ++i) {
      const auto* e = static_cast<const TTransEntry*>(entries_.Items(i));
      // The texts are UTF-8 in memory and are converted to code page 1250 for the file.
      file.WriteLine(Utf8ToCp1250(TransFileLine(e->Value, e->Key)));
    }
    // Closed inside the try, so that an exception raised while closing is reported like one from
    // writing.
    file.Close();
  } catch (const std::exception& error) {
    file.Abandon();
    MessageBox(error.what(), "", MB_ICONERROR);
    return false;
  }
  return true;
}

void TSymbolTransWnd::OkClick() {
  if (!SaveTable()) SetModalResult(mrNone);
}
