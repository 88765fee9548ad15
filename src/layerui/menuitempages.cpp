/*
 * Builds the two editing pages of a user menu item and carries the item's data between the model
 * and the controls. ExchangeItem drives this: it stores the page into the item shown so far, then
 * fills the page from the next one, so edits in the grids reach the item only at that moment. The
 * name is the exception, since ItemNameChange writes it to the host's selected item at each
 * keystroke. The activity grids are table driven: RowOf maps a grid row to a record field, and
 * StoreCell and ShowCell convert its text in the two directions. Control events reach the pages
 * through the shared self_ pointer, which the destructor clears.
 */
#include "layerui/menuitempages.h"

#include <cfloat>
#include <cmath>
#include <memory>

#include "controls/grid/datagrid.h"
#include "foundation/text/numtext.h"
#include "layerui/menuicons.h"
#include "layerui/menupickers.h"
#include "layerui/treeform.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "ui/usermenu.h"

using namespace platform;

namespace {

// How a value row converts its cell.
enum class TCellKind { Text, Integer, Real, Boolean };

// One row of an activity grid: the caption goes into column 0 and param names the record field
// that the value column fills. The fallback is a double for every row, so a Boolean row reads it
// as zero or non-zero. It serves only a filled cell that does not convert, because
// StoreActivityItem skips empty cells.
struct TValueRow {
  const char* caption;
  TActivityParam param;
  TCellKind kind;
  double fallback;  // what a cell that does not convert gives
};

// Rows 1 to 4 of both activity grids.
constexpr TValueRow kSharedRows[] = {
    {"Katalog warstw", apKatalog, TCellKind::Text, 0},
    {"Warstwa", apWarstwa, TCellKind::Text, 0},
    {"Podwarstwa", apPodwarstwa, TCellKind::Integer, 0},
    {"Wstaw", apWstaw, TCellKind::Boolean, 1},
};
// Must equal the number of entries in kSharedRows: RowOf indexes that array up to this count, and
// the asserts below add it to the other two tables.
constexpr int kSharedRowCount = 4;
// Rows 5 on of the line grid and of the text grid.
constexpr TValueRow kLineRows[] = {
    {"Typ linii", apTypLinii, TCellKind::Integer, 0},
    {"Grubość", apGrubosc, TCellKind::Integer, 0},
    {"Nazwa linii", apNazwaLinii, TCellKind::Text, 0},
    {"Skala", apSkala, TCellKind::Real, 1.0},
    {"Generator", apGenerator, TCellKind::Text, 0},
    {"Odstęp w generat.", apOdstep, TCellKind::Real, 0},
};
// The position in the table fixes the grid row: entry i stands on row i + 5. AGridSelectCell
// counts on this, expecting the symbol on the last row (entry 6, row 11) and, in kLineRows, the
// line name on row 7 (entry 2). Moving or inserting entries means changing those row numbers too.
constexpr TValueRow kTextRows[] = {
    {"Tekst", apTekst, TCellKind::Text, 0},
    {"Wysokość", apWysokosc, TCellKind::Real, 1.0},
    {"Kąt", apKat, TCellKind::Real, 0},
    {"Podkreślenie", apPodkreslenie, TCellKind::Boolean, 0},
    {"Odnośnik", apOdnosnik, TCellKind::Boolean, 0},
    {"Justyfikacja", apJustyfikacja, TCellKind::Integer, 7},
    {"Symbol", apSymbol, TCellKind::Text, 0},
};
// Ties the tables to the row counts of the header: 4 + 6 = 10 here and 4 + 7 = 11 below. The loops
// that dereference RowOf run up to those counts, so a mismatch would let them reach a null row.
static_assert(kSharedRowCount + static_cast<int>(std::size(kLineRows)) == kLineGridRows);
static_assert(kSharedRowCount + static_cast<int>(std::size(kTextRows)) == kTextGridRows);

// The value row of a grid row (1 on), or null past the grid's rows.
const TValueRow* RowOf(bool textGrid, int row) {
  // Row 0 is the title row and has no field.
  if (row < 1) return nullptr;
  if (row <= kSharedRowCount) return &kSharedRows[row - 1];
  // Index within the grid's own table: row 7 gives 7 - 4 - 1 = 2, the line name or, in the text
  // grid, the angle. Row 11 of the line grid gives 6, past its six entries, and so null;
  // ShowActivityItem relies on that when it runs both grids to row 11.
  const std::size_t own = static_cast<std::size_t>(row - kSharedRowCount - 1);
  if (textGrid) return own < std::size(kTextRows) ? &kTextRows[own] : nullptr;
  return own < std::size(kLineRows) ? &kLineRows[own] : nullptr;
}

// The fallback loses any fraction on its way to an integer, so integer rows should carry whole
// numbers in the table.
std::int32_t CellInteger(const std::string& text, double fallback) {
  std::int32_t n = 0;
  return MenuStrToInt(text, n) ? n : static_cast<std::int32_t>(fallback);
}

// A real that a record's 32-bit field can hold; one beyond its range (or
// not finite) gives the fallback as a text that does not convert does.
float CellReal(const std::string& text, double fallback) {
  const double x = StrToRealDef(text, fallback);
  // The range is tested while the value is still a double, because converting one outside the
  // range of float is undefined behaviour. NaN needs the isfinite test, as it compares false with
  // FLT_MAX. For example, 1e39 in the scale row gives that row's fallback 1.0.
  if (!std::isfinite(x) || std::fabs(x) > FLT_MAX) return static_cast<float>(fallback);
  return static_cast<float>(x);
}

// "T" or "t" true, "N" or "n" false, anything else the fallback.
bool CellBoolean(const std::string& text, double fallback) {
  if (text == "T" || text == "t") return true;
  if (text == "N" || text == "n") return false;
  // The same text can thus mean different things by row: "tak" gives true in "Wstaw", whose
  // fallback is 1, and false in "Podkreślenie", whose fallback is 0. Blanks around the letter also
  // lead here.
  return fallback != 0;
}

// Stores the cell of row into its field of the record.
void StoreCell(TActivityRecord& r, const TValueRow& row, const std::string& text) {
  const double d = row.fallback;
  // There is no default label, so a compiler that checks switches over enums can point at a
  // parameter added later but not handled here. ShowCell needs the same new case.
  switch (row.param) {
    // No grid row carries the type; StoreActivityItem sets it from the LayerType radio group.
    case apTyp: break;
    case apWarstwa: r.Warstwa = text; break;
    case apPodwarstwa: r.Podwarstwa = CellInteger(text, d); break;
    case apTypLinii: r.TypLinii = static_cast<std::uint16_t>(CellInteger(text, d)); break;
    case apGrubosc: r.Grubosc = static_cast<std::uint8_t>(CellInteger(text, d)); break;
    case apNazwaLinii: r.NazwaLinii = text; break;
    case apSkala: r.Skala = CellReal(text, d); break;
    case apWysokosc: r.Wysokosc = CellReal(text, d); break;
    case apKat: r.Kat = CellReal(text, d); break;
    case apPodkreslenie: r.Podkreslenie = CellBoolean(text, d); break;
    case apOdnosnik: r.Odnosnik = CellBoolean(text, d); break;
    case apJustyfikacja: r.Justyfikacja = static_cast<std::uint8_t>(CellInteger(text, d)); break;
    case apTekst: r.Tekst = text; break;
    case apWstaw: r.Wstaw = CellBoolean(text, d); break;
    case apSymbol: r.Symbol = text; break;
    case apGenerator: r.Generator = text; break;
    case apOdstep: r.Odstep = CellReal(text, d); break;
    case apKatalog: r.Katalog = text; break;
  }
}

// The cell text of row's field.
std::string ShowCell(const TActivityRecord& r, const TValueRow& row) {
  switch (row.param) {
    case apTyp: return std::to_string(r.Typ);
    case apWarstwa: return r.Warstwa;
    case apPodwarstwa: return std::to_string(r.Podwarstwa);
    case apTypLinii: return std::to_string(r.TypLinii);
    case apGrubosc: return std::to_string(r.Grubosc);
    case apNazwaLinii: return r.NazwaLinii;
    case apSkala: return RealToStr(r.Skala, 2);
    case apWysokosc: return RealToStr(r.Wysokosc, 2);
    case apKat: return RealToStr(r.Kat, 2);
    case apPodkreslenie: return BoolToTN(r.Podkreslenie);
    case apOdnosnik: return BoolToTN(r.Odnosnik);
    case apJustyfikacja: return std::to_string(r.Justyfikacja);
    case apTekst: return r.Tekst;
    case apWstaw: return BoolToTN(r.Wstaw);
    case apSymbol: return r.Symbol;
    case apGenerator: return r.Generator;
    case apOdstep: return RealToStr(r.Odstep, 2);
    case apKatalog: return r.Katalog;
  }
  // Reached only if param holds a value outside the cases above.
  return {};
}

// The pick lists of the visibility grid; an entry's index is its code.
const std::vector<std::string> kOperations = {
    "uwidocznnij", "uniewidocznij", "usuń", "odczytaj przez okno", "odczytaj wg pierw.",
    "odczytaj całość", "uwidocznij i przemaluj", "makro"};
// Items keep the index and not the text, so reordering or inserting entries in either list changes
// the meaning of stored codes. VGridEditButtonClick also compares cells with the texts of entries
// 1 and 2, which must stay the same in both places.
const std::vector<std::string> kDataKinds = {
    "wszystkie", "warstwy liniowe", "warstwy tekstowe", "działki", "dodatkowe działki",
    "kontury klasyfikacyjne", "szrafury", "rastry", "podział sekcyjny"};

// The index of text in list, 0 when it is not there.
std::uint8_t CodeOf(const std::vector<std::string>& list, const std::string& text) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == text) return static_cast<std::uint8_t>(i);
  }
  // Code 0 is also the first entry, so a row with a path but an empty operation and kind is stored
  // with 0 for both.
  return 0;
}

