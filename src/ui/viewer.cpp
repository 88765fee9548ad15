/*
 * Slides a grid-sized window over a sequence of records and turns keys into window moves or record
 * commands. A key reaches TViewer::KeyDown, which offers it to the manager first; the manager may
 * set a new firstKey_ and let Refresh reload the rows through the subclass's GetRelative, and then
 * the grid moves its own selection. Refresh leaves behind rowKeys_, colors_ and lastFilledRow_,
 * which the commands, the cell drawing and the selection limit read later. Grid and manager point
 * at each other, and either destructor cuts the link.
 */
#include "ui/viewer.h"

#include <algorithm>

#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/controls/stringgrid.h"

using namespace platform;

namespace {

constexpr char kNotFoundQuestion[] = "Elementu nie znaleziono. Uaktualnić listę ?";
constexpr char kNotFound[] = "Elementu nie znaleziono";
constexpr char kErrorCaption[] = "Błąd";
constexpr std::int32_t kNoColor = -1;
// RightText and CenterText hold columns 0 to 30.
constexpr int kLastAlignedColumn = 30;

// RowKey and SelectedKey return references, so their answer for a row outside the grid must be an
// object that outlives the call.
const TViewerKey kEmptyKey;

// Ctrl without Shift and Alt.
bool CtrlAlone(TShiftState Shift) { return (Shift & (ssShift | ssAlt | ssCtrl)) == ssCtrl; }

}  // namespace

// --- TViewerManager ------------------------------------------------------------

TViewerManager::TViewerManager(TViewer* Grid, bool ReadOnlyFlag, std::int32_t HeaderRows, std::size_t RecordSize)
    : ReadOnly(ReadOnlyFlag), grid_(Grid), headerRows_(std::max<std::int32_t>(0, HeaderRows)) {
  lastFilledRow_ = headerRows_ - 1;
  if (grid_ == nullptr) return;
  record_.assign(RecordSize, 0);
  grid_->Manager = this;
  // The grid always lets the user select a row and tells which one.
  grid_->OnSelectCell = [this](TComponent&, int, int Row, bool& CanSelect) {
    CanSelect = true;
    CurrentChanged(RowKey(Row));
  };
  FitBuffers();
}

TViewerManager::~TViewerManager() {
  // The event handler captures this manager and must not outlive it. If another manager has since
  // linked itself to the grid, the link and the handler are left to that one.
  if (grid_ != nullptr && grid_->Manager == this) {
    grid_->Manager = nullptr;
    grid_->OnSelectCell = nullptr;
  }
}

void TViewerManager::Start() {
  if (grid_ == nullptr) return;
  if (headerRows_ > 0) FillHeader();
  FitBuffers();
  KeyOf(GetFirst(), firstKey_);
  Refresh();
  SelectRow(headerRows_);
}

void TViewerManager::FitBuffers() {
  if (grid_ == nullptr) return;
  const auto rows = static_cast<std::size_t>(std::max(0, grid_->RowCount()));
  const std::int32_t cols = std::max(0, grid_->ColCount());
  rowKeys_.resize(rows);
  // colors_ is one flat array with colorCols_ values per row, so after a change of column count
  // old values would land in the wrong cells. The table is reset rather than resized, while the
  // row keys survive a resize.
  if (cols != colorCols_ || colors_.size() != rows * static_cast<std::size_t>(cols)) {
    colorCols_ = cols;
    colors_.assign(rows * static_cast<std::size_t>(cols), kNoColor);
  }
}

// Key is emptied before GetKey runs, so a GetKey that writes nothing for a null record yields the
// empty key. FindByKey, HasNext and HasPrev receive the key after the cut.
void TViewerManager::KeyOf(const void* Record, TViewerKey& Key) {
  Key.clear();
  GetKey(Record, Key);
  if (Key.size() > kViewerKeyLength) Key.resize(kViewerKeyLength);
}

// The reference points into rowKeys_: the next Refresh may overwrite the key, and a changed row
// count may move it.
const TViewerKey& TViewerManager::RowKey(std::int32_t Row) const {
  if (Row < 0 || static_cast<std::size_t>(Row) >= rowKeys_.size()) return kEmptyKey;
  return rowKeys_[static_cast<std::size_t>(Row)];
}

const TViewerKey& TViewerManager::SelectedKey() const {
  return grid_ != nullptr ? RowKey(grid_->Row()) : kEmptyKey;
}

