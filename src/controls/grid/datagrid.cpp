/*
 * Keeps a string grid and its column objects in step, performs row changes with their events, and
 * opens the grid's own cell editor. SetColCount and ColumnsChanged carry a new count in opposite
 * directions, and updateLock_ stops one from starting the other. KeyDown tries a key as a row key
 * first, then opens the editor or passes the key to the base class; an open editor sends
 * navigation keys back through EditorNavigate. GetCellLook reads the column settings at paint
 * time, so a changed setting needs no more than a repaint.
 */
#include "controls/grid/datagrid.h"

#include "controls/grid/gridedit.h"
#include "controls/grid/gridformat.h"
#include "foundation/errors.h"
#include "platform/gui/controls/stringgrid.h"
#include "platform/paint/gdiimage.h"

using platform::TShiftState;

namespace {
constexpr std::uint16_t kVkF2 = 0x71;
}  // namespace

TDataGrid::TDataGrid() : columns_(std::make_unique<TDataGridColumns>(this)) {
  ++updateLock_;
  SetDefaultRowHeight(20);
  SetOptions(platform::goColSizing | platform::goEditing);
  // Gives a TColumn to each column the base grid starts with.
  columns_->Resize(ColCount());
  --updateLock_;
}

TDataGrid::~TDataGrid() {
  // The editor and its list use the grid: they go first, while it is whole.
  if (editor_ != nullptr) {
    // The list is a component of the grid, not of the editor, but it holds a reference to the
    // editor, so it is destroyed first.
    if (TPopupListbox* list = editor_->PickList()) RemoveComponent(list).reset();
    auto editor = RemoveComponent(editor_);
    // Cleared before the editor is destroyed, so that EditorShown and HideEditor see no editor in
    // the meantime.
    editor_ = nullptr;
    editor.reset();
  }
  // The columns stop watching their menus before the grid goes.
  columns_.reset();
}

// The base class never sees goEditing, which keeps its own editor closed. options_ keeps the full
// set for the key and mouse handlers here and for TColumn::ReadOnly.
void TDataGrid::SetOptions(unsigned options) {
  options_ = options;
  TStringGrid::SetOptions(options & ~platform::goEditing);
}

void TDataGrid::SetColumns(const TDataGridColumns& columns) { columns_->Assign(columns); }

void TDataGrid::SetColCount(int count) {
  TStringGrid::SetColCount(count);
  SizeChanged();
}

void TDataGrid::SizeChanged() {
  if (updateLock_ != 0) return;
  ++updateLock_;
  columns_->Resize(ColCount());
  --updateLock_;
}

void TDataGrid::ColumnsChanged() {
  if (updateLock_ != 0) return;
  ++updateLock_;
  TStringGrid::SetColCount(columns_->Count());
  --updateLock_;
}

// Raises the row count when needed but never lowers it: with 3 rows, a minimum of 5 gives 5 rows,
// while -3 is stored as 0 and leaves the 3 rows.
void TDataGrid::SetRowCountMin(std::int32_t count) {
  if (count < 0) count = 0;
  rowCountMin_ = count;
  if (count > RowCount()) SetRowCount(count);
}

void TDataGrid::SetFont(const platform::TFont& font) {
  font_ = font;
  Invalidate();
}

// BeforeInsert runs before the count changes, so an exception from it leaves the grid as it was.
// With 5 rows the count becomes 6 and the handlers get row 5; the selection is not moved here.
void TDataGrid::AppendRow() {
  if (BeforeInsert) BeforeInsert(*this);
  SetRowCount(RowCount() + 1);
  const int row = RowCount() - 1;
  Invalidate();
  if (OnSelectCell) {
    bool can = true;
    OnSelectCell(*this, Col(), row, can);
  }
  if (AfterInsert) AfterInsert(*this, row);
}

void TDataGrid::InsertRow(int row) {
  if (row < FixedRows() || row >= RowCount()) return;
  if (BeforeInsert) BeforeInsert(*this);
  SetRowCount(RowCount() + 1);
  // Copies from the bottom up so that each row is read before it is overwritten. Inserting at 2 in
  // a grid of 5 rows copies 4 to 5, 3 to 4 and 2 to 3, then empties row 2. Fixed columns shift
  // too.
  for (int r = RowCount() - 1; r > row; --r) {
    for (int c = 0; c < ColCount(); ++c) SetCells(c, r, Cells(c, r - 1));
  }
  for (int c = 0; c < ColCount(); ++c) SetCells(c, row, "");
  if (AfterInsert) AfterInsert(*this, row);
}