// A code past the end of the list is shown as an empty cell instead of reading outside the vector.
std::string EntryOf(const std::vector<std::string>& list, std::uint8_t code) {
  return code < list.size() ? list[code] : std::string();
}

// An empty text counts as blank too, since find_first_not_of finds nothing in it.
bool OnlyBlanks(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// Accepts null and answers false, which lets EnableItemControls read the item's other fields once
// this has returned true.
bool IsOrdinary(const TAVMenuItemBase* item) {
  return item != nullptr && item->Name != "-" && item->Name != "|";
}

// The activity grids have captions in column 0 and the editable values here.
constexpr int kValueCol = 1;
// The visibility grid only; its columns 0 and 1 are the operation and the kind of data.
constexpr int kPathCol = 2;
// The designed resolution of the pages' grids.
constexpr int kGridPpi = 96;

}  // namespace

TMenuItemPages::TMenuItemPages(TComponent& owner, TTabSheet& aSheet, TTabSheet& vSheet, std::int32_t menuKind,
                               TMenuItemPagesHost& host)
    : owner_(owner), menuKind_(menuKind), host_(host), self_(std::make_shared<TMenuItemPages*>(this)) {
  // The activity page must come first: BuildVisibilityPage attaches the icon button handlers of
  // both pages and uses the activity page's buttons. The host must already be usable, because
  // preparing the grids' current cells may ask it for name lists.
  BuildActivityPage(aSheet);
  BuildVisibilityPage(vSheet);
}