std::int32_t TViewerManager::GetCellColor(std::int32_t Row, std::int32_t Col) const {
  if (Row < 0 || Col < 0 || Col >= colorCols_) return kNoColor;
  const std::size_t i = static_cast<std::size_t>(Row) * static_cast<std::size_t>(colorCols_) + static_cast<std::size_t>(Col);
  return i < colors_.size() ? colors_[i] : kNoColor;
}

// Needs a grid and buffers already fitted to it, as the colour and key indexes are not checked
// here. Header rows are never touched: with 1 header row, From 0 clears from row 1 and sets
// lastFilledRow_ to 0.
void TViewerManager::ClearRowsFrom(std::int32_t From) {
  const std::int32_t rows = grid_->RowCount();
  const std::int32_t cols = grid_->ColCount();
  for (std::int32_t r = std::max(From, headerRows_); r < rows; ++r) {
    for (std::int32_t c = 0; c < cols; ++c) {
      grid_->SetCells(c, r, "");
      colors_[static_cast<std::size_t>(r) * static_cast<std::size_t>(colorCols_) + static_cast<std::size_t>(c)] = kNoColor;
    }
    rowKeys_[static_cast<std::size_t>(r)].clear();
  }
  lastFilledRow_ = std::max(From, headerRows_) - 1;
}

void TViewerManager::TellCurrent() { CurrentChanged(SelectedKey()); }

// Asks for the records by their distance from firstKey_: with 1 header row and 11 grid rows, rows
// 1 to 10 take offsets 0 to 9, and the first null ends the filling. Each record is fully used
// before the next GetRelative call. GetCellColors must supply at least ColCount values when it
// returns non-null.
void TViewerManager::Refresh() {
  if (grid_ == nullptr) return;
  FitBuffers();
  const std::int32_t rows = grid_->RowCount();
  const std::int32_t cols = grid_->ColCount();
  std::int32_t row = headerRows_;
  std::vector<std::string> texts;
  BeginRead();
  try {
    for (; row < rows; ++row) {
      void* record = GetRelative(row - headerRows_);
      if (record == nullptr) break;
      if (row == rows - 1) KeyOf(record, lastKey_);
      texts.clear();
      FormatRecord(record, texts);
      // A record without colours is drawn normally, whatever the row's
      // record before it had.
      const std::int32_t* colors = GetCellColors(record);
      for (std::int32_t c = 0; c < cols; ++c) {
        colors_[static_cast<std::size_t>(row) * static_cast<std::size_t>(colorCols_) + static_cast<std::size_t>(c)] =
            colors != nullptr ? colors[c] : kNoColor;
        grid_->SetCells(c, row, static_cast<std::size_t>(c) < texts.size() ? texts[static_cast<std::size_t>(c)] : "");
      }
      // The row's key is stored last, after its texts and colours; an error before this point
      // makes the handler clear the whole row.
      KeyOf(record, rowKeys_[static_cast<std::size_t>(row)]);
    }
  } catch (...) {
    // The rows shown stay those read completely.
    ClearRowsFrom(row);
    grid_->Invalidate();
    EndRead();
    TellCurrent();
    throw;
  }
  ClearRowsFrom(row);
  grid_->Invalidate();
  // The read is closed before CurrentChanged runs, so a subclass's handler works outside the
  // BeginRead and EndRead pair.
  EndRead();
  TellCurrent();
}

void TViewerManager::SelectRow(std::int32_t Row) {
  if (grid_ == nullptr) return;
  Row = std::max(Row, headerRows_);
  Row = std::min(Row, grid_->RowCount() - 1);
  // With nothing but header rows the upper limit pulls Row back into them, for example to 0 when
  // RowCount is 1; such a row is not selected.
  if (Row < 0 || Row < grid_->FixedRows() || grid_->ColCount() <= grid_->FixedCols()) return;
  grid_->UserSelectCell(grid_->FixedCols(), Row);
}

// The caller has already fetched Record, so a GetRelative argument was still counted from the old
// firstKey_ that is replaced here.
void TViewerManager::StartAt(const void* Record) {
  KeyOf(Record, firstKey_);
  Refresh();
}

void TViewerManager::First() {
  if (grid_ == nullptr) return;
  StartAt(GetFirst());
  SelectRow(headerRows_);
}

void TViewerManager::Last() {
  if (grid_ == nullptr) return;
  if (void* record = GetLast()) StartAt(record);
  SelectRow(lastFilledRow_);
}

void TViewerManager::Find() {
  if (grid_ == nullptr) return;
  void* record = nullptr;
  if (!Search(record)) return;
  if (record != nullptr) {
    StartAt(record);
    SelectRow(headerRows_);
  } else {
    MessageBox(kNotFound, kErrorCaption, MB_OK | MB_ICONERROR);
  }
}

