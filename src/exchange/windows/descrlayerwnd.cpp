/*
 * Shows a table that assigns each DXF layer, separately for its linear and text elements, to a
 * layer and sublayer number, and stores the result in the caller's two lists and, when a file name
 * is given, in a description file. Edits live in the grid's cells until OK: SaveTable checks them,
 * copies them into the descriptors and then calls WriteFile, so Cancel drops them. Two rows with
 * the same DXF name are partners; edited_ remembers the row being typed in, and MatchRow carries
 * its assignment to the partner when the row is left.
 */
#include "exchange/windows/descrlayerwnd.h"

#include <algorithm>
#include <exception>
#include <set>

#include "exchange/dxf/namefiles.h"
#include "exchange/dxflayers/dxfeidescr.h"
#include "exchange/sublayer/exchangefile.h"
#include "foundation/text/numtext.h"
#include "foundation/text/textutil.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

// Finds the first layer, in the order of the catalogues and of their items, that has the wanted
// kind and name. Case is ignored and blanks around Name are dropped, so " roads " finds "ROADS". A
// blank name finds nothing, and a layer with the right name but the other kind is passed over.
TWarstwa* DxfLayerOfKind(const std::vector<TKatalogWarstw*>& Catalogues, const std::string& Name, bool Linear) {
  const std::string upper = UpperCase(std::string(TrimBlanks(Name)));
  if (upper.empty()) return nullptr;
  for (TKatalogWarstw* catalogue : Catalogues) {
    if (catalogue == nullptr) continue;
    for (int i = 0; i < catalogue->GetCount(); ++i) {
      auto* layer = dynamic_cast<TWarstwa*>(catalogue->GetItem(i));
      if (layer != nullptr && IsDxfLineLayer(*layer) == Linear && UpperCase(layer->Name) == upper) return layer;
    }
  }
  return nullptr;
}

// The grid: DXF names without a layer of their row's kind in red.
class TDescrLayerWnd::TGrid : public TStringGrid {
 public:
  explicit TGrid(const TDescrLayerWnd& Owner) : owner_(Owner) {}

 protected:
  void GetCellLook(int col, int row, bool selected, bool focused, TGridCellLook& look) override {
    TStringGrid::GetCellLook(col, row, selected, focused, look);
    // The test on RowDescr leaves out the blank row shown when there are no DXF layers.
    // HasOwnLayer searches on every drawing of the cell, so the colour needs no stored state.
    if (col == kDxfColumn && row >= FixedRows() && owner_.RowDescr(row) != nullptr) {
      look.HasFont = true;
      look.Font.Color = owner_.HasOwnLayer(row) ? clBlack : clRed;
    }
  }

 private:
  const TDescrLayerWnd& owner_;
};

namespace descrlayerwnd {

constexpr int kGridWidth = 430;
constexpr int kTreeLeft = kGridWidth + 16;
constexpr int kTreeWidth = 240;
constexpr int kHeight = 360;

// The row's kind in the grid.
const char* KindText(bool Linear) { return Linear ? "liniowa" : "tekstowa"; }

// The catalogue a node lies in; none when it lies in none.
TKatalogWarstw* CatalogueOf(TWarstwaOgolna* Node) {
  // The walk begins at Node itself, so a catalogue passed in is its own answer.
  for (TWarstwaOgolna* n = Node; n != nullptr; n = n->Owner)
    if (auto* catalogue = dynamic_cast<TKatalogWarstw*>(n)) return catalogue;
  return nullptr;
}

}  // namespace descrlayerwnd