// Each event handler holds its own copy of the shared pointer, so the pointed-to slot outlives the
// pages and reads as null from here on. The controls are left to their owner.
TMenuItemPages::~TMenuItemPages() { *self_ = nullptr; }

// The name, next item and icon, the same on both pages: labels at the left,
// edits beside them, the icon buttons in a row below.
namespace {

// Lets one builder serve both pages, which then copy the pointers into their own members. The
// controls belong to the owner component, not to this struct.
struct TItemControls {
  TLabel* nameLabel;
  TEdit* name;
  TLabel* nextLabel;
  TEdit* next;
  TLabel* iconLabel;
  TEdit* icon;
  TButton* importBtn;
  TButton* assignBtn;
  TButton* removeBtn;
  TButton* exportBtn;
};

// The page letter starts every component name, so 'A' gives "AItemName" and 'V' gives "VItemName",
// and the two pages do not clash under their common owner.
TItemControls BuildItemControls(TComponent& owner, TTabSheet& sheet, char page) {
  const std::string p(1, page);
  TItemControls c{};
  auto labelled = [&](const std::string& caption, const std::string& name, int top, TLabel*& label, TEdit*& edit) {
    // The edit is created before its label, because the label is given the edit as the control to
    // focus.
    edit = owner.Create<TEdit>(&sheet, p + name);
    edit->SetBounds(124, top, 328, 21);
    label = owner.Create<TLabel>(&sheet, p + name + "Label");
    label->SetCaption(caption);
    label->SetBounds(8, top + 3, 112, 16);
    label->SetFocusControl(edit);
  };
  labelled("&Nazwa pozycji:", "ItemName", 8, c.nameLabel, c.name);
  labelled("&Po akcji wywołaj:", "NextItem", 34, c.nextLabel, c.next);
  labelled("&Ikona:", "Bitmap", 60, c.iconLabel, c.icon);
  // The field only displays the icon's name. The icon itself changes through the four buttons, and
  // typed text would have nowhere to go.
  c.icon->SetReadOnly(true);
  auto button = [&](const std::string& caption, const std::string& name, int left) {
    TButton* b = owner.Create<TButton>(&sheet, p + name);
    b->SetCaption(caption);
    b->SetBounds(left, 86, 80, 25);
    return b;
  };
  // The buttons stand 83 apart: 80 of width and a gap of 3.
  c.importBtn = button("&Dołącz", "ImportBitmapBtn", 124);
  c.assignBtn = button("P&rzypisz", "BitmapBtn", 207);
  c.removeBtn = button("&Usuń", "BitmapRemoveBtn", 290);
  c.exportBtn = button("&Eksportuj", "ExportBitmapBtn", 373);
  return c;
}

}  // namespace