// Returns null even when the user agrees to the refresh, so the command that called it stops and
// must be given again on the reloaded rows.
void* TViewerManager::FindAndShow() {
  if (grid_ == nullptr) return nullptr;
  const std::int32_t row = grid_->Row();
  if (row < headerRows_ || row > lastFilledRow_) return nullptr;
  void* record = FindByKey(RowKey(row));
  if (record == nullptr &&
      MessageBox(kNotFoundQuestion, "", MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES)
    Refresh();
  return record;
}

void TViewerManager::ShowCurrent() {
  if (void* record = FindAndShow()) ShowRecord(record);
}

void TViewerManager::AddRecords() {
  if (grid_ == nullptr) return;
  do {
    AddAgain = false;
    if (void* record = AddRecord()) {
      // The new key is set before the selection, but the rows are still the old ones; the Refresh
      // below reloads them and then reports the right current key.
      KeyOf(record, firstKey_);
      SelectRow(headerRows_);
    }
    Refresh();
  } while (AddAgain);
}

void TViewerManager::DeleteCurrent() {
  void* record = FindAndShow();
  if (record == nullptr) return;
  DeleteRecord(record);
  // firstKey_ stays as it was even if the first row's record was deleted, so the subclass's
  // GetRelative has to cope with a key whose record is gone.
  Refresh();
  EnsureFilledSelection();
}

void TViewerManager::EditCurrent() {
  if (grid_ == nullptr) return;
  void* record = FindAndShow();
  if (record != nullptr && EditRecord(record)) {
    KeyOf(record, firstKey_);
    SelectRow(headerRows_);
  }
  Refresh();
}

void TViewerManager::ScrollLineDown() {
  if (grid_ == nullptr) return;
  grid_->PressKey(VK_DOWN);
  EnsureFilledSelection();
}

void TViewerManager::ScrollLineUp() {
  if (grid_ == nullptr) return;
  grid_->PressKey(VK_UP);
  EnsureFilledSelection();
}

void TViewerManager::ScrollPageUp() {
  if (grid_ == nullptr) return;
  grid_->PressKey(VK_PRIOR);
  EnsureFilledSelection();
}

void TViewerManager::ScrollPageDown() {
  if (grid_ == nullptr) return;
  grid_->PressKey(VK_NEXT);
  EnsureFilledSelection();
}

void TViewerManager::EnsureFilledSelection() {
  if (grid_ == nullptr) return;
  // When no record is shown, lastFilledRow_ is a header row or -1, and SelectRow raises it to the
  // first data row.
  if (grid_->Row() > lastFilledRow_) SelectRow(lastFilledRow_);
}

// Runs before the grid moves, so Row() is still the old selection. The movement keys return false
// after shifting the window, which lets the grid move its selection as well.
bool TViewerManager::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (grid_ == nullptr) return false;
  const std::int32_t page = grid_->RowCount() - headerRows_;
  const std::int32_t lastRow = grid_->RowCount() - 1;
  auto command = [&Key](auto&& Run) {
    // The key is consumed before the command runs, and also when ReadOnly or DeleteAllowed stops
    // the command.
    Key = 0;
    Run();
    return true;
  };
  switch (Key) {
    case VK_DOWN:
    case VK_RIGHT:
      // Leaving the blank rows first matters for the next test: lastKey_ is not updated when the
      // window ends above the grid's last row.
      if (grid_->Row() > lastFilledRow_) SelectRow(lastFilledRow_);
      if (grid_->Row() == lastRow && HasNext(lastKey_)) StartAt(GetRelative(1));
      return false;
    case VK_UP:
    case VK_LEFT:
      if (grid_->Row() == headerRows_ && HasPrev(firstKey_)) StartAt(GetRelative(-1));
      return false;
    // With 10 data rows the window goes back 10 records; if fewer than 10 precede it, GetRelative
    // gives null and the window starts at the first record.
    case VK_PRIOR:
      if (CtrlAlone(Shift)) {
        StartAt(GetFirst());
      } else if (void* record = GetRelative(-page)) {
        StartAt(record);
      } else {
        StartAt(GetFirst());
      }
      return false;
    case VK_NEXT: {
      // Offset page is the first record below the window; beyond the end, GetLast decides where
      // the window starts.
      void* record = CtrlAlone(Shift) ? nullptr : GetRelative(page);
      if (record == nullptr) record = GetLast();
      if (record != nullptr) StartAt(record);
      return false;
    }
    case VK_RETURN:
      return command([this] {
        if (!ReadOnly) EditCurrent();
      });
    case VK_SPACE:
      return command([this] { ShowCurrent(); });
    case VK_INSERT:
      return command([this] {
        if (!ReadOnly) AddRecords();
      });
    case VK_DELETE:
      return command([this] {
        if (!ReadOnly && DeleteAllowed) DeleteCurrent();
      });
    default:
      return false;
  }
}

