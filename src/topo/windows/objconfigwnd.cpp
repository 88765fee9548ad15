/*
 * Shows the object configuration of a layer catalogue in editable grids and writes it back. The
 * main window loads five configurations from the catalogue's directory and edits the object codes
 * itself; modal sub-windows edit the interfaces, layers, labels and element labels. Each window
 * parses its configuration into a grid. A sub-window closed with OK formats the grid back into
 * memory, otherwise the lines it started with return. Nothing reaches Save until the main window
 * closes with OK, when all five are saved. The Parsing flag of a window's configuration tells
 * handlers to ignore changes made by the program, and Modified decides whether closing asks first.
 */
#include "topo/windows/objconfigwnd.h"

#include <algorithm>
#include <set>
#include <utility>

#include "controls/dialogbuttons.h"
#include "controls/grid/datagrid.h"
#include "foundation/errors.h"
#include "foundation/text/textsplit.h"
#include "foundation/text/textutil.h"
#include "layers/tree/layertree.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "topo/store/dictlines.h"
#include "topo/store/objconfig.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace objconfigwnd {
namespace {

constexpr unsigned kConfigStop = MB_OK | MB_ICONERROR;
constexpr unsigned kConfigQuestion = MB_YESNO | MB_ICONQUESTION;
constexpr int kMainHelpContext = 5211;
constexpr int kInterfHelpContext = 5212;
constexpr int kLayersHelpContext = 5213;
constexpr int kAttrHelpContext = 5214;
constexpr int kLAttrHelpContext = 5215;
constexpr int kGridPpi = 96;

// The numbers of the layers and labels windows.
constexpr std::int32_t kLayerFirst = 1;
constexpr std::int32_t kLayerLast = 65534;
constexpr std::int32_t kLabelFirst = 1;
constexpr std::int32_t kLabelLast = 255;
// Title row and 255 labels.
constexpr int kLabelRowsMax = 256;

// The number in Text; Default when it is not one.
std::int32_t CellNumber(std::string_view Text, std::int32_t Default) {
  // The error flag, not the value, decides, so a cell holding a real 0 gives 0 even when Default
  // is something else.
  bool error = false;
  const std::int32_t value = ConfigFieldToInt(TrimBlanks(Text), error);
  return error ? Default : value;
}

template <std::size_t N>
std::int32_t TextIndex(const std::array<const char*, N>& List, std::string_view Text) {
  // The match is exact, without trimming or case folding. The index is what the callers reason
  // with, so the order of the text lists matters as much as their words; -1 stands for a text
  // outside the list.
  for (std::size_t i = 0; i < N; ++i)
    if (Text == List[i]) return static_cast<std::int32_t>(i);
  return -1;
}

template <std::size_t N>
std::vector<std::string> TextList(const std::array<const char*, N>& List) {
  return {List.begin(), List.end()};
}

TButton* MakeButton(TForm& Form, const char* Name, const char* Caption, int Left, int Top, int Width) {
  auto* button = Form.Create<TButton>(&Form, Name);
  button->SetBounds(Left, Top, Width, 25);
  button->SetCaption(Caption);
  return button;
}

// Sets a flag for the lifetime of the guard, giving back its old value.
struct TBusy {
  // The old value is kept rather than assuming false: when ShowRow runs while the flag is already
  // up, its guard must leave it up for the outer work.
  explicit TBusy(bool& Flag) : flag(Flag), old(Flag) { flag = true; }
  ~TBusy() { flag = old; }
  // A reference, so the guarded flag must outlive the guard.
  bool& flag;
  bool old;
};

// Items of List joined by ",".
std::string JoinItems(TListBox& List) {
  std::string text;
  // The comma goes before each item but the first: items A, B and C give "A,B,C", and an empty
  // list gives an empty text. FillLabels splits the same form again.
  for (int i = 0; i < List.Items().Count(); ++i) {
    if (i > 0) text += ',';
    text += List.Items()[i];
  }
  return text;
}

void SelectOnly(TListBox& List, int Index) {
  // Index -1 deselects everything and leaves the item index alone; MoveLabels passes it when the
  // source list has run empty.
  for (int i = 0; i < List.Items().Count(); ++i) List.SetSelected(i, i == Index);
  if (Index >= 0) List.SetItemIndex(Index);
}

}  // namespace
}  // namespace objconfigwnd

using namespace objconfigwnd;

// Collects the numbers already in column Col, then walks from Start upwards, wrapping from Last to
// First, until one is free. With 1, 2 and 4 in the grid, Start 2 gives 3 and Start 4 gives 5.
std::int32_t NextFreeNumber(const TDataGrid& Grid, int Col, std::int32_t Start, std::int32_t First,
                            std::int32_t Last) {
  std::set<std::int32_t> taken;
  for (int r = Grid.FixedRows(); r < Grid.RowCount(); ++r) {
    bool error = false;
    const std::int32_t n = ConfigFieldToInt(TrimBlanks(Grid.Cells(Col, r)), error);
    // Cells that do not read as a number are not counted, so a blank cell waiting for its number
    // blocks nothing.
    if (!error) taken.insert(n);
  }
  // A Start outside the range begins at First: after a copied label 255 the caller passes 256, and
  // the search starts at 1.
  std::int32_t n = Start < First || Start > Last ? First : Start;
  // Last - First + 1 tries visit each number of the range once, so the loop ends even when all are
  // taken.
  for (std::int32_t tries = 0; tries <= Last - First; ++tries) {
    if (taken.count(n) == 0) return n;
    n = n >= Last ? First : n + 1;
  }
  // Reached only with the whole range taken; the caller then gets Start back although it is not
  // free.
  return Start;
}

// --- TObjConfigGridWnd ----------------------------------------------------------------------