void TDataGrid::MoveOrDeleteRow(int row) {
  if (BeforeDelete) BeforeDelete(*this);
  if (row < FixedRows() || row >= RowCount()) return;
  // A row is removed only if a data row remains and the count stays at or above the minimum; 0
  // means no minimum. With a minimum of 5, a grid of 6 rows shrinks to 5, and a grid of 5 keeps
  // its rows.
  if (RowCount() > FixedRows() + 1 && (rowCountMin_ == 0 || rowCountMin_ < RowCount())) {
    for (int r = row; r + 1 < RowCount(); ++r) {
      for (int c = 0; c < ColCount(); ++c) SetCells(c, r, Cells(c, r + 1));
    }
    for (int c = 0; c < ColCount(); ++c) SetCells(c, RowCount() - 1, "");
    SetRowCount(RowCount() - 1);
  } else {
    // The row stays, so its fixed columns keep their text.
    for (int c = FixedCols(); c < ColCount(); ++c) SetCells(c, row, "");
  }
  // The editor holds its own copy of the text, which is stale once the cells have shifted beneath
  // it.
  if (editor_ != nullptr && EditorShown()) editor_->UpdateContents();
}

// A key whose option bit is off is no row key, so it keeps its ordinary meaning in the base class.
bool TDataGrid::IsRowKey(std::uint16_t key, TShiftState shift) const {
  const bool last = Row() == RowCount() - 1;
  if (key == platform::VK_TAB && (shift & platform::ssShift) == 0 && last && Col() == ColCount() - 1)
    return (dataGridOptions_ & dgoAppendRow) != 0;
  if (key == platform::VK_DOWN && last) return (dataGridOptions_ & dgoAppendRow) != 0;
  if (key == platform::VK_INSERT && (shift & platform::ssCtrl) != 0)
    return (dataGridOptions_ & dgoInsertRow) != 0;
  if (key == platform::VK_DELETE && (shift & platform::ssCtrl) != 0)
    return (dataGridOptions_ & dgoDeleteRow) != 0;
  return false;
}

void TDataGrid::DoRowKey(std::uint16_t key, TShiftState shift) {
  if (!IsRowKey(key, shift)) return;
  // A BeforeInsert or BeforeDelete handler abandons the row key with EAbort
  // (after telling the user why), before anything changed.
  try {
    if (key == platform::VK_TAB || key == platform::VK_DOWN) AppendRow();
    else if (key == platform::VK_INSERT) InsertRow(Row());
    else MoveOrDeleteRow(Row());
  } catch (const EAbort&) {
  }
}

// A row key is not consumed: the row is appended first, so the base class then finds a row below
// the old last one for Tab or Down to move to.
void TDataGrid::KeyDown(std::uint16_t& key, TShiftState shift) {
  DoRowKey(key, shift);
  if ((options_ & platform::goEditing) != 0 && shift == 0 &&
      (key == kVkF2 || key == platform::VK_RETURN) && Row() >= FixedRows() && Col() >= FixedCols()) {
    ShowEditor();
    key = 0;
    return;
  }
  TStringGrid::KeyDown(key, shift);
}

void TDataGrid::KeyPress(char32_t& key) {
  if ((options_ & platform::goEditing) != 0 && key >= 32 && !EditorShown() &&
      Row() >= FixedRows() && Col() >= FixedCols()) {
    // Saved before key is cleared, because the character is sent on once the editor is open and
    // has loaded the cell.
    const char32_t typed = key;
    key = 0;
    ShowEditor();
    // The typed character replaces the cell's text, as typing over it does.
    TDataGridInplaceEdit& editor = InplaceEditor();
    editor.SelectAll();
    editor.SendChar(typed);
    return;
  }
  TStringGrid::KeyPress(key);
}

void TDataGrid::DblClick() {
  TStringGrid::DblClick();
  if ((options_ & platform::goEditing) != 0 && Row() >= FixedRows() && Col() >= FixedCols())
    ShowEditor();
}

void TDataGrid::MouseUp(platform::TMouseButton button, TShiftState shift, int x, int y) {
  TStringGrid::MouseUp(button, shift, x, y);
  if (button != platform::TMouseButton::Right) return;
  int col = 0;
  int row = 0;
  // The cell's column index is checked against the collection because Items throws when the index
  // is out of range.
  if (!platform::GridCellAt(*this, x, y, col, row) || col >= columns_->Count()) return;
  platform::TPopupMenu* menu = columns_->Items(col).PopupMenu();
  if (menu == nullptr) return;
  int sx = x;
  int sy = y;
  platform::MousePointToScreen(*this, sx, sy);
  menu->Popup(sx, sy);
}

// The order matters: the editor is hidden and the focus returned before the grid handles the key,
// and ShowEditor then places the editor over whichever cell became current.
void TDataGrid::EditorNavigate(std::uint16_t key, TShiftState shift) {
  HideEditor();
  SetFocus();
  SendKey(key, shift);
  if (Row() >= FixedRows() && Col() >= FixedCols()) ShowEditor();
}