// --- TViewer -------------------------------------------------------------------

TViewer::TViewer() {
  SetFixedCols(0);
  SetOptions(goRowSelect);
}

TViewer::~TViewer() {
  if (Manager != nullptr) Manager->GridFreed();
}

// A width of 100 designed at 120 becomes 80 on a 96 screen. Widths set after the first call are
// not scaled.
void TViewer::ScaleToResolution(int ScreenPpi) {
  if (!firstFocus_) return;
  firstFocus_ = false;
  SetDefaultRowHeight(MulDivRound(DefaultRowHeight(), ScreenPpi, PixelsPerInch));
  for (int c = 0; c < ColCount(); ++c) SetColWidths(c, MulDivRound(ColWidths(c), ScreenPpi, PixelsPerInch));
}

void TViewer::DoEnter() {
  ScaleToResolution(ScreenPixelsPerInch());
  TStringGrid::DoEnter();
}

void TViewer::PressKey(std::uint16_t Key, TShiftState Shift) { KeyDown(Key, Shift); }

void TViewer::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (Manager != nullptr && Manager->KeyDown(Key, Shift)) {
    Key = 0;
    return;
  }
  TStringGrid::KeyDown(Key, Shift);
  // Key is still non-zero only if the base class did not consume it; otherwise the selection is
  // left alone.
  if (Key != 0 && Manager != nullptr && MoveSelection(Key, Shift)) Key = 0;
}

// With 1 fixed row and 11 rows, Page Down from row 3 aims at 13 and is clamped to 10. Other keys
// return false and stay unconsumed.
bool TViewer::MoveSelection(std::uint16_t Key, TShiftState Shift) {
  const int first = FixedRows();
  const int last = RowCount() - 1;
  if (last < first || ColCount() <= FixedCols()) return false;
  const int page = std::max(1, RowCount() - first);
  const int row = std::max(Row(), first);
  int next = row;
  switch (Key) {
    case VK_DOWN: next = row + 1; break;
    case VK_UP: next = row - 1; break;
    case VK_PRIOR: next = CtrlAlone(Shift) ? first : row - page; break;
    case VK_NEXT: next = CtrlAlone(Shift) ? last : row + page; break;
    default: return false;
  }
  next = std::clamp(next, first, last);
  UserSelectCell(std::max(Col(), FixedCols()), next);
  return true;
}

void TViewer::KeyUp(std::uint16_t& Key, TShiftState Shift) {
  TStringGrid::KeyUp(Key, Shift);
  // Page Down can leave the selection on a blank row near the end of the file; releasing the key
  // brings it back.
  if (Manager != nullptr) Manager->EnsureFilledSelection();
}

void TViewer::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TStringGrid::MouseUp(Button, Shift, X, Y);
  if (Manager != nullptr) Manager->EnsureFilledSelection();
}

void TViewer::DblClick() {
  TStringGrid::DblClick();
  if (Manager != nullptr) Manager->ShowCurrent();
}

TGridCellLook::TAlign TViewer::ColumnAlignment(int Col) const {
  if (Col < 0 || Col > kLastAlignedColumn) return TGridCellLook::Left;
  // Bit n stands for column n, so RightText 5 right-aligns columns 0 and 2.
  const std::uint32_t bit = 1u << Col;
  if (RightText & bit) return TGridCellLook::Right;
  if (CenterText & bit) return TGridCellLook::Center;
  return TGridCellLook::Left;
}

void TViewer::GetCellLook(int Col, int Row, bool Selected, bool Focused, TGridCellLook& Look) {
  TStringGrid::GetCellLook(Col, Row, Selected, Focused, Look);
  // Without a manager the base look stands, and RightText and CenterText have no effect on
  // drawing.
  if (Manager == nullptr) return;
  const std::int32_t color = Manager->GetCellColor(Row, Col);
  if (color != kNoColor) {
    Look.HasBrush = true;
    Look.Brush = static_cast<TColor>(color);
  }
  Look.Alignment = ColumnAlignment(Col);
}

std::intptr_t TViewer::HandleMessage(std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam) {
  const std::intptr_t result = TStringGrid::HandleMessage(Msg, WParam, LParam);
  if (Msg == WM_COMMAND && OnCommand) OnCommand(Msg, WParam, LParam);
  return result;
}