void TMenuItemPages::BuildActivityPage(TTabSheet& sheet) {
  const TItemControls c = BuildItemControls(owner_, sheet, 'A');
  AItemNameLabel = c.nameLabel;
  AItemName = c.name;
  ANextItemLabel = c.nextLabel;
  ANextItem = c.next;
  ABitmapLabel = c.iconLabel;
  ABitmap = c.icon;
  AImportBitmapBtn = c.importBtn;
  ABitmapBtn = c.assignBtn;
  ABitmapRemoveBtn = c.removeBtn;
  AExportBitmapBtn = c.exportBtn;

  LayerType = owner_.Create<TRadioGroup>(&sheet, "LayerType");
  LayerType->SetCaption("&Typ warstwy");
  LayerType->SetBounds(8, 116, 444, 38);
  LayerType->SetColumns(2);
  LayerType->Items().Add("liniowa");
  LayerType->Items().Add("tekstowa");
  LayerType->SetItemIndex(0);

  // Both grids get the same bounds, so they lie on top of each other and only one may be visible
  // at a time.
  auto grid = [&](const std::string& name, bool textGrid) {
    TDataGrid* g = owner_.Create<TDataGrid>(&sheet, name);
    g->SetPixelsPerInch(kGridPpi);
    g->SetBounds(8, 158, 444, 226);
    g->SetColCount(2);
    g->SetRowCount(1 + (textGrid ? kTextGridRows : kLineGridRows));
    g->SetFixedRows(1);
    g->SetFixedCols(1);
    g->SetDefaultRowHeight(18);
    g->SetOptions(goEditing);
    g->Columns().Items(0).Title().SetCaption("Parametry");
    g->Columns().Items(kValueCol).Title().SetCaption("Wartości");
    g->SetColWidths(0, 130);
    g->SetColWidths(kValueCol, 290);
    // RowOf is dereferenced without a test: the loop stays within rows 1 to 10 or 1 to 11, which
    // the static_asserts tie to the tables.
    for (int r = 1; r < g->RowCount(); ++r) g->SetCells(0, r, RowOf(textGrid, r)->caption);
    return g;
  };
  ALGrid = grid("ALGrid", false);
  ATGrid = grid("ATGrid", true);
  // Matches the radio group's starting index 0. It is done by hand because the OnClick handler
  // that switches the grids is attached only below.
  ATGrid->SetVisible(false);

  // The handlers capture this shared pointer and not the pages themselves, and test it at each
  // call.
  const std::shared_ptr<TMenuItemPages*> self = self_;
  AItemName->OnChange = [self](TComponent&) {
    if (*self) (*self)->ItemNameChange(*(*self)->AItemName);
  };
  LayerType->OnClick = [self](TComponent&) {
    if (*self) (*self)->LayerTypeClick();
  };
  for (TDataGrid* g : {ALGrid, ATGrid}) {
    // The grid is captured as well, since the event passes only a TComponent while the handler
    // needs to know which of the two grids it serves.
    g->OnSelectCell = [self, g](TComponent&, int col, int row, bool& canSelect) {
      if (*self) (*self)->AGridSelectCell(*g, col, row, canSelect);
    };
    g->OnEditButtonClick = [self, g](TComponent&) {
      if (*self) (*self)->AGridEditButtonClick(*g);
    };
    // The current cell as a selection would leave it.
    bool canSelect = true;
    AGridSelectCell(*g, g->Col(), g->Row(), canSelect);
  }
}

