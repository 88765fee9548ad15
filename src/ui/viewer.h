// The record browser: a string grid (TViewer) that shows a sliding window of
// consecutive records of a file far larger than the screen, and the abstract
// manager (TViewerManager) that moves the window through the file by keys.
// The manager knows nothing of any file: a subclass per kind of record
// supplies the record cursor, the texts of the cells and the commands
// (search, show, add, delete, edit). The window's position in the file is
// only the key of its first record; every refresh reads the rows again.
//
// The manager takes the grid's select-cell event and links itself to the
// grid (TViewer::Manager). A grid without a manager works alone as a plain
// string grid whose rows the program fills (the fit-point window).
//
// GUI thread only. The manager does not own the grid; the window that made
// both owns them and frees the manager. Whichever of the two goes first
// unlinks itself from the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/controls/controls_grids.h"

// A record's key: at most kViewerKeyLength bytes (a longer key is cut); the
// empty key belongs to no record.
using TViewerKey = std::string;
inline constexpr std::size_t kViewerKeyLength = 255;

class TViewer;

class TViewerManager {
 public:
  // Grid may be null: the object is then empty and must not browse.
  // RecordSize: bytes of RecordBuffer(). The most derived constructor calls
  // Start (C++ cannot call the subclass's operations from here).
  TViewerManager(TViewer* Grid, bool ReadOnly, std::int32_t HeaderRows, std::size_t RecordSize);
  virtual ~TViewerManager();
  TViewerManager(const TViewerManager&) = delete;
  TViewerManager& operator=(const TViewerManager&) = delete;

  // FillHeader when there are header rows, first key from GetFirst,
  // Refresh, the first data row selected. Nothing without a grid.
  void Start();

  // Reloads the window from the first key. EndRead and CurrentChanged run
  // also when the subclass raises an error, which then reaches the caller.
  void Refresh();
  // To the start (first data row selected) or the end (last filled row).
  void First();
  void Last();
  // The subclass's search; a record found becomes the first row,
  // none found gives "Elementu nie znaleziono".
  void Find();
  // The record of the selected row looked up again by its key; null for a
  // row without a record, or after asking whether to refresh when the
  // record has gone.
  void* FindAndShow();
  // The commands behind Space (and double click), Insert, Delete and Enter.
  void ShowCurrent();
  void AddRecords();
  void DeleteCurrent();
  void EditCurrent();
  // The navigator's buttons: the key (down, up, Page Up, Page Down) as if
  // pressed in the grid, then the selection kept on a filled row.
  void ScrollLineDown();
  void ScrollLineUp();
  void ScrollPageUp();
  void ScrollPageDown();
  // The colour kept for a cell; -1 (drawn normally) outside the grid.
  std::int32_t GetCellColor(std::int32_t Row, std::int32_t Col) const;

  TViewer* Grid() const { return grid_; }
  // Enter, Insert and Delete do nothing.
  bool ReadOnly = false;
  // The Delete key needs it.
  bool DeleteAllowed = true;
  // For the subclass: whether deleting asks first.
  bool Confirm = true;
  // Cleared before each AddRecord; a subclass sets it to add one more.
  bool AddAgain = false;
  std::int32_t HeaderRows() const { return headerRows_; }
  // The last grid row showing a record (HeaderRows() - 1 when none does).
  std::int32_t LastFilledRow() const { return lastFilledRow_; }
  const TViewerKey& FirstKey() const { return firstKey_; }
  // The key of the grid's last row, set whenever that row is filled.
  const TViewerKey& LastKey() const { return lastKey_; }
  // The key of the record shown in Row (empty for rows without one).
  const TViewerKey& RowKey(std::int32_t Row) const;
  std::uint8_t* RecordBuffer() { return record_.data(); }

  // The key handling the grid calls before moving its selection: true when
  // the key was a command (Key is then 0) and the grid must not act on it.
  bool KeyDown(std::uint16_t& Key, platform::TShiftState Shift);
  // After key up, mouse up and the scroll operations: a selection below the
  // last filled row goes up to it.
  void EnsureFilledSelection();