// Rows keep pointers to the descriptors inside Linear and Texts, so both lists must outlive the
// window and must not lose entries while it is open.
TDescrLayerWnd::TDescrLayerWnd(TTvView& View, std::vector<TKatalogWarstw*> Checked, TDxfLayerList& Linear,
                               TDxfLayerList& Texts, std::string FileName)
    : checked_(std::move(Checked)), fileName_(std::move(FileName)) {
  using namespace descrlayerwnd;
  SetCaption(kCaption);
  SetPosition(TPosition::ScreenCenter);
  SetBorderStyle(TFormBorderStyle::Dialog);

  // One row per DXF layer and role, by name; the linear row first.
  std::set<std::string> names;
  // The set merges and sorts the names, which puts the two rows of one name next to each other;
  // Partner relies on that. Linear {A, B} and Texts {B, C} give the rows A linear, B linear, B
  // text, C text.
  for (const auto& [name, descr] : Linear) names.insert(name);
  for (const auto& [name, descr] : Texts) names.insert(name);
  for (const std::string& name : names) {
    if (auto at = Linear.find(name); at != Linear.end()) {
      // The kind is set from the list the descriptor came from, whatever it held before, because
      // later searches and checks go by this flag.
      at->second.Linear = true;
      rows_.push_back({name, &at->second});
    }
    if (auto at = Texts.find(name); at != Texts.end()) {
      at->second.Linear = false;
      rows_.push_back({name, &at->second});
    }
  }

  Viewer = Create<TGrid>(this, "Viewer", *this);
  Viewer->SetBounds(8, 8, kGridWidth, kHeight);
  Viewer->SetColCount(5);
  Viewer->SetFixedCols(0);
  Viewer->SetFixedRows(1);
  // One heading row plus at least one data row, so the fixed row is not the last one. With no DXF
  // layers the grid has 2 rows, and row 1 has no descriptor and cannot be selected.
  Viewer->SetRowCount(1 + std::max<int>(static_cast<int>(rows_.size()), 1));
  Viewer->SetColWidths(kDxfColumn, 120);
  Viewer->SetColWidths(kKindColumn, 70);
  Viewer->SetColWidths(kCountColumn, 50);
  Viewer->SetColWidths(kLayerColumn, 120);
  Viewer->SetColWidths(kSublayerColumn, 45);
  Viewer->SetOptions(goEditing);
  Viewer->SetCells(kDxfColumn, 0, "DXF");
  Viewer->SetCells(kKindColumn, 0, "Typ warstwy");
  Viewer->SetCells(kCountColumn, 0, "Ilość");
  Viewer->SetCells(kLayerColumn, 0, "TOLVIKA");
  Viewer->SetCells(kSublayerColumn, 0, "Podw.");
  for (int row = 1; row <= static_cast<int>(rows_.size()); ++row) ShowRow(row);

  // The two rows of a DXF layer agree from the start: the first takes the
  // second's layer when it fits the first's kind; a second without a layer
  // of its own takes the first's when that fits the second's kind (a layer
  // of the other kind, or the "-" shown for want of a layer, would lose its
  // elements).
  for (int row = 1; row < static_cast<int>(rows_.size()); ++row) {
    // Partner(row, 1) is non-zero just for the first row of a pair, so each pair is handled once.
    if (Partner(row, 1) == 0) continue;
    const int second = row + 1;
    const TLayerDescr& other = *RowDescr(second);
    // The descriptor is tested here and not the cell, since ShowRow may have put the keep-out mark
    // into the cell of a row without a layer.
    if (!other.Layer.empty()) {
      if (NamesLayerFor(other.Layer, row)) {
        Viewer->SetCells(kLayerColumn, row, Viewer->Cells(kLayerColumn, second));
        Viewer->SetCells(kSublayerColumn, row, Viewer->Cells(kSublayerColumn, second));
      }
    } else if (NamesLayerFor(Viewer->Cells(kLayerColumn, row), second)) {
      Viewer->SetCells(kLayerColumn, second, Viewer->Cells(kLayerColumn, row));
      Viewer->SetCells(kSublayerColumn, second, Viewer->Cells(kSublayerColumn, row));
    }
  }

  Viewer->OnSelectCell = [this](TComponent&, int col, int row, bool& canSelect) {
    // Just the layer and sublayer columns can be entered; the DXF name, kind and count are for
    // reading.
    canSelect = (col == kLayerColumn || col == kSublayerColumn) && RowDescr(row) != nullptr;
    // Matching twice is harmless: the cells are the same.
    if (canSelect && edited_ != 0) {
      // The mark is cleared before the call, so one edit is matched once even when both a cell
      // change and the grid's exit follow it.
      const int edited = edited_;
      edited_ = 0;
      MatchRow(edited);
    }
  };
  Viewer->OnSetEditText = [this](TComponent&, int col, int row, const std::string&) {
    // Typing just notes the row. Matching waits until the cell is left, as a half-typed name could
    // fit some other layer and be copied to the partner.
    if ((col == kLayerColumn || col == kSublayerColumn) && RowDescr(row) != nullptr) edited_ = row;
  };
  Viewer->OnExit = [this](TComponent&) {
    if (edited_ == 0) return;
    const int edited = edited_;
    edited_ = 0;
    MatchRow(edited);
  };
  if (!rows_.empty()) {
    Viewer->SetRow(1);
    Viewer->SetCol(kLayerColumn);
  }

  LeftPanel = Create<TPanel>(this, "LeftPanel");
  LeftPanel->SetBevelOuter(TBevelCut::None);
  LeftPanel->SetCaption("");
  LeftPanel->SetBounds(kTreeLeft, 0, kTreeWidth + 8, kHeight + 8);
  Panel3->SetParent(LeftPanel);
  Panel3->SetBounds(0, 8, kTreeWidth, 28);
  WarstwyTree->SetParent(LeftPanel);
  WarstwyTree->SetBounds(0, 38, kTreeWidth, kHeight - 68);
  WarstwyTree->SetShowStateImages(false);
  WarstwyTree->SetHint(kTreeHint);
  WarstwyTree->SetShowHint(true);
  WarstwyTree->OnDblClick = [this](TComponent&) { SelectLayerClick(); };
  SelectBtn = Create<TButton>(LeftPanel, "SelectBtn");
  SelectBtn->SetBounds(0, kHeight - 23, kTreeWidth, 25);
  SelectBtn->SetCaption("&Przepisz nazwę warstwy do tabeli");
  SelectBtn->OnClick = [this](TComponent&) { SelectLayerClick(); };
  FillTree(View, false);

  const int top = kHeight + 18;
  const int right = kTreeLeft + kTreeWidth;
  OkButton = Create<TButton>(this, "OkButton");
  OkButton->SetBounds(right - 196, top, 95, 25);
  OkButton->SetCaption("OK");
  OkButton->SetDefault(true);
  OkButton->SetModalResult(mrOk);
  OkButton->OnClick = [this](TComponent&) { OkClick(); };
  CancelButton = Create<TButton>(this, "CancelButton");
  CancelButton->SetBounds(right - 95, top, 95, 25);
  CancelButton->SetCaption("Anuluj");
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  SetClientWidth(right + 8);
  SetClientHeight(top + 33);
  SetActiveControl(Viewer);
}