void TMenuItemPages::BuildVisibilityPage(TTabSheet& sheet) {
  const TItemControls c = BuildItemControls(owner_, sheet, 'V');
  VItemNameLabel = c.nameLabel;
  VItemName = c.name;
  VNextItemLabel = c.nextLabel;
  VNextItem = c.next;
  VBitmapLabel = c.iconLabel;
  VBitmap = c.icon;
  VImportBitmapBtn = c.importBtn;
  VBitmapBtn = c.assignBtn;
  VBitmapRemoveBtn = c.removeBtn;
  VExportBitmapBtn = c.exportBtn;

  VGrid = owner_.Create<TDataGrid>(&sheet, "VGrid");
  VGrid->SetPixelsPerInch(kGridPpi);
  VGrid->SetBounds(8, 118, 444, 266);
  VGrid->SetColCount(3);
  VGrid->SetRowCount(2);
  VGrid->SetFixedRows(1);
  VGrid->SetFixedCols(0);
  VGrid->SetDefaultRowHeight(18);
  VGrid->SetOptions(goEditing);
  // The title row and one action row always remain, so there is a row to type in even for an item
  // without actions.
  VGrid->SetRowCountMin(2);
  VGrid->SetDataGridOptions(dgoAppendRow | dgoInsertRow | dgoDeleteRow);
  const char* titles[] = {"Operacja", "Rodzaj danych", "Ścieżka do danych"};
  const int widths[] = {130, 130, 178};
  for (int i = 0; i < 3; ++i) {
    TColumn& column = VGrid->Columns().Items(i);
    column.Title().SetCaption(titles[i]);
    VGrid->SetColWidths(i, widths[i]);
  }
  for (int i = 0; i < 2; ++i) {
    TColumn& column = VGrid->Columns().Items(i);
    column.PickList() = i == 0 ? kOperations : kDataKinds;
    // CodeOf finds an entry only by its exact text, so the cells are held to the listed texts.
    column.LimitToList = true;
    // Fits the longer of the two lists, the nine kinds of data, without scrolling.
    column.DropDownRows = 9;
  }
  // The pickers need a map document: without one the path is only typed.
  VGrid->Columns().Items(kPathCol).SetButtonStyle(ActiveMapView() != nullptr ? TColumnButtonStyle::cbsEllipsis
                                                                              : TColumnButtonStyle::cbsAuto);

  const std::shared_ptr<TMenuItemPages*> self = self_;
  VItemName->OnChange = [self](TComponent&) {
    if (*self) (*self)->ItemNameChange(*(*self)->VItemName);
  };
  VGrid->OnEditButtonClick = [self](TComponent&) {
    if (*self) (*self)->VGridEditButtonClick();
  };
  // Each icon action has one handler for both pages; IconEditOf works out the page from the button
  // that sent the event.
  for (TButton* b : {AImportBitmapBtn, VImportBitmapBtn}) {
    b->OnClick = [self](TComponent& sender) {
      if (*self) (*self)->ImportBitmapBtnClick(sender);
    };
  }
  for (TButton* b : {ABitmapBtn, VBitmapBtn}) {
    b->OnClick = [self](TComponent& sender) {
      if (*self) (*self)->BitmapBtnChange(sender);
    };
  }
  for (TButton* b : {ABitmapRemoveBtn, VBitmapRemoveBtn}) {
    b->OnClick = [self](TComponent& sender) {
      if (*self) (*self)->BitmapRemoveBtnClick(sender);
    };
  }
  for (TButton* b : {AExportBitmapBtn, VExportBitmapBtn}) {
    b->OnClick = [self](TComponent& sender) {
      if (*self) (*self)->ExportBitmapBtnClick(sender);
    };
  }
}

// --- moving an item between the model and the page ------------------------------

void TMenuItemPages::ExchangeItem(TAVMenuItemBase* item) {
  // The menu kind is fixed for the life of the pages, so only one of the two current-item pointers
  // is ever set here. Any kind but 2 is handled as visibility.
  if (menuKind_ == 2) {
    // A cell being typed in is already in the grid; the editors go.
    ALGrid->HideEditor();
    ATGrid->HideEditor();
    // Storing has to come before the cells are emptied and before the pointer moves on, or the
    // previous item would be saved blank or not at all.
    if (CurrentAItem != nullptr) StoreActivityItem();
    for (TDataGrid* g : {ALGrid, ATGrid}) {
      // ShowActivityItem writes only the cells whose values the item gives, so anything left here
      // would appear to belong to the next item and be stored into it.
      for (int r = 1; r < g->RowCount(); ++r) g->SetCells(kValueCol, r, "");
    }
    // Null, or an item of the other kind, makes the cast give null; the page then has no current
    // item and the next call stores nothing.
    CurrentAItem = dynamic_cast<TAMenuItem*>(item);
    if (CurrentAItem != nullptr) ShowActivityItem(*CurrentAItem);
  } else {
    // No emptying is needed on this page, as ShowVisibilityItem rewrites every cell of the rows it
    // keeps.
    VGrid->HideEditor();
    if (CurrentVItem != nullptr) StoreVisibilityItem();
    CurrentVItem = dynamic_cast<TVMenuItem*>(item);
    if (CurrentVItem != nullptr) ShowVisibilityItem(*CurrentVItem);
  }
}