std::string TDataGrid::GetEditMask(int col, int row) {
  std::string mask;
  if (col >= 0 && col < columns_->Count()) mask = columns_->Items(col).EditMask;
  // The handler receives the column's mask as its starting value and may replace it.
  if (OnGetEditMask) OnGetEditMask(*this, col, row, mask);
  return mask;
}

void TDataGrid::EditButtonClick() {
  if (OnEditButtonClick) OnEditButtonClick(*this);
}

TDataGridInplaceEdit& TDataGrid::InplaceEditor() {
  if (editor_ == nullptr) editor_ = Create<TDataGridInplaceEdit>(this, "", *this);
  return *editor_;
}

void TDataGrid::ShowEditor() {
  TDataGridInplaceEdit& editor = InplaceEditor();
  // Position and contents are set before the editor becomes visible, so it does not appear over
  // the previous cell.
  editor.MoveToCell();
  editor.SetVisible(true);
  editor.SetFocus();
}

void TDataGrid::HideEditor() {
  if (editor_ == nullptr) return;
  // An open list is closed without taking its entry. The editor object is kept for the next cell.
  editor_->CloseUp(false);
  editor_->SetVisible(false);
}

bool TDataGrid::EditorShown() const { return editor_ != nullptr && editor_->Visible(); }

// With a design resolution of 120, a row height of 20 becomes 16 at 96 and 24 at 144. The flag is
// set before the checks, so a first call that finds nothing to scale also counts.
void TDataGrid::ScaleToResolution(int screenPpi) {
  if (scaled_) return;
  scaled_ = true;
  if (screenPpi <= 0 || pixelsPerInch_ <= 0 || screenPpi == pixelsPerInch_) return;
  SetDefaultRowHeight(platform::MulDivRound(DefaultRowHeight(), screenPpi, pixelsPerInch_));
  for (int c = 0; c < ColCount(); ++c)
    SetColWidths(c, platform::MulDivRound(ColWidths(c), screenPpi, pixelsPerInch_));
}

void TDataGrid::SetParent(platform::TWinControl* parent) {
  TStringGrid::SetParent(parent);
  if (parent != nullptr) ScaleToResolution(platform::ScreenPixelsPerInch());
}

void TDataGrid::Notification(platform::TComponent& freed) {
  TStringGrid::Notification(freed);
  // columns_ is null once the destructor has begun to release the columns.
  if (columns_) columns_->ForgetPopupMenu(freed);
}

void TDataGrid::SetBGImage(const platform::TBitmap& picture) { SetBackgroundPicture(&picture); }

void TDataGrid::ClearBGImage() { SetBackgroundPicture(nullptr); }

namespace {

platform::TGridCellLook::TAlign LookAlign(TTextAlignment a) {
  switch (a) {
    case TTextAlignment::taRightJustify:
      return platform::TGridCellLook::Right;
    case TTextAlignment::taCenter:
      return platform::TGridCellLook::Center;
    default:
      return platform::TGridCellLook::Left;
  }
}

}  // namespace

void TDataGrid::GetCellLook(int col, int row, bool selected, bool focused, platform::TGridCellLook& look) {
  look.Text = Cells(col, row);
  look.Alignment = platform::TGridCellLook::Left;
  const bool picture = HasBackgroundPicture();
  const bool fixed = col < FixedCols() || row < FixedRows();
  TColumn* column = columns_ && col < columns_->Count() ? &columns_->Items(col) : nullptr;
  if (column != nullptr) {
    look.Alignment = LookAlign(column->Alignment());
    look.HasFont = true;
    look.Font = column->Font();
    // The current cell (the row, with row selection) keeps the selection's
    // colours; the others take the column's.
    if (!focused && !(selected && (options_ & platform::goRowSelect) != 0)) {
      look.HasBrush = true;
      look.Brush = column->Color();
    }
    // Formatting comes before the title, so a fixed row without a caption shows its own cell text.
    look.Text = CellDisplayText(column->Format(), column->DisplayMask(), look.Text);
    if (row < FixedRows()) {
      const std::string caption = column->Title().Caption();
      if (!caption.empty()) look.Text = caption;
      look.Alignment = LookAlign(column->Title().Alignment());
      look.Font = column->Title().Font();
    }
  }
  // Applied last, so the fixed colour overrides a column's colour.
  if (fixed) {
    look.HasBrush = true;
    look.Brush = platform::kGridFixedColor;
  } else if (picture) {
    look.Transparent = true;
  }
}

// The column object moves first, and an open editor then reloads because the current cell may now
// have another mask, style or text.
void TDataGrid::ColumnMoved(int from, int to) {
  columns_->Move(from, to);
  TStringGrid::ColumnMoved(from, to);
  if (editor_ != nullptr && EditorShown()) editor_->UpdateContents();
}