TDescrLayerWnd::~TDescrLayerWnd() = default;

// Grid row 1 is rows_[0], because row 0 holds the headings. The heading and rows past the end give
// null, which the other methods use as their range check.
TLayerDescr* TDescrLayerWnd::RowDescr(int Row) const {
  if (Row < 1 || Row > static_cast<int>(rows_.size())) return nullptr;
  return rows_[static_cast<std::size_t>(Row - 1)].Descr;
}

// Tells whether a layer of the row's kind bears the DXF name itself; the layer typed in the row
// plays no part.
bool TDescrLayerWnd::HasOwnLayer(int Row) const {
  const TLayerDescr* d = RowDescr(Row);
  return d != nullptr &&
         DxfLayerOfKind(checked_, rows_[static_cast<std::size_t>(Row - 1)].DxfName, d->Linear) != nullptr;
}

void TDescrLayerWnd::ShowRow(int Row) {
  const TRow& r = rows_[static_cast<std::size_t>(Row - 1)];
  Viewer->SetCells(kDxfColumn, Row, r.DxfName);
  Viewer->SetCells(kKindColumn, Row, descrlayerwnd::KindText(r.Descr->Linear));
  Viewer->SetCells(kCountColumn, Row, std::to_string(r.Descr->Count));
  std::string layer = r.Descr->Layer;
  // An empty cell is left empty when a layer with the DXF name exists; otherwise the keep-out mark
  // shows that the row has no layer to go to.
  if (layer.empty() && !HasOwnLayer(Row)) layer = kDxfKeepOut;
  Viewer->SetCells(kLayerColumn, Row, layer);
  Viewer->SetCells(kSublayerColumn, Row, std::to_string(r.Descr->Sublayer));
}

// Returns the neighbouring row, one up (-1) or down (1), when it has the same DXF name. 0 can mean
// "none" because it is the heading row.
int TDescrLayerWnd::Partner(int Row, int Step) const {
  const int other = Row + Step;
  if (RowDescr(Row) == nullptr || RowDescr(other) == nullptr) return 0;
  return rows_[static_cast<std::size_t>(Row - 1)].DxfName == rows_[static_cast<std::size_t>(other - 1)].DxfName
             ? other
             : 0;
}

bool TDescrLayerWnd::NamesLayerFor(const std::string& Cell, int Row) const {
  const TLayerDescr* d = RowDescr(Row);
  return d != nullptr && DxfLayerOfKind(checked_, Cell, d->Linear) != nullptr;
}