// Call this before the shown item is destroyed. The pointers do not own it, and the next
// ExchangeItem would otherwise store into freed memory.
void TMenuItemPages::Forget() {
  CurrentAItem = nullptr;
  CurrentVItem = nullptr;
}

// CurrentAItem must not be null. The record is rebuilt from the cells, not updated, so a value the
// user has cleared does not survive from earlier. The name is absent because ItemNameChange has
// already written it.
void TMenuItemPages::StoreActivityItem() {
  TAMenuItem& item = *CurrentAItem;
  const bool text = LayerType->ItemIndex() == 1;
  item.Record = TActivityRecord{};
  item.Record.Typ = text ? 2 : 1;
  // Given has one bit for each parameter the item sets. The type always counts as given, as the
  // radio group supplies it; the others are added cell by cell.
  item.Given = ActivityBit(apTyp);
  auto store = [&item](const TDataGrid& grid, bool textGrid, int row) {
    const std::string cell = grid.Cells(kValueCol, row);
    // Empty means not given, which differs from the fallback: an empty scale leaves its bit clear,
    // while "abc" sets the bit and stores 1.0.
    if (cell.empty()) return;
    const TValueRow& def = *RowOf(textGrid, row);
    StoreCell(item.Record, def, cell);
    item.Given |= ActivityBit(def.param);
  };
  // The shared rows from the grid of the type; the others from both grids,
  // whatever the type.
  for (int r = 1; r <= kSharedRowCount; ++r) store(text ? *ATGrid : *ALGrid, text, r);
  // Rows 5 to 10 of the line grid, then rows 5 to 11 of the text grid. The two tables have no
  // parameter in common, so neither pass overwrites the other.
  for (int r = kSharedRowCount + 1; r <= kLineGridRows; ++r) store(*ALGrid, false, r);
  for (int r = kSharedRowCount + 1; r <= kTextGridRows; ++r) store(*ATGrid, true, r);
  item.NextItemName = ANextItem->Text();
}

void TMenuItemPages::ShowActivityItem(TAMenuItem& item) {
  // Any type but 1 is a text layer when the item runs, so it is shown as one.
  const bool text = (item.Given & ActivityBit(apTyp)) != 0 && item.Record.Typ != 1;
  LayerType->SetItemIndex(text ? 1 : 0);
  // Called directly so that the visible grid agrees with the index just set, whether or not
  // setting it raises a click.
  LayerTypeClick();
  // Runs to the longer grid's last row; the null test skips row 11 of the line grid.
  for (int r = 1; r <= kTextGridRows; ++r) {
    for (TDataGrid* g : {ALGrid, ATGrid}) {
      const bool textGrid = g == ATGrid;
      const TValueRow* def = RowOf(textGrid, r);
      // Shared rows are written to both grids, so the catalogue, layer, sublayer and insert flag
      // are still there when the user switches the layer type.
      if (def == nullptr || (item.Given & ActivityBit(def->param)) == 0) continue;
      g->SetCells(kValueCol, r, ShowCell(item.Record, *def));
    }
  }
  ANextItem->SetText(item.NextItemName);
  SetNameQuietly(*AItemName, item.Name);
  ABitmap->SetText(item.Icon != nullptr ? item.Icon->DisplayName() : std::string());
  EnableItemControls(&item);
}

// CurrentVItem must not be null. The action list is emptied and rebuilt from the grid in row
// order; an item that has no list does not get one.
void TMenuItemPages::StoreVisibilityItem() {
  TVMenuItem& item = *CurrentVItem;
  if (item.Actions) {
    item.Actions->clear();
    for (int r = 1; r < VGrid->RowCount(); ++r) {
      const std::string path = VGrid->Cells(kPathCol, r);
      // A row counts as an action only if it has a path. With three rows and the middle path
      // blank, two actions are stored, and the third row appears as row 2 when the item is shown
      // again.
      if (OnlyBlanks(path)) continue;
      item.Actions->push_back(std::make_unique<TVItem>(CodeOf(kOperations, VGrid->Cells(0, r)),
                                                       CodeOf(kDataKinds, VGrid->Cells(1, r)), path, true));
    }
  }
  item.NextItemName = VNextItem->Text();
}