TObjConfigGridWnd::TObjConfigGridWnd(TObjectConfig& Config, std::string Code, const std::string& Caption,
                                     int HelpContext)
    : config_(Config), code_(std::move(Code)) {
  SetCaption(Caption);
  SetHelpContext(HelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
}

// True while the grid or the controls are being filled by the program. Change handlers test it so
// that such filling neither counts as an edit nor triggers follow-up changes.
bool TObjConfigGridWnd::Busy() const { return config_.Parsing; }

// Creates the grid common to these windows. Widths is read with the indexes of Titles, so it needs
// at least as many entries. The grid must exist before FillGrid or any handler that uses it is
// called.
void TObjConfigGridWnd::BuildGrid(int Left, int Top, int Width, int Height, const std::vector<std::string>& Titles,
                                  const std::vector<int>& Widths) {
  Grid = Create<TDataGrid>(this, "Grid");
  Grid->SetPixelsPerInch(kGridPpi);
  Grid->SetBounds(Left, Top, Width, Height);
  Grid->SetColCount(static_cast<int>(Titles.size()));
  // The title row plus one data row; the minimum of 2 set below keeps a data row in place even
  // after deletions.
  Grid->SetRowCount(2);
  Grid->SetFixedRows(1);
  Grid->SetFixedCols(0);
  Grid->SetDefaultRowHeight(18);
  Grid->SetOptions(goEditing | goColSizing);
  Grid->SetRowCountMin(2);
  Grid->SetDataGridOptions(dgoAppendRow | dgoInsertRow | dgoDeleteRow);
  for (std::size_t i = 0; i < Titles.size(); ++i) {
    Grid->Columns().Items(static_cast<int>(i)).Title().SetCaption(Titles[i]);
    Grid->SetColWidths(static_cast<int>(i), Widths[i]);
  }
  // The handlers are hooked after the sizing above. They go through virtual methods, so a derived
  // window changes the behaviour by overriding them and needs no hooks of its own.
  Grid->OnSelectCell = [this](TComponent&, int col, int row, bool& canSelect) { GridSelectCell(col, row, canSelect); };
  Grid->OnUserChanged = [this](TComponent&) { GridUserChanged(); };
  Grid->BeforeInsert = [this](TComponent&) { GridBeforeInsert(); };
  Grid->AfterInsert = [this](TComponent&, int row) { GridAfterInsert(row); };
}

// Makes the three row buttons of a sub-window side by side. The main window lays out its own
// buttons and does not call this.
void TObjConfigGridWnd::BuildButtons(int Top, const char* AddCaption, const char* DeleteCaption) {
  AddBtn = MakeButton(*this, "AddBtn", AddCaption, 8, Top, 180);
  DeleteBtn = MakeButton(*this, "DeleteBtn", DeleteCaption, 196, Top, 180);
  EditBtn = MakeButton(*this, "EditBtn", "Edytuj p&lik źródłowy", 384, Top, 180);
  AddBtn->OnClick = [this](TComponent&) { AddClick(); };
  DeleteBtn->OnClick = [this](TComponent&) { DeleteClick(); };
  EditBtn->OnClick = [this](TComponent&) { EditBtnClick(); };
}

// Needs the grid, and whatever the window's own GridSelectCell touches, to be in place. The
// constructors therefore call it near their end, where virtual calls already reach the window's
// override.
void TObjConfigGridWnd::FillGrid() {
  config_.ParseLines(*Grid, code_);
  Grid->SetRow(Grid->FixedRows());
}

void TObjConfigGridWnd::GridSelectCell(int, int, bool&) {}

void TObjConfigGridWnd::GridUserChanged() {
  // Filling the grid from the configuration also changes cells; without the test a window just
  // opened could ask about lost changes.
  if (!Busy()) Modified = true;
}

void TObjConfigGridWnd::GridBeforeInsert() {
  const int row = Grid->Row();
  // Keeps the texts of the current row, not its index, since the insertion may shift that row.
  // With no valid data row the copy is empty and GridAfterInsert then copies nothing.
  insertSource_ = row >= Grid->FixedRows() && row < Grid->RowCount() ? Grid->Rows(row) : std::vector<std::string>{};
}

void TObjConfigGridWnd::GridAfterInsert(int Row) {
  if (Row < Grid->FixedRows() || Row >= Grid->RowCount()) return;
  // Bounded by both the column count and the stored copy, so an empty or shorter copy leaves the
  // remaining cells as they are.
  for (int c = 0; c < Grid->ColCount() && static_cast<std::size_t>(c) < insertSource_.size(); ++c)
    Grid->SetCells(c, Row, insertSource_[static_cast<std::size_t>(c)]);
}

void TObjConfigGridWnd::AddClick() {
  try {
    // A GridBeforeInsert override can refuse a row by throwing EAbort, as the labels window does
    // at its limit. The refusal has already been explained to the user, so it ends here quietly,
    // without setting Modified.
    Grid->AppendRow();
  } catch (const EAbort&) {
    return;
  }
  // The new row's first cell, ready for typing.
  Grid->SetCol(Grid->FixedCols());
  Grid->SetRow(Grid->RowCount() - 1);
  SetActiveControl(Grid);
  Modified = true;
}

void TObjConfigGridWnd::DeleteClick() {
  Grid->MoveOrDeleteRow(Grid->Row());
  bool canSelect = true;
  // After a deletion the row number can stay the same while another row's content stands there, so
  // what depends on the current row is refreshed by a direct call.
  GridSelectCell(Grid->Col(), Grid->Row(), canSelect);
  Modified = true;
}

// Hands the grid and the code to the configuration for editing its source file. An error is shown
// and a false result ends the method; in both cases the current row and Modified stay untouched.
void TObjConfigGridWnd::EditBtnClick() {
  bool edited = false;
  try {
    edited = config_.EditSourceFile(*Grid, code_);
  } catch (const ETvError& error) {
    Application().ShowException(error);
    return;
  }
  if (!edited) return;
  Modified = true;
  Grid->SetRow(Grid->FixedRows());
  // The current row may hold other data after the edit, so its dependent controls are refreshed
  // explicitly even if the row number has not changed.
  bool canSelect = true;
  GridSelectCell(Grid->Col(), Grid->Row(), canSelect);
}

// Lets the window close without asking on OK or when nothing was changed; otherwise only Yes to
// the question lets the changes go.
bool TObjConfigGridWnd::FormCloseQuery() {
  if (ModalResult() == mrOk || !Modified) return true;
  return MessageBox(kObjConfigLoseChangesText, "", kConfigQuestion) == IDYES;
}

// --- TObjConfigSubWnd -----------------------------------------------------------------------

TObjConfigSubWnd::TObjConfigSubWnd(TObjectConfig& Config, std::string Code, const std::string& Caption,
                                   int HelpContext)
    : TObjConfigGridWnd(Config, std::move(Code), Caption, HelpContext), savedLines_(Config.Lines) {
  // The lines are copied in the initialiser list, before the window can change anything, so that
  // DoClose can restore them. The query calls the virtual FormCloseQuery.
  OnCloseQuery = [this](TComponent&, bool& canClose) { canClose = FormCloseQuery(); };
}

void TObjConfigSubWnd::DoClose(TCloseAction& Action) {
  TObjConfigGridWnd::DoClose(Action);
  // The base class may have turned the close down. The window then stays open, and neither
  // formatting nor restoring may happen yet.
  if (Action == TCloseAction::None) return;
  // OK puts the grid into the configuration in memory, for the rows of code_; the files are left
  // to the main window. Any other way of closing restores the whole set of lines, including what
  // was changed in them while the window was open.
  if (ModalResult() == mrOk) config_.FormatLines(*Grid, code_);
  else config_.Lines = savedLines_;
}

// --- TObjConfigInterfWnd --------------------------------------------------------------------

namespace objconfigwnd {
namespace {
// The values are grid column numbers and must follow the order of the titles given to BuildGrid in
// the constructor.
enum TInterfColumn : int { kIfCode = 0, kIfProgram = 1, kIfKind = 2, kIfFullId = 3, kIfModal = 4, kIfFont = 5 };
const std::vector<std::string> kYesNo{"tak", "nie"};
}  // namespace
}  // namespace objconfigwnd

// One folder shared by all interface windows for as long as the program runs; empty until a window
// in which a program was picked closes with OK.
std::string& TObjConfigInterfWnd::LastFolder() {
  static std::string folder;
  return folder;
}

TObjConfigInterfWnd::TObjConfigInterfWnd(TInterfConfig& Config)
    : TObjConfigSubWnd(Config, "", kObjConfigInterfCaption, kInterfHelpContext) {
  SetClientWidth(756);
  SetClientHeight(330);
  BuildGrid(8, 8, 740, 250,
            {"Kod obiektu", "Program interfejsu", "Typ interfejsu", "Pełny id.", "Modalny", "Czcionka"},
            {100, 220, 130, 60, 60, 150});
  TColumn& code = Grid->Columns().Items(kIfCode);
  code.MaxLength = 11;
  Grid->Columns().Items(kIfProgram).SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
  Grid->Columns().Items(kIfKind).PickList() = TextList(kInterfaceTypeTexts);
  Grid->Columns().Items(kIfKind).LimitToList = true;
  // Both columns take just the two words of the list, the same words GridUserChanged writes into
  // the modal column.
  for (int c : {kIfFullId, kIfModal}) {
    Grid->Columns().Items(c).PickList() = kYesNo;
    Grid->Columns().Items(c).LimitToList = true;
  }
  Grid->Columns().Items(kIfFont).SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
  Grid->OnEditButtonClick = [this](TComponent&) { GridEditButtonClick(); };
  BuildButtons(266, "&Dodaj interfejs", "&Usuń interfejs");
  OkBtn = MakeOkButton(*this, 476, 298, 88);
  CancelBtn = MakeCancelButton(*this, 568, 298, 88);
  HelpBtn = MakeHelpButton(*this, 660, 298, 88);
  FillGrid();
  // The columns' read-only state depends on the current row, so it is set once here for the row
  // shown first.
  bool canSelect = true;
  GridSelectCell(Grid->Col(), Grid->Row(), canSelect);
  SetActiveControl(Grid);
}

void TObjConfigInterfWnd::GridSelectCell(int, int Row, bool&) {
  if (Row < Grid->FixedRows() || Row >= Grid->RowCount()) return;
  // Only the first interface type uses the full identifier and the font. Read-only belongs to the
  // column, not to a cell, so it has to be set again for each row selected.
  const bool asking = Grid->Cells(kIfKind, Row) == kInterfaceTypeTexts[0];
  Grid->Columns().Items(kIfFullId).SetReadOnly(!asking);
  Grid->Columns().Items(kIfFont).SetReadOnly(!asking);
}

void TObjConfigInterfWnd::GridUserChanged() {
  if (Busy()) return;
  Modified = true;
  const int row = Grid->Row();
  // Only a change of the interface type has consequences for other cells; the rest just sets
  // Modified.
  if (Grid->Col() != kIfKind || row < Grid->FixedRows()) return;
  const std::int32_t kind = TextIndex(kInterfaceTypeTexts, Grid->Cells(kIfKind, row));
  // A new type presets the modal column: index 3 or a text outside the list gives "nie", indexes 0
  // to 2 give "tak". The user can still change it afterwards, until the type is changed again.
  Grid->SetCells(kIfModal, row, kind < 0 || kind == 3 ? "nie" : "tak");
  bool canSelect = true;
  GridSelectCell(Grid->Col(), row, canSelect);
}

void TObjConfigInterfWnd::GridEditButtonClick() {
  const int row = Grid->Row();
  const int col = Grid->Col();
  if (row < Grid->FixedRows()) return;
  if (col == kIfProgram) {
    auto dialog = std::make_unique<TOpenDialog>();
    dialog->SetOptions(ofFileMustExist | ofPathMustExist | ofHideReadOnly);
    const std::string cell = Grid->Cells(col, row);
    const std::string folder = ExtractFileDir(cell);
    // The folder of the program in the cell comes first, then the one picked earlier in this
    // window, then the one remembered from earlier windows.
    dialog->SetInitialDir(!folder.empty() ? folder : chosenFolder_.empty() ? LastFolder() : chosenFolder_);
    dialog->SetFileName(ExtractFileName(cell));
    if (!dialog->Execute()) return;
    Grid->SetCells(col, row, dialog->FileName());
    // Held in the window for now; DoClose passes it to LastFolder only on OK, so a cancelled
    // window leaves the shared folder alone.
    chosenFolder_ = ExtractFileDir(dialog->FileName());
    Modified = true;
  } else if (col == kIfFont) {
    // The button must respect the state GridSelectCell set: for interface types without a font the
    // cell is not to be filled.
    if (Grid->Columns().Items(kIfFont).ReadOnly()) return;
    auto dialog = std::make_unique<TFontDialog>();
    std::vector<std::string> parts;
    // The cell holds name, size and character set, for example "Courier,10,238". Parts 0 to 2 are
    // read below without a size check, so the split must give three parts even for an empty cell.
    SplitToStrings(Grid->Cells(col, row), parts, '"', 3);
    if (!TrimBlanks(parts[0]).empty()) dialog->Font().name = std::string(TrimBlanks(parts[0]));
    const std::int32_t size = CellNumber(parts[1], 0);
    // A missing, unreadable or zero size keeps the dialog's own size.
    if (size > 0) dialog->Font().size = size;
    // Zero is a valid character set, so the error flag decides here instead of a default value as
    // for the size.
    bool error = false;
    const std::int32_t charset = ConfigFieldToInt(TrimBlanks(parts[2]), error);
    if (!error) dialog->Font().charset = charset;
    if (!dialog->Execute()) return;
    const TFontChoice& font = dialog->Font();
    Grid->SetCells(col, row, font.name + "," + std::to_string(font.size) + "," + std::to_string(font.charset));
    Modified = true;
  }
}

void TObjConfigInterfWnd::DoClose(TCloseAction& Action) {
  TObjConfigSubWnd::DoClose(Action);
  // Runs after the base class, which may still have refused the close. With no program picked the
  // shared folder keeps its value.
  if (Action != TCloseAction::None && ModalResult() == mrOk && !chosenFolder_.empty()) LastFolder() = chosenFolder_;
}

// --- TObjConfigLayersWnd --------------------------------------------------------------------

TObjConfigLayersWnd::TObjConfigLayersWnd(TLayersConfig& Config)
    : TObjConfigSubWnd(Config, "", kObjConfigLayersCaption, kLayersHelpContext) {
  SetClientWidth(572);
  SetClientHeight(330);
  // These two titles fix the column numbers used below: 0 is the layer number, 1 the layer, whose
  // choices LayersBtnClick supplies after construction.
  BuildGrid(8, 8, 556, 250, {"Numer warstwy", "Warstwa"}, {100, 430});
  Grid->Columns().Items(0).SetFormat(TColumnFormat::cfNumber);
  Grid->Columns().Items(1).LimitToList = true;
  BuildButtons(266, "&Dodaj warstwę", "&Usuń warstwę");
  OkBtn = MakeOkButton(*this, 292, 298, 88);
  CancelBtn = MakeCancelButton(*this, 384, 298, 88);
  HelpBtn = MakeHelpButton(*this, 476, 298, 88);
  FillGrid();
  SetActiveControl(Grid);
}

void TObjConfigLayersWnd::GridUserChanged() {
  if (Busy()) return;
  Modified = true;
  const int row = Grid->Row();
  // An edited row without a number gets the lowest free one, so with 1, 2 and 4 in use it becomes
  // 3. A number wiped out by the user is replaced in the same way.
  if (row >= Grid->FixedRows() && TrimBlanks(Grid->Cells(0, row)).empty())
    Grid->SetCells(0, row, std::to_string(NextFreeNumber(*Grid, 0, 1, kLayerFirst, kLayerLast)));
}

void TObjConfigLayersWnd::GridBeforeInsert() {
  const int row = Grid->Row();
  // The current row is the pattern for the new one, so it is given its number first; the base
  // method below then copies the finished row.
  if (row >= Grid->FixedRows() && TrimBlanks(Grid->Cells(0, row)).empty())
    Grid->SetCells(0, row, std::to_string(NextFreeNumber(*Grid, 0, 1, kLayerFirst, kLayerLast)));
  TObjConfigSubWnd::GridBeforeInsert();
}

void TObjConfigLayersWnd::GridAfterInsert(int Row) {
  TObjConfigSubWnd::GridAfterInsert(Row);
  if (Row < Grid->FixedRows() || Row >= Grid->RowCount()) return;
  // Numbering continues from the copied row: with 1, 2 and 5 in the grid, a copy of 1 tries 2,
  // finds it taken and becomes 3. An unreadable number counts as 0, so the search starts at 1.
  const std::int32_t copied = CellNumber(Grid->Cells(0, Row), 0);
  // The copied number is removed first, so that the new row does not count itself among the taken
  // numbers.
  Grid->SetCells(0, Row, "");
  Grid->SetCells(0, Row, std::to_string(NextFreeNumber(*Grid, 0, copied + 1, kLayerFirst, kLayerLast)));
}

// --- TObjConfigAttrWnd ----------------------------------------------------------------------

TObjConfigAttrWnd::TObjConfigAttrWnd(TAttrConfig& Config, const std::string& Code)
    : TObjConfigSubWnd(Config, Code, std::string(kObjConfigAttrCaption) + " dla kodu " + Code, kAttrHelpContext) {
  SetClientWidth(572);
  SetClientHeight(330);
  BuildGrid(8, 8, 556, 250, {"Nr etykiety", "Kod etykiety", "Opis etykiety", "Priorytet", "Typ etykiety"},
            {70, 80, 180, 60, 160});
  // The user cannot type label numbers; they come from the change and insert handlers, which draw
  // them from NextFreeNumber.
  Grid->Columns().Items(0).SetReadOnly(true);
  Grid->Columns().Items(1).MaxLength = 3;
  Grid->Columns().Items(2).MaxLength = 30;
  Grid->Columns().Items(3).SetFormat(TColumnFormat::cfNumber);
  Grid->Columns().Items(4).PickList() = TextList(kLabelTypeTexts);
  Grid->Columns().Items(4).LimitToList = true;
  BuildButtons(266, "&Dodaj etykietę", "&Usuń etykietę");
  OkBtn = MakeOkButton(*this, 292, 298, 88);
  CancelBtn = MakeCancelButton(*this, 384, 298, 88);
  HelpBtn = MakeHelpButton(*this, 476, 298, 88);
  FillGrid();
  SetActiveControl(Grid);
}

void TObjConfigAttrWnd::GridUserChanged() {
  if (Busy()) return;
  Modified = true;
  const int row = Grid->Row();
  // As in the layers window, but from the range of labels: a changed row with a blank number gets
  // the lowest free one.
  if (row >= Grid->FixedRows() && TrimBlanks(Grid->Cells(0, row)).empty())
    Grid->SetCells(0, row, std::to_string(NextFreeNumber(*Grid, 0, 1, kLabelFirst, kLabelLast)));
}

void TObjConfigAttrWnd::GridBeforeInsert() {
  // RowCount includes the title row. At 255 rows there are 254 labels and one more fits; at 256
  // all 255 numbers can be in use and no free one could be given.
  if (Grid->RowCount() >= kLabelRowsMax) {
    MessageBox(kObjConfigTooManyLabelsText, "", kConfigStop);
    // EAbort stops the insertion before a row is added; AddClick catches it. The message has
    // already been shown, so no handler needs to report it again.
    throw EAbort();
  }
  const int row = Grid->Row();
  if (row >= Grid->FixedRows() && TrimBlanks(Grid->Cells(0, row)).empty())
    Grid->SetCells(0, row, std::to_string(NextFreeNumber(*Grid, 0, 1, kLabelFirst, kLabelLast)));
  TObjConfigSubWnd::GridBeforeInsert();
}

void TObjConfigAttrWnd::GridAfterInsert(int Row) {
  TObjConfigSubWnd::GridAfterInsert(Row);
  if (Row < Grid->FixedRows() || Row >= Grid->RowCount()) return;
  // The new label takes the next free number after the one it was copied from; a copy of 255 asks
  // for 256, which NextFreeNumber turns into a search from 1.
  const std::int32_t copied = CellNumber(Grid->Cells(0, Row), 0);
  Grid->SetCells(0, Row, "");
  Grid->SetCells(0, Row, std::to_string(NextFreeNumber(*Grid, 0, copied + 1, kLabelFirst, kLabelLast)));
}

// --- TObjConfigLAttrWnd ---------------------------------------------------------------------

TObjConfigLAttrWnd::TObjConfigLAttrWnd(TLAttrConfig& Config, const std::string& Code)
    : TObjConfigSubWnd(Config, Code, std::string(kObjConfigLAttrCaption) + " dla kodu " + Code, kLAttrHelpContext),
      lattr_(Config) {
  SetClientWidth(700);
  SetClientHeight(330);
  BuildGrid(8, 8, 420, 250, {"Warstwa", "Podwarstwa", "Etykiety"}, {200, 70, 130});
  // The layers offered come from the same layers configuration that the layers window edits, held
  // by reference in the element labels configuration.
  for (const auto& [text, number] : Config.Layers().LayerTexts()) Grid->Columns().Items(0).PickList().push_back(text);
  Grid->Columns().Items(0).LimitToList = true;
  Grid->Columns().Items(1).SetFormat(TColumnFormat::cfNumber);
  // The label codes are not typed in: MoveLabels writes this cell from the Selected list.
  Grid->Columns().Items(2).SetReadOnly(true);

  AllLabel = Create<TLabel>(this, "AllLabel");
  AllLabel->SetBounds(436, 8, 110, 16);
  AllLabel->SetCaption("Dost&ępne etykiety:");
  All = Create<TListBox>(this, "All");
  All->SetBounds(436, 26, 110, 232);
  All->SetMultiSelect(true);
  AllLabel->SetFocusControl(All);
  AddLabel = MakeButton(*this, "AddLabel", ">", 554, 100, 30);
  DelLabel = MakeButton(*this, "DelLabel", "<", 554, 140, 30);
  SelectedLabel = Create<TLabel>(this, "SelectedLabel");
  SelectedLabel->SetBounds(592, 8, 110, 16);
  SelectedLabel->SetCaption("Wy&brane etykiety:");
  Selected = Create<TListBox>(this, "Selected");
  Selected->SetBounds(592, 26, 100, 232);
  Selected->SetMultiSelect(true);
  SelectedLabel->SetFocusControl(Selected);
  AddLabel->OnClick = [this](TComponent&) { AddLabelClick(); };
  DelLabel->OnClick = [this](TComponent&) { DelLabelClick(); };

  BuildButtons(266, "&Dodaj wiersz", "&Usuń wiersz");
  OkBtn = MakeOkButton(*this, 420, 298, 88);
  CancelBtn = MakeCancelButton(*this, 512, 298, 88);
  HelpBtn = MakeHelpButton(*this, 604, 298, 88);
  // Both label lists must exist by now, as selecting a row fills them. FillLabels is then called
  // directly because GridSelectCell does nothing while the configuration is parsing.
  FillGrid();
  FillLabels(Grid->Row());
  SetActiveControl(Grid);
}

// Splits the labels of code_ between the two lists according to the row's third cell. For a row
// outside the data area all labels stay in the available list.
void TObjConfigLAttrWnd::FillLabels(int Row) {
  All->Items().Clear();
  Selected->Items().Clear();
  for (const auto& [code, number] : lattr_.Attr().LabelCodes(code_)) All->Items().Add(code);
  if (Row < Grid->FixedRows() || Row >= Grid->RowCount()) return;
  std::vector<std::string> chosen;
  SplitToStrings(Grid->Cells(2, Row), chosen, '"', 0);
  for (const std::string& piece : chosen) {
    const std::string code(TrimBlanks(piece));
    // Codes move over in the order of the cell: with A, B and C available, "C,A" leaves B and
    // selects C, then A. A code not in the available list is skipped here but remains in the cell
    // until MoveLabels next rewrites it.
    const int index = All->Items().IndexOf(code);
    if (index < 0) continue;
    All->Items().Delete(index);
    Selected->Items().Add(code);
  }
}

void TObjConfigLAttrWnd::GridSelectCell(int, int Row, bool&) {
  // During parsing the cells are still being filled, and splitting each half-ready row would be of
  // no use.
  if (!Busy()) FillLabels(Row);
}

// Moves the selected items from one list to the other, then rebuilds the row's label cell. Both
// arrow buttons use it with the lists swapped.
void TObjConfigLAttrWnd::MoveLabels(TListBox& From, TListBox& To) {
  int moved = 0;
  int place = -1;
  int target = -1;
  // Goes from the end, because a deletion shifts only the items behind it and the indexes still to
  // be visited stay right. Several items therefore arrive in reverse order.
  for (int i = From.Items().Count() - 1; i >= 0; --i) {
    if (!From.Selected(i)) continue;
    To.Items().Add(From.Items()[i]);
    From.Items().Delete(i);
    ++moved;
    place = i;
    target = To.Items().Count() - 1;
  }
  // After a single move the neighbour is selected, so that the button can be pressed again. Moving
  // B out of A, B, C selects C; moving C selects B, as place 2 is cut to 1. An emptied list gives
  // -1.
  if (moved == 1) {
    if (place >= From.Items().Count()) place = From.Items().Count() - 1;
    SelectOnly(From, place);
    SelectOnly(To, target);
  }
  const int row = Grid->Row();
  // The cell is built from the Selected list whichever way the items went, so cell and list agree
  // after each move.
  if (row >= Grid->FixedRows()) Grid->SetCells(2, row, JoinItems(*Selected));
  Modified = true;
}

void TObjConfigLAttrWnd::AddLabelClick() { MoveLabels(*All, *Selected); }

void TObjConfigLAttrWnd::DelLabelClick() { MoveLabels(*Selected, *All); }

// --- TObjConfigWnd --------------------------------------------------------------------------

struct TObjConfigWnd::TConfigs {
  // Carries the five configurations from the public constructor to the private one, which takes
  // them over and leaves these pointers empty.
  std::unique_ptr<TDescrConfig> descr;
  std::unique_ptr<TInterfConfig> interf;
  std::unique_ptr<TLayersConfig> layers;
  std::unique_ptr<TAttrConfig> attr;
  std::unique_ptr<TLAttrConfig> lattr;
};

// The configurations are made before delegating, because the base class needs a reference to the
// descriptions while it is constructed. The element labels configuration refers to the labels and
// layers ones, so it is made last.
TObjConfigWnd::TObjConfigWnd(TKatalogWarstw& Catalogue) : TObjConfigWnd(Catalogue, [&Catalogue] {
      const std::string dir = Catalogue.GetDirectory();
      auto configs = std::make_unique<TConfigs>();
      configs->descr = std::make_unique<TDescrConfig>(dir, "OPISY.TXT");
      configs->interf = std::make_unique<TInterfConfig>(dir, Catalogue.ObjectsConfig, "PLIKI.TXT");
      configs->layers = std::make_unique<TLayersConfig>(dir, "baza.cnf");
      configs->attr = std::make_unique<TAttrConfig>(dir, "KODATR.TXT");
      configs->lattr = std::make_unique<TLAttrConfig>(dir, *configs->attr, *configs->layers, "KODPOCZ.TXT");
      return configs;
    }()) {}

// The base class is initialised first and takes its reference before descr_ takes over the
// pointer. Moving a unique_ptr leaves the object where it is, so this reference and those inside
// the element labels configuration stay valid.
TObjConfigWnd::TObjConfigWnd(TKatalogWarstw& Catalogue, std::unique_ptr<TConfigs> Configs)
    : TObjConfigGridWnd(*Configs->descr, "", kObjConfigCaption + Catalogue.Name, kMainHelpContext),
      catalogue_(Catalogue),
      descr_(std::move(Configs->descr)),
      interf_(std::move(Configs->interf)),
      layers_(std::move(Configs->layers)),
      attr_(std::move(Configs->attr)),
      lattr_(std::move(Configs->lattr)) {
  // The element labels configuration comes last here as well, after the two it refers to.
  for (TObjectConfig* config : std::initializer_list<TObjectConfig*>{descr_.get(), interf_.get(), layers_.get(),
                                                                     attr_.get(), lattr_.get()})
    config->Load();

  SetClientWidth(760);
  SetClientHeight(431);
  BuildGrid(8, 8, 744, 250,
            {"Kod obiektu", "Typ", "Opis", "Typ bazy", "Kubatura", "Prawa", "Typ pól", "Nazwa pola 1", "Nazwa pola 2",
             "Nazwa pola 3"},
            {80, 34, 160, 56, 120, 44, 160, 84, 84, 84});
  auto column = [this](int c) -> TColumn& { return Grid->Columns().Items(c); };
  column(kCfgCode).MaxLength = 11;
  column(kCfgKind).SetReadOnly(true);
  column(kCfgDescription).MaxLength = 50;
  column(kCfgBaseType).MaxLength = 3;
  column(kCfgVolume).PickList() = TextList(kVolumeKindTexts);
  column(kCfgVolume).LimitToList = true;
  for (int right = 1; right <= 16; ++right) column(kCfgRights).PickList().push_back(std::to_string(right));
  column(kCfgRights).LimitToList = true;
  column(kCfgFieldType).PickList() = TextList(kFieldTypeTexts);
  column(kCfgFieldType).LimitToList = true;
  for (int c : {kCfgName1, kCfgName2, kCfgName3}) column(c).MaxLength = 12;

  ObjectType = Create<TRadioGroup>(this, "ObjectType");
  ObjectType->SetCaption("&Typ obiektu");
  ObjectType->SetBounds(8, 264, 360, 66);
  ObjectType->SetColumns(2);
  // The order of the items is a contract: ShowRow computes these indexes 0 to 3 from the flags,
  // and kTypes in ObjectTypeClick turns them back.
  for (const char* item : {"złożony", "powierzchniowy", "linia łamana", "graf"}) ObjectType->Items().Add(item);
  auto check = [this](const char* name, const char* caption, int top) {
    auto* box = Create<TCheckBox>(this, name);
    box->SetBounds(384, top, 368, 20);
    box->SetCaption(caption);
    // The three boxes and the radio group share one handler, since together they make up the
    // single number in the type column.
    box->OnClick = [this](TComponent&) { ObjectTypeClick(); };
    return box;
  };
  UpperId = check("UpperId", "&Konwertuj identyfikator na duże litery", 268);
  NeedsId = check("NeedsId", "&Obiekt musi posiadać identyfikator", 288);
  Sublayers = check("Sublayers", "Elementy z &różnych podwarstw", 308);
  ObjectType->OnClick = [this](TComponent&) { ObjectTypeClick(); };

  AddBtn = MakeButton(*this, "AddBtn", "&Dodaj nowy kod obiektu", 8, 338, 240);
  DeleteBtn = MakeButton(*this, "DeleteBtn", "&Usuń wybrany kod obiektu", 256, 338, 240);
  EditBtn = MakeButton(*this, "EditBtn", "Edytuj p&lik źródłowy", 504, 338, 248);
  InterfBtn = MakeButton(*this, "InterfBtn", "Konfiguracja &interfejsów", 8, 368, 240);
  AttrBtn = MakeButton(*this, "AttrBtn", "Konfiguracja &etykiet", 256, 368, 240);
  LAttrBtn = MakeButton(*this, "LAttrBtn", "Konfiguracja etykiet dla ele&mentów", 504, 368, 248);
  LayersBtn = MakeButton(*this, "LayersBtn", "&Wybór warstw z których będą budowane obiekty", 8, 398, 488);
  OkBtn = MakeOkButton(*this, 504, 398, 80);
  CancelBtn = MakeCancelButton(*this, 588, 398, 80);
  HelpBtn = MakeHelpButton(*this, 672, 398, 80);
  AddBtn->OnClick = [this](TComponent&) { AddClick(); };
  DeleteBtn->OnClick = [this](TComponent&) { DeleteClick(); };
  EditBtn->OnClick = [this](TComponent&) { EditBtnClick(); };
  InterfBtn->OnClick = [this](TComponent&) { InterfBtnClick(); };
  LayersBtn->OnClick = [this](TComponent&) { LayersBtnClick(); };
  AttrBtn->OnClick = [this](TComponent&) { AttrBtnClick(); };
  LAttrBtn->OnClick = [this](TComponent&) { LAttrBtnClick(); };
  OnCloseQuery = [this](TComponent&, bool& canClose) { canClose = FormCloseQuery(); };

  // Comes after all controls are made, because selecting a row leads to ShowRow, which sets the
  // radio group and the boxes.
  FillGrid();
  ShowRow(Grid->Row());
  SetActiveControl(Grid);
}

// Defined in this file, where the configuration types that the members delete are complete.
TObjConfigWnd::~TObjConfigWnd() = default;

// Brings everything that depends on the current row in line with its cells: the read-only columns,
// the object type and the boxes. Called for a newly selected row and after a change of the field
// type or of the flags.
void TObjConfigWnd::ShowRow(int Row) {
  if (Row < Grid->FixedRows() || Row >= Grid->RowCount()) return;
  // Setting the group and boxes below may raise their OnClick; with the flag up ObjectTypeClick
  // returns at once and does not write the cell back from half-set controls.
  TBusy busy(config_.Parsing);
  // The type cell holds the flags as a decimal number; an unreadable one counts as no flags, which
  // shows as a compound object.
  const auto flags = static_cast<std::uint32_t>(CellNumber(Grid->Cells(kCfgKind, Row), 0));
  const std::int32_t fields = TextIndex(kFieldTypeTexts, Grid->Cells(kCfgFieldType, Row));
  auto column = [this](int c) -> TColumn& { return Grid->Columns().Items(c); };
  // The field type's index decides how many names can be edited: 0 none, 1 the first, 2 and 5 the
  // first two, 3 and 4 all three. The volume column also needs an area object.
  column(kCfgVolume).SetReadOnly(!((flags & kKindArea) != 0 && fields >= 1 && fields <= 5));
  column(kCfgName1).SetReadOnly(fields == 0);
  column(kCfgName2).SetReadOnly(!(fields >= 2 && fields <= 5));
  column(kCfgName3).SetReadOnly(!(fields == 3 || fields == 4));
  // If several type bits are set, area goes before polyline and polyline before graph; with none
  // of them the object is compound.
  const int type = (flags & kKindArea) != 0 ? 1 : (flags & kKindPolyline) != 0 ? 2 : (flags & kKindGraph) != 0 ? 3 : 0;
  ObjectType->SetItemIndex(type);
  UpperId->SetChecked((flags & kKindUpperId) != 0);
  NeedsId->SetChecked((flags & kKindNeedsId) != 0);
  Sublayers->SetChecked((flags & kKindSublayers) != 0);
  Sublayers->SetEnabled((flags & kKindArea) != 0);
}

void TObjConfigWnd::GridSelectCell(int, int Row, bool&) { ShowRow(Row); }

void TObjConfigWnd::GridUserChanged() {
  if (Busy()) return;
  Modified = true;
  // Of the grid's columns only the field type changes which others may be edited, so other edits
  // need no refresh.
  if (Grid->Col() == kCfgFieldType) ShowRow(Grid->Row());
}

// The reverse of ShowRow: builds the flags of the current row from the controls and writes them to
// the type cell as a decimal number.
void TObjConfigWnd::ObjectTypeClick() {
  if (Busy()) return;
  const int row = Grid->Row();
  if (row < Grid->FixedRows()) return;
  static constexpr std::uint32_t kTypes[] = {0, kKindArea, kKindPolyline, kKindGraph};
  const int type = ObjectType->ItemIndex();
  // Starts from the chosen type instead of the cell's old value, so a previous type bit cannot
  // remain beside the new one. No choice counts as compound.
  std::uint32_t flags = type >= 0 && type < 4 ? kTypes[type] : 0;
  if (UpperId->Checked()) flags |= kKindUpperId;
  if (NeedsId->Checked()) flags |= kKindNeedsId;
  if (Sublayers->Checked()) flags |= kKindSublayers;
  Grid->SetCells(kCfgKind, row, std::to_string(flags));
  // The new type can change whether the volume column and the sublayers box are available.
  ShowRow(row);
  Modified = true;
}

void TObjConfigWnd::InterfBtnClick() {
  // The choices for the interface window come from the grid as it stands, unsaved rows included.
  // The set removes duplicates and sorts; base types get a leading "~", so type "ABC" is offered
  // as "~ABC", apart from a code "ABC".
  std::set<std::string> codes;
  for (int r = Grid->FixedRows(); r < Grid->RowCount(); ++r) {
    const std::string code = Grid->Cells(kCfgCode, r);
    if (!code.empty()) codes.insert(code);
    const std::string type(TrimBlanks(Grid->Cells(kCfgBaseType, r)));
    if (!type.empty()) codes.insert("~" + type);
  }
  auto window = MakeForm<TObjConfigInterfWnd>(*interf_);
  window->Grid->Columns().Items(0).PickList().assign(codes.begin(), codes.end());
  // A sub-window's changes count for this window only when confirmed with OK; a cancelled one has
  // restored its lines.
  if (window->ShowModal() == mrOk && window->Modified) Modified = true;
}

void TObjConfigWnd::LayersBtnClick() {
  std::vector<TWarstwa*> layers = LayersBelow(catalogue_);
  // Sorted by the bare name before the prefix is added, so line and text layers appear mixed in
  // name order.
  std::sort(layers.begin(), layers.end(), [](const TWarstwa* a, const TWarstwa* b) { return a->Name < b->Name; });
  std::vector<std::string> texts;
  for (TWarstwa* layer : layers) {
    const std::uint32_t mask = layer->GetTypeMask();
    // A layer whose mask has both bits is listed once, as a line layer; one with neither bit is
    // not offered.
    if ((mask & kMaskLine) != 0) texts.push_back("L  " + layer->Name);
    else if ((mask & kMaskText) != 0) texts.push_back("T  " + layer->Name);
  }
  auto window = MakeForm<TObjConfigLayersWnd>(*layers_);
  window->Grid->Columns().Items(1).PickList() = std::move(texts);
  if (window->ShowModal() == mrOk && window->Modified) Modified = true;
}

// Gives the trimmed code of the current row, saved or not. Without one it tells the user and
// returns false, so callers just leave.
bool TObjConfigWnd::CurrentCode(std::string& Code) {
  const int row = Grid->Row();
  Code = row >= Grid->FixedRows() ? std::string(TrimBlanks(Grid->Cells(kCfgCode, row))) : std::string();
  if (!Code.empty()) return true;
  MessageBox(kObjConfigNoCodeText, "", kConfigStop);
  return false;
}

void TObjConfigWnd::AttrBtnClick() {
  std::string code;
  if (!CurrentCode(code)) return;
  // The window edits only the labels of this code, while its configuration object holds those of
  // all codes and lives on in this window.
  auto window = MakeForm<TObjConfigAttrWnd>(*attr_, code);
  if (window->ShowModal() == mrOk && window->Modified) Modified = true;
}

void TObjConfigWnd::LAttrBtnClick() {
  std::string code;
  if (!CurrentCode(code)) return;
  // Works on the labels configuration that AttrBtnClick edits, so labels confirmed there belong to
  // the choice offered here.
  auto window = MakeForm<TObjConfigLAttrWnd>(*lattr_, code);
  if (window->ShowModal() == mrOk && window->Modified) Modified = true;
}

bool TObjConfigWnd::FormCloseQuery() {
  // Without OK nothing is saved and the base class asks about lost changes.
  if (ModalResult() != mrOk) return TObjConfigGridWnd::FormCloseQuery();
  try {
    // Saving is done in the close query because returning false here keeps the window open, with
    // the user's entries still in it. The descriptions are saved from this window's grid; the
    // other four have no grid open now and pass null, their lines having been updated when their
    // windows closed.
    descr_->Save(Grid, "");
    interf_->Save(nullptr, "");
    layers_->Save(nullptr, "");
    attr_->Save(nullptr, "");
    lattr_->Save(nullptr, "");
  } catch (const ETvError& error) {
    // The first failing Save ends the sequence; the later configurations are not saved in this
    // attempt, and the next OK starts again from the first.
    Application().ShowException(error);
    return false;
  }
  return true;
}