 protected:
  // Writes the column titles into the header rows.
  virtual void FillHeader() = 0;
  // One colour per column for the record's row, or null (base): drawn
  // normally.
  virtual const std::int32_t* GetCellColors(const void* Record) { return nullptr; }
  // Around every refresh (EndRead also after an error). Base: nothing.
  virtual void BeginRead() {}
  virtual void EndRead() {}
  // Appends the texts of the record's cells, column 0 first.
  virtual void FormatRecord(const void* Record, std::vector<std::string>& Texts) = 0;
  // The first record, or null.
  virtual void* GetFirst() = 0;
  // The record at which the window starts at the end of the file, or null.
  virtual void* GetLast() = 0;
  // The record Offset places after (negative: before) the one of the first
  // key; 0 is that record; null beyond either end.
  virtual void* GetRelative(std::int32_t Offset) = 0;
  // The record with Key, or null when it no longer exists.
  virtual void* FindByKey(const TViewerKey& Key) = 0;
  virtual bool HasNext(const TViewerKey& Key) = 0;
  virtual bool HasPrev(const TViewerKey& Key) = 0;
  // Asks the user what to look for: false when cancelled, else true with
  // the record found or null. Base: false.
  virtual bool Search(void*& Record) { return false; }
  // Shows information about the record. Base: nothing.
  virtual void ShowRecord(void* Record) {}
  // Lets the user add a record; the record or null (base).
  virtual void* AddRecord() { return nullptr; }
  // Deletes the record (asking first when Confirm is set). Base: nothing.
  virtual void DeleteRecord(void* Record) {}
  // Lets the user change the record; true when the window should then
  // start at it. Base: false.
  virtual bool EditRecord(void* Record) { return false; }
  // The record's key; a null record gives the empty key.
  virtual void GetKey(const void* Record, TViewerKey& Key) = 0;
  // The row with Key has become the selected one. Base: nothing.
  virtual void CurrentChanged(const TViewerKey& Key) {}

 private:
  friend class TViewer;

  // The grid is being freed: forget it.
  void GridFreed() { grid_ = nullptr; }
  // The key buffers and colours sized to the grid.
  void FitBuffers();
  // GetKey with the length limit.
  void KeyOf(const void* Record, TViewerKey& Key);
  // First key := Record's key; Refresh.
  void StartAt(const void* Record);
  // Selects the whole row (a row above the data rows: the first data row).
  void SelectRow(std::int32_t Row);
  // Empties rows From.. and sets the last filled row.
  void ClearRowsFrom(std::int32_t From);
  void TellCurrent();
  // The key of the selected row, or the empty key.
  const TViewerKey& SelectedKey() const;

  TViewer* grid_ = nullptr;
  std::int32_t headerRows_ = 0;
  TViewerKey firstKey_;
  TViewerKey lastKey_;
  std::vector<std::uint8_t> record_;
  std::int32_t lastFilledRow_ = -1;
  std::vector<TViewerKey> rowKeys_;
  std::vector<std::int32_t> colors_;
  std::int32_t colorCols_ = 0;
};

// The grid of the record browser: fixed lines, vertical lines and whole-row
// selection, no fixed columns. With a manager, keys go to it before the
// grid moves, and it keeps the selection on filled rows; cells are drawn in
// the manager's colours and aligned by RightText and CenterText.
class TViewer : public platform::TStringGrid {
 public:
  TViewer();
  ~TViewer() override;

  // The screen density the row height and column widths were designed for.
  std::int32_t PixelsPerInch = 120;
  // Columns (bit n = column n, 0 to 30) whose texts are right-aligned or
  // centred; right wins when a column is in both.
  std::uint32_t RightText = 0;
  std::uint32_t CenterText = 0;
  // Not owned; null for a grid that works alone.
  TViewerManager* Manager = nullptr;
  // Window-command messages (WM_COMMAND) after the grid has handled them.
  std::function<void(std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam)> OnCommand;

  // The default row height and every column width scaled from
  // PixelsPerInch to ScreenPpi, rounded; only the first call (the first
  // focus calls it with the screen's density) changes anything.
  void ScaleToResolution(int ScreenPpi);
  bool FirstFocus() const { return firstFocus_; }
  // A key going down as the user's would: the manager first, then the
  // grid's own move (the manager's scroll operations use it).
  void PressKey(std::uint16_t Key, platform::TShiftState Shift = 0);
  // The alignment a cell's text gets from RightText and CenterText.
  platform::TGridCellLook::TAlign ColumnAlignment(int Col) const;

 protected:
  void KeyDown(std::uint16_t& Key, platform::TShiftState Shift) override;
  void KeyUp(std::uint16_t& Key, platform::TShiftState Shift) override;
  void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  void DoEnter() override;
  void GetCellLook(int Col, int Row, bool Selected, bool Focused, platform::TGridCellLook& Look) override;
  std::intptr_t HandleMessage(std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam) override;

 private:
  // With a manager the grid moves its selection itself: a row down or up,
  // a page of data rows, Ctrl+Page Up / Page Down to the first or last row.
  bool MoveSelection(std::uint16_t Key, platform::TShiftState Shift);

  bool firstFocus_ = true;
};