void TMenuItemPages::ShowVisibilityItem(TVMenuItem& item) {
  const std::size_t count = item.Actions ? item.Actions->size() : 0;
  // A missing list and an empty one look the same: a single blank row, cleared because it may
  // still hold the previous item's text.
  if (count == 0) {
    VGrid->SetRowCount(2);
    for (int c = 0; c < VGrid->ColCount(); ++c) VGrid->SetCells(c, 1, "");
  } else {
    // One row more than the actions, for the title: three actions need four rows.
    VGrid->SetRowCount(static_cast<int>(count) + 1);
    for (std::size_t i = 0; i < count; ++i) {
      const TVItem& action = *(*item.Actions)[i];
      const int r = static_cast<int>(i) + 1;
      VGrid->SetCells(0, r, EntryOf(kOperations, action.Action));
      VGrid->SetCells(1, r, EntryOf(kDataKinds, action.LayerKind));
      VGrid->SetCells(kPathCol, r, action.Path);
    }
  }
  VNextItem->SetText(item.NextItemName);
  SetNameQuietly(*VItemName, item.Name);
  VBitmap->SetText(item.Icon != nullptr ? item.Icon->DisplayName() : std::string());
  EnableItemControls(&item);
}

// Filling the edit raises its OnChange, and ItemNameChange would then write the text into the
// host's selected item, which need not be the one being shown, and report a rename. The flag holds
// that off.
void TMenuItemPages::SetNameQuietly(TEdit& edit, const std::string& text) {
  struct Filling {
    bool& flag;
    explicit Filling(bool& f) : flag(f) { flag = true; }
    // Cleared in a destructor so that an exception from SetText cannot leave the flag set, which
    // would make the pages ignore all later typing in the name edits.
    ~Filling() { flag = false; }
  } filling(fillingName_);
  edit.SetText(text);
}

void TMenuItemPages::EnableItemControls(TAVMenuItemBase* item) {
  const bool ordinary = IsOrdinary(item);
  // An item that opens a submenu keeps its icon and next item editable, but its own action is
  // closed to editing.
  const bool defined = ordinary && item->Submenu == nullptr;
  for (TDataGrid* g : {ALGrid, ATGrid, VGrid}) g->SetEnabled(defined);
  for (TControl* c : std::initializer_list<TControl*>{
           ANextItem, ABitmap, AImportBitmapBtn, ABitmapBtn, ABitmapRemoveBtn, AExportBitmapBtn,
           VNextItem, VBitmap, VImportBitmapBtn, VBitmapBtn, VBitmapRemoveBtn, VExportBitmapBtn})
    c->SetEnabled(ordinary);
  // The name must stay editable even for a separator, since retyping it is how "-" or "|" becomes
  // an ordinary item again.
  AItemName->SetEnabled(true);
  VItemName->SetEnabled(true);
}

// --- handlers ----------------------------------------------------------------------

void TMenuItemPages::ItemNameChange(TEdit& edit) {
  if (fillingName_) return;
  // The change goes to the host's selection and not to CurrentAItem or CurrentVItem.
  TAVMenuItemBase* item = host_.SelectedItem();
  if (item == nullptr) return;
  item->Name = edit.Text();
  host_.SelectedItemRenamed();
  // The name decides what is enabled: typing just "-" greys the grid and icon controls at once,
  // and one more letter brings them back.
  EnableItemControls(item);
}

void TMenuItemPages::LayerTypeClick() {
  // An index other than 0 or 1 hides both grids.
  const int index = LayerType->ItemIndex();
  ALGrid->SetVisible(index == 0);
  ATGrid->SetVisible(index == 1);
}

void TMenuItemPages::AGridSelectCell(TDataGrid& grid, int /*col*/, int row, bool& canSelect) {
  canSelect = true;
  // Button style and pick list belong to the whole column, not to a cell, so they must be set
  // afresh each time the selection moves to another row.
  TColumn& values = grid.Columns().Items(kValueCol);
  // The catalogue, layer and sublayer, which are the three cells the layer picker fills.
  const bool layerRow = row >= 1 && row <= 3;
  values.SetButtonStyle(layerRow && ActiveMapView() != nullptr ? TColumnButtonStyle::cbsEllipsis
                                                               : TColumnButtonStyle::cbsAuto);
  if (&grid == ATGrid && row == kTextGridRows) {
    values.PickList() = host_.SymbolNames();
  } else if (&grid == ALGrid && row == 7) {
    values.PickList() = host_.LineStyleNames();
  } else {
    // Drops the list a previous row may have left on the column.
    values.FreePickList();
  }
}