// Copies the row's layer and sublayer number to its partner. The keep-out mark is copied whatever
// the kinds; a name is copied when it finds a layer of the partner's kind. An empty cell or a name
// that fits just this row leaves the partner as it is, so its elements do not end up in a layer of
// the wrong kind.
void TDescrLayerWnd::MatchRow(int Row) {
  if (RowDescr(Row) == nullptr) return;
  const std::string cell(TrimBlanks(Viewer->Cells(kLayerColumn, Row)));
  // A name has at most two rows, so at most one of the two directions finds a partner.
  for (const int step : {-1, 1}) {
    const int other = Partner(Row, step);
    if (other == 0) continue;
    if (cell == kDxfKeepOut || NamesLayerFor(cell, other)) {
      Viewer->SetCells(kLayerColumn, other, Viewer->Cells(kLayerColumn, Row));
      Viewer->SetCells(kSublayerColumn, other, Viewer->Cells(kSublayerColumn, Row));
    }
  }
}

void TDescrLayerWnd::SelectLayerClick() {
  TWarstwaOgolna* node = NodeOf(WarstwyTree->Selected());
  auto* layer = dynamic_cast<TWarstwa*>(node);
  // -1 stands for a layer node, which has no sublayer number; the row's number then stays as
  // typed.
  int number = -1;
  if (auto* sublayer = dynamic_cast<TPodwarstwa*>(node)) {
    layer = dynamic_cast<TWarstwa*>(sublayer->Owner);
    number = sublayer->Number;
  }
  if (layer == nullptr) return;
  TKatalogWarstw* catalogue = descrlayerwnd::CatalogueOf(layer);
  // Names are looked up in the checked catalogues, so a layer from another one would not be found
  // under its name and is refused with a message.
  if (std::find(checked_.begin(), checked_.end(), catalogue) == checked_.end()) {
    MessageBox(kNotChecked, "", MB_ICONERROR);
    return;
  }
  const int row = Viewer->Row();
  const TLayerDescr* d = RowDescr(row);
  // A layer of the other kind is ignored without a message, and the table stays unchanged.
  if (d == nullptr || IsDxfLineLayer(*layer) != d->Linear) return;
  Viewer->SetCells(kLayerColumn, row, layer->Name);
  if (number >= 0) Viewer->SetCells(kSublayerColumn, row, std::to_string(number));
  // The row is matched at once here, so the pending mark from earlier typing is dropped.
  edited_ = 0;
  MatchRow(row);
}

// Writes one line per row from the descriptors, not from the cells, so SaveTable must have copied
// the cells first. It returns false after showing a message.
bool TDescrLayerWnd::WriteFile() {
  TExchangeOutFile file(fileName_);
  if (!file.Create()) {
    MessageBox(kCannotCreateFile + fileName_, "", MB_ICONERROR);
    return false;
  }
  try {
    for (const TRow& r : rows_)
      file.WriteLine(Utf8ToCp1250(DxfDescrLineText(r.Descr->Layer, r.DxfName, r.Descr->Sublayer)));
    // Close stands inside the try block so that an exception from it also ends in Abandon and a
    // message.
    file.Close();
  } catch (const std::exception& error) {
    file.Abandon();
    MessageBox(error.what(), "", MB_ICONERROR);
    return false;
  }
  return true;
}

bool TDescrLayerWnd::SaveTable() {
  // OK leaves the row being edited.
  if (edited_ != 0) {
    const int edited = edited_;
    edited_ = 0;
    MatchRow(edited);
  }
  const int count = static_cast<int>(rows_.size());
  // The numbers are collected first and stored in a second pass, so a bad number in row 5 leaves
  // the descriptors of rows 1 to 4 unchanged as well.
  std::vector<std::int32_t> numbers(rows_.size(), 0);
  for (int row = 1; row <= count; ++row) {
    std::int32_t n = 0;
    // Text that is not an integer and negative numbers are refused; 0 is accepted. The cursor is
    // then put on the faulty cell.
    if (!TryStrToInt(TrimBlanks(Viewer->Cells(kSublayerColumn, row)), n) || n < 0) {
      MessageBox(kBadSublayer + std::to_string(row), "", MB_ICONERROR);
      Viewer->SetRow(row);
      Viewer->SetCol(kSublayerColumn);
      SetActiveControl(Viewer);
      return false;
    }
    numbers[static_cast<std::size_t>(row - 1)] = n;
  }
  for (int row = 1; row <= count; ++row) {
    TLayerDescr& d = *RowDescr(row);
    d.Layer = std::string(TrimBlanks(Viewer->Cells(kLayerColumn, row)));
    d.Sublayer = numbers[static_cast<std::size_t>(row - 1)];
  }
  // With no file name, or with the kTemporary name, the assignment stays in the lists for the
  // caller and no file is written.
  if (fileName_.empty() || fileName_ == kTemporary) return true;
  return WriteFile();
}

void TDescrLayerWnd::OkClick() {
  // mrNone takes back the button's mrOk, so the window stays open for correction.
  if (!SaveTable()) SetModalResult(mrNone);
}