void TMenuItemPages::AGridEditButtonClick(TDataGrid& grid) {
  if (ActiveMapView() == nullptr) return;
  // The picker's choice goes straight into the cells.
  grid.HideEditor();
  // The kind mask for the picker's starting walk: 1 for text layers, 2 for line layers, as in
  // VGridEditButtonClick.
  const std::uint32_t mask = LayerType->ItemIndex() == 1 ? 1 : 2;
  // Joins the three cells into the path at which the picker opens, for example K, W and 3 into
  // "K\W\3".
  const std::string path =
      grid.Cells(kValueCol, 1) + "\\" + grid.Cells(kValueCol, 2) + "\\" + grid.Cells(kValueCol, 3);
  auto picker = MakeForm<TLayerExplorerSelectWnd>(&owner_, mask, path);
  if (picker->ShowModal() != mrOk) return;
  // Only the levels actually chosen are written; picking just a catalogue leaves the layer and
  // sublayer cells as they were. Zero is a valid sublayer number, so the test there is against
  // negative values.
  if (!picker->SelectedCatalogue.empty()) grid.SetCells(kValueCol, 1, picker->SelectedCatalogue);
  if (!picker->SelectedLayer.empty()) grid.SetCells(kValueCol, 2, picker->SelectedLayer);
  if (picker->SelectedSubLayer >= 0) grid.SetCells(kValueCol, 3, std::to_string(picker->SelectedSubLayer));
}

void TMenuItemPages::VGridEditButtonClick() {
  // The button's style was decided when the page was built, and the map document may have been
  // closed since.
  if (ActiveMapView() == nullptr) return;
  const int row = VGrid->Row();
  if (row < 1 || row >= VGrid->RowCount()) return;
  VGrid->HideEditor();
  const std::string kind = VGrid->Cells(1, row);
  // The mask only steers which node the picker opens at; the final true argument has the tree
  // filled with all kinds. Rows of other kinds match any node.
  const std::uint32_t mask = kind == "warstwy liniowe" ? 2u : kind == "warstwy tekstowe" ? 1u : 0xFFFFFFFFu;
  auto picker = MakeForm<TExplorerSelectWnd>(&owner_, VGrid->Cells(kPathCol, row), mask, true);
  if (picker->ShowModal() != mrOk || picker->SelectedPath.empty()) return;
  VGrid->SetCells(kPathCol, row, picker->SelectedPath);
}

// Compares addresses, so every sender that is not one of the activity page's four buttons is taken
// to be on the visibility page.
TEdit& TMenuItemPages::IconEditOf(const TComponent& button) {
  const bool activity = &button == AImportBitmapBtn || &button == ABitmapBtn || &button == ABitmapRemoveBtn ||
                        &button == AExportBitmapBtn;
  return activity ? *ABitmap : *VBitmap;
}

void TMenuItemPages::ImportBitmapBtnClick(TComponent& sender) {
  // May be null when no row is selected; a null icon slot is then passed on. Import, assign and
  // remove receive the address of the item's Icon so that they can replace it, and the host
  // redraws only when they return true.
  TAVMenuItemBase* item = host_.SelectedItem();
  if (MenuIconImport(host_.Menu(), item != nullptr ? &item->Icon : nullptr, IconEditOf(sender), &owner_))
    host_.SelectedItemIconChanged();
}

void TMenuItemPages::BitmapBtnChange(TComponent& sender) {
  TAVMenuItemBase* item = host_.SelectedItem();
  if (MenuIconAssign(host_.Menu(), item != nullptr ? &item->Icon : nullptr, IconEditOf(sender),
                     host_.IconOpenDialog()))
    host_.SelectedItemIconChanged();
}

void TMenuItemPages::BitmapRemoveBtnClick(TComponent& sender) {
  TAVMenuItemBase* item = host_.SelectedItem();
  if (MenuIconRemove(host_.Menu(), item != nullptr ? &item->Icon : nullptr, IconEditOf(sender)))
    host_.SelectedItemIconChanged();
}

// Takes the icon pointer itself, as nothing in the item or on the page changes, so no edit is
// looked up and the host is not notified.
void TMenuItemPages::ExportBitmapBtnClick(TComponent& /*sender*/) {
  TAVMenuItemBase* item = host_.SelectedItem();
  MenuIconExport(item != nullptr ? item->Icon : nullptr, host_.IconSaveDialog());
}
