// The record browser over an in-memory file of numbered records: the window
// sliding by keys, the commands and their questions, the cell looks and the
// density scaling.
#include "ui/viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gui/controls/controls.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"

namespace {

using namespace platform;

// Four data rows under one title row, two columns.
constexpr int kDataRows = 4;

// A file of records numbered 1, 2, ... (kept sorted); a record's key is its
// number written with four digits, the window's first key finds the first
// record not below it. Every call the browser makes is counted.
class ListManager : public TViewerManager {
 public:
  ListManager(TViewer* Grid, int Count, bool ReadOnly = false) : TViewerManager(Grid, ReadOnly, 1, sizeof(int)) {
    for (int i = 1; i <= Count; ++i) Records.push_back(i);
    // Start runs after the list is filled and from this constructor's body: the first reading goes
    // through the overrides below, which the base constructor could not reach yet. Tests read
    // filled rows right after construction.
    Start();
  }

  std::vector<int> Records;
  int Reads = 0;
  int EndReads = 0;
  int Shows = 0;
  int Deletes = 0;
  int Edits = 0;
  std::vector<TViewerKey> Changed;
  // What the commands answer.
  bool SearchAnswer = true;
  int SearchFinds = 0;  // 0: nothing found
  std::function<int(ListManager&)> OnAdd;  // the number added (0: none)
  bool EditAnswer = false;
  // The default lies far beyond the offsets these small files and the four-row window lead to, so
  // reading fails only where a test lowers it.
  int FailAtRow = 1000;  // GetRelative raises at this offset
  std::vector<int> Colored;  // records drawn in colours

  // The padding makes text order equal number order up to 9999: "0009" < "0010", whereas "9" would
  // sort after "10". HasNext, HasPrev and IndexOf all compare keys as text and rely on this.
  static TViewerKey KeyOfNumber(int N) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", N);
    return text;
  }
  // Null stands for "no record" throughout this class. The pointer leads into Records itself, so
  // an insertion or deletion there can leave it dangling.
  int* Number(std::size_t I) { return I < Records.size() ? &Records[I] : nullptr; }
  // The index of the first record not below Key.
  std::size_t IndexOf(const TViewerKey& Key) const {
    // With records 1 and 3, key "0002" gives index 1, that is record 3, so a window whose first
    // record is gone still finds a place to start. If every record is below the key the result is
    // Records.size(), which Number turns into null.
    std::size_t i = 0;
    while (i < Records.size() && KeyOfNumber(Records[i]) < Key) ++i;
    return i;
  }
  // Reads back what the grid shows, not what Records holds, so a test can tell a stale window from
  // a refreshed one. Row 0 is the title row and is left out.
  std::vector<std::string> Column0() const {
    std::vector<std::string> out;
    for (int r = 1; r <= kDataRows; ++r) out.push_back(Grid()->Cells(0, r));
    return out;
  }

 protected:
  void FillHeader() override {
    Grid()->SetCells(0, 0, "Nr");
    Grid()->SetCells(1, 0, "Wartość");
  }
  // Null means the record has no colours, and -1 within the array leaves that one cell to the
  // grid. The array is static because its address is returned and used after the call.
  const std::int32_t* GetCellColors(const void* Record) override {
    // One colour per column of the widest grid of these tests.
    static const std::int32_t colors[] = {-1, 0x0000FF, -1, -1, -1};
    const int n = *static_cast<const int*>(Record);
    return std::find(Colored.begin(), Colored.end(), n) != Colored.end() ? colors : nullptr;
  }
  void BeginRead() override { ++Reads; }
  // Counted apart from BeginRead so that a test can check that the two stay paired when reading
  // throws.
  void EndRead() override { ++EndReads; }
  void FormatRecord(const void* Record, std::vector<std::string>& Texts) override {
    const int n = *static_cast<const int*>(Record);
    Texts.push_back("R" + std::to_string(n));
    Texts.push_back(std::to_string(n * 10));
  }
  void* GetFirst() override { return Number(0); }
  // The result is the record that starts the last page, not the last record. Of 10 records it is
  // index 10 - 4 = 6, R7, so that R7 to R10 fill the window; with four records or fewer it is the
  // first one.
  void* GetLast() override {
    return Records.empty() ? nullptr : Number(Records.size() > kDataRows ? Records.size() - kDataRows : 0);
  }
  // The offset counts from the window's first record, looked up anew by key. The sum is signed so
  // that a step before the start shows as negative before the cast: with R3 on top, -1 gives index
  // 1, R2; with R2 on top, -4 gives index -3 and so null.
  void* GetRelative(std::int32_t Offset) override {
    if (Offset == FailAtRow) throw std::runtime_error("odczyt");
    const auto i = static_cast<long>(IndexOf(FirstKey())) + Offset;
    return i < 0 ? nullptr : Number(static_cast<std::size_t>(i));
  }
  // Unlike IndexOf this needs an exact match. Once record 2 is erased, "0002" leads to record 3,
  // whose key differs, and null tells the browser that the record is gone.
  void* FindByKey(const TViewerKey& Key) override {
    const std::size_t i = IndexOf(Key);
    return i < Records.size() && KeyOfNumber(Records[i]) == Key ? Number(i) : nullptr;
  }
  bool HasNext(const TViewerKey& Key) override { return !Records.empty() && KeyOfNumber(Records.back()) > Key; }
  bool HasPrev(const TViewerKey& Key) override { return !Records.empty() && KeyOfNumber(Records.front()) < Key; }
  // Two different negative answers: false is a cancelled search, while true with a null Record is
  // a search that found nothing. A number above the last record also ends as null.
  bool Search(void*& Record) override {
    if (!SearchAnswer) return false;
    Record = SearchFinds == 0 ? nullptr : Number(IndexOf(KeyOfNumber(SearchFinds)));
    return true;
  }
  void ShowRecord(void*) override { ++Shows; }
  void* AddRecord() override {
    const int n = OnAdd ? OnAdd(*this) : 0;
    if (n == 0) return nullptr;
    // Inserting before the first record not below n keeps Records sorted, which the key lookups
    // depend on.
    Records.insert(Records.begin() + static_cast<long>(IndexOf(KeyOfNumber(n))), n);
    // Looked up again after the insertion, since the vector may have moved its storage; the first
    // record not below n is now the new one.
    return Number(IndexOf(KeyOfNumber(n)));
  }
  void DeleteRecord(void* Record) override {
    ++Deletes;
    // The index comes from pointer subtraction, so Record must point into Records, as the pointers
    // handed out by Number do.
    Records.erase(Records.begin() + (static_cast<int*>(Record) - Records.data()));
  }
  bool EditRecord(void*) override {
    // The answer decides whether the edited record becomes the window's first row; true does that.
    ++Edits;
    return EditAnswer;
  }
  void GetKey(const void* Record, TViewerKey& Key) override {
    // A missing record gets the empty key, the same value that RowKey is expected to give for an
    // unfilled row.
    Key = Record == nullptr ? TViewerKey() : KeyOfNumber(*static_cast<const int*>(Record));
  }
  void CurrentChanged(const TViewerKey& Key) override { Changed.push_back(Key); }
};

class ViewerTest : public ::testing::Test {
 public:
  // Public because the case tables hold lambdas that call it on a ViewerTest reference, where a
  // protected member would be out of reach.
  void Press(std::uint16_t Key, TShiftState Shift = 0) { grid_.SendKey(Key, Shift); }

 protected:
  ViewerTest() {
    grid_.SetColCount(2);
    grid_.SetRowCount(1 + kDataRows);
    grid_.SetFixedRows(1);
  }
  ListManager& Make(int Count, bool ReadOnly = false) {
    // The new manager is built and attached to the grid before the assignment destroys the
    // previous one. Tests that call Make in a loop therefore depend on the old manager's end
    // leaving the new one attached. References from an earlier Make are dangling afterwards.
    manager_ = std::make_unique<ListManager>(&grid_, Count, ReadOnly);
    return *manager_;
  }
  TViewer grid_;
  // Declared after grid_ and so destroyed before it: the manager lets go of a grid that still
  // exists.
  std::unique_ptr<ListManager> manager_;
};

using Rows = std::vector<std::string>;

TEST_F(ViewerTest, FewerRecordsThanRowsLeaveTheRestEmptyAndDownStaysOnTheLastFilledRow) {
  ListManager& m = Make(2);
  EXPECT_EQ(m.Column0(), (Rows{"R1", "R2", "", ""}));
  EXPECT_EQ(grid_.Cells(0, 0), "Nr");
  EXPECT_EQ(m.LastFilledRow(), 2);
  EXPECT_EQ(m.RowKey(2), "0002");
  EXPECT_EQ(m.RowKey(3), "");
  EXPECT_EQ(m.RowKey(4), "");
  EXPECT_EQ(grid_.Row(), 1);

  Press(VK_DOWN);
  EXPECT_EQ(grid_.Row(), 2);
  Press(VK_DOWN);
  EXPECT_EQ(grid_.Row(), 2);
  EXPECT_EQ(m.Changed.back(), "0002");
  // A click below the records ends on the last one too.
  grid_.UserSelectCell(0, 4);
  // The selection is put on empty row 4 first; this call brings it back to row 2, the last row
  // with a record.
  m.EnsureFilledSelection();
  EXPECT_EQ(grid_.Row(), 2);
}

// With no records the first key is empty and no row counts as filled, so Space and Delete must
// stop before they reach ShowRecord or DeleteRecord, which would be counted.
TEST_F(ViewerTest, EmptyFileShowsNoRowAndCommandsDoNothing) {
  ListManager& m = Make(0);
  EXPECT_EQ(m.LastFilledRow(), 0);
  EXPECT_EQ(m.FirstKey(), "");
  EXPECT_EQ(m.FindAndShow(), nullptr);
  Press(VK_SPACE);
  Press(VK_DELETE);
  Press(VK_NEXT);
  EXPECT_EQ(m.Shows, 0);
  EXPECT_EQ(m.Deletes, 0);
}

// The window's movements from a starting record, as the keys and the
// navigator's operations make them.
TEST_F(ViewerTest, KeysMoveTheWindowThroughTheFile) {
  struct Case {
    const char* Name;
    int Count;
    int StartAt;   // the window's first record (by search)
    int Selected;  // grid row selected before
    std::function<void(ViewerTest&, ListManager&)> Act;
    Rows Shown;
    int SelectedAfter;
  };
  auto key = [](std::uint16_t K, TShiftState S = 0) {
    // Key and shift are captured by value, because the lambda is stored in the table and runs long
    // after this call has returned.
    return [K, S](ViewerTest& T, ListManager&) { T.Press(K, S); };
  };
  // The two short Page Down cases differ in where the next page would start. From R1 of 7 records
  // it starts at index 0 + 4, R5, and shows three rows; from R5 it would start at index 8, past
  // the end, so the last full page from R4 is shown instead. The selection ends on the last filled
  // row, 3 or 4.
  const std::vector<Case> cases = {
      {"Down on the last row scrolls by one", 6, 1, 4, key(VK_DOWN), {"R2", "R3", "R4", "R5"}, 4},
      {"Right acts as Down", 6, 1, 4, key(VK_RIGHT), {"R2", "R3", "R4", "R5"}, 4},
      {"Down at the end of the file does nothing", 6, 3, 4, key(VK_DOWN), {"R3", "R4", "R5", "R6"}, 4},
      {"Down inside the window moves the selection", 6, 1, 2, key(VK_DOWN), {"R1", "R2", "R3", "R4"}, 3},
      {"Up on the first row scrolls back by one", 6, 3, 1, key(VK_UP), {"R2", "R3", "R4", "R5"}, 1},
      {"Up at the start does nothing", 6, 1, 1, key(VK_UP), {"R1", "R2", "R3", "R4"}, 1},
      {"Page Down moves a page", 10, 1, 1, key(VK_NEXT), {"R5", "R6", "R7", "R8"}, 4},
      {"Page Down near the end acts as Ctrl+Page Down", 7, 5, 1, key(VK_NEXT), {"R4", "R5", "R6", "R7"}, 4},
      {"Page Down may leave a short page", 7, 1, 1, key(VK_NEXT), {"R5", "R6", "R7", ""}, 3},
      {"Ctrl+Page Down goes to the end", 10, 1, 2, key(VK_NEXT, ssCtrl), {"R7", "R8", "R9", "R10"}, 4},
      {"Page Up moves a page back", 10, 7, 3, key(VK_PRIOR), {"R3", "R4", "R5", "R6"}, 1},
      {"Ctrl+Shift+Page Up is an ordinary Page Up", 10, 7, 3, key(VK_PRIOR, ssCtrl | ssShift),
       {"R3", "R4", "R5", "R6"}, 1},
      {"Ctrl+Page Up goes to the start", 10, 7, 3, key(VK_PRIOR, ssCtrl), {"R1", "R2", "R3", "R4"}, 1},
      {"Page Up near the start acts as Ctrl+Page Up", 10, 2, 1, key(VK_PRIOR), {"R1", "R2", "R3", "R4"}, 1},
      {"ScrollLineDown presses Down", 6, 1, 4, [](ViewerTest&, ListManager& M) { M.ScrollLineDown(); },
       {"R2", "R3", "R4", "R5"}, 4},
      {"ScrollPageDown presses Page Down", 7, 1, 1, [](ViewerTest&, ListManager& M) { M.ScrollPageDown(); },
       {"R5", "R6", "R7", ""}, 3},
      {"ScrollPageUp presses Page Up", 10, 7, 3, [](ViewerTest&, ListManager& M) { M.ScrollPageUp(); },
       {"R3", "R4", "R5", "R6"}, 1},
      {"ScrollLineUp presses Up", 6, 3, 1, [](ViewerTest&, ListManager& M) { M.ScrollLineUp(); },
       {"R2", "R3", "R4", "R5"}, 1},
      {"Last shows the last page", 10, 1, 1, [](ViewerTest&, ListManager& M) { M.Last(); },
       {"R7", "R8", "R9", "R10"}, 4},
      {"First shows the first page", 10, 7, 3, [](ViewerTest&, ListManager& M) { M.First(); },
       {"R1", "R2", "R3", "R4"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ListManager& m = Make(c.Count);
    m.SearchFinds = c.StartAt;
    // Find brings StartAt to the top and selects row 1, so the row of the case has to be selected
    // after it. StartAt is at least 1 in the table, as 0 would mean nothing found and open a
    // message.
    m.Find();
    grid_.UserSelectCell(0, c.Selected);
    c.Act(*this, m);
    EXPECT_EQ(m.Column0(), c.Shown);
    EXPECT_EQ(grid_.Row(), c.SelectedAfter);
    // Holds for the moves that do nothing as well: the last key reported must still be that of the
    // selected row.
    EXPECT_EQ(m.Changed.back(), m.RowKey(c.SelectedAfter));
  }
}

// Which command each key runs, by the read-only and delete-allowed flags.
TEST_F(ViewerTest, ReadOnlyRefusesEnterInsertDeleteAndDeleteAllowedOnlyDelete) {
  struct Case {
    bool ReadOnly;
    bool DeleteAllowed;
    std::uint16_t Key;
    int Edits, Adds, Deletes, Shows;
  };
  const std::vector<Case> cases = {
      {false, true, VK_RETURN, 1, 0, 0, 0}, {false, true, VK_INSERT, 0, 1, 0, 0},
      {false, true, VK_DELETE, 0, 0, 1, 0}, {false, true, VK_SPACE, 0, 0, 0, 1},
      {true, true, VK_RETURN, 0, 0, 0, 0},  {true, true, VK_INSERT, 0, 0, 0, 0},
      {true, true, VK_DELETE, 0, 0, 0, 0},  {true, true, VK_SPACE, 0, 0, 0, 1},
      {false, false, VK_DELETE, 0, 0, 0, 0}, {false, false, VK_RETURN, 1, 0, 0, 0},
      {false, false, VK_INSERT, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "read-only " << c.ReadOnly << ", delete allowed " << c.DeleteAllowed
                                    << ", key " << c.Key);
    ListManager& m = Make(3, c.ReadOnly);
    m.DeleteAllowed = c.DeleteAllowed;
    int adds = 0;
    // Returning 0 adds no record and leaves AddAgain alone, so one Insert key gives exactly one
    // call.
    m.OnAdd = [&adds](ListManager&) {
      ++adds;
      return 0;
    };
    Press(c.Key);
    EXPECT_EQ(m.Edits, c.Edits);
    EXPECT_EQ(adds, c.Adds);
    EXPECT_EQ(m.Deletes, c.Deletes);
    EXPECT_EQ(m.Shows, c.Shows);
  }
  // A double click shows the record as Space does.
  ListManager& m = Make(3, true);
  // The manager is read-only here, which blocks editing, inserting and deleting but not showing.
  grid_.DblClickAt(5, 30);
  EXPECT_EQ(m.Shows, 1);
}

TEST_F(ViewerTest, AddRecordsAsksUntilTheAddAgainFlagStaysCleared) {
  ListManager& m = Make(3);
  std::vector<int> added{7, 5, 0};
  std::size_t call = 0;
  std::vector<bool> flagBefore;
  m.OnAdd = [&](ListManager& M) {
    flagBefore.push_back(M.AddAgain);
    const int n = added[call];
    // The flag is set while numbers are left: after 7 the counter is 1 and after 5 it is 2, both
    // below 3, so another call follows; after 0 it is 3 and the asking ends. The flags seen on
    // entry are all false, so AddRecords has to clear the flag before every call.
    M.AddAgain = ++call < added.size();
    return n;
  };
  const int reads = m.Reads;
  m.AddRecords();
  EXPECT_EQ(call, 3u);
  EXPECT_EQ(flagBefore, (std::vector<bool>{false, false, false}));
  // Every call refreshed the grid, the last (adding nothing) too; the window
  // starts at the last record added.
  EXPECT_EQ(m.Reads - reads, 3);
  EXPECT_EQ(m.FirstKey(), "0005");
  EXPECT_EQ(m.Column0(), (Rows{"R5", "R7", "", ""}));
  EXPECT_EQ(grid_.Row(), 1);
}

TEST_F(ViewerTest, AGoneRecordAsksWhetherToReloadAndYesReloads) {
  struct Case {
    int Answer;
    Rows Shown;
  };
  // Yes reads the list again and record 2 disappears. No and Cancel both leave the old texts, R2
  // included, although the record no longer exists.
  for (const Case& c : {Case{IDYES, {"R1", "R3", "", ""}}, Case{IDNO, {"R1", "R2", "R3", ""}},
                        Case{IDCANCEL, {"R1", "R2", "R3", ""}}}) {
    SCOPED_TRACE(c.Answer);
    ListManager& m = Make(3);
    grid_.UserSelectCell(0, 2);
    m.Records.erase(m.Records.begin() + 1);  // record 2 goes behind the browser's back
    TScriptedResponder responder{[](const std::string& f) { ADD_FAILURE() << f; }};
    responder.AnswerMessageBox(c.Answer);
    Press(VK_SPACE);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, "Elementu nie znaleziono. Uaktualnić listę ?");
    EXPECT_EQ(responder.Shown()[0].caption, "");
    EXPECT_EQ(responder.Shown()[0].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
    // Zero for Yes too: the reload does not repeat the command on the record that took the row.
    EXPECT_EQ(m.Shows, 0);
    EXPECT_EQ(m.Column0(), c.Shown);
  }
}

TEST_F(ViewerTest, DeleteAndEditWorkOnTheSelectedRecord) {
  ListManager& m = Make(5);
  // Row 4 holds R4 of five records. Once it is deleted R5 moves up into the same row, so the
  // second Delete hits R5 without a new selection.
  grid_.UserSelectCell(0, 4);
  Press(VK_DELETE);
  EXPECT_EQ(m.Column0(), (Rows{"R1", "R2", "R3", "R5"}));

  // Deleting the last record leaves the selection on the last filled row.
  Press(VK_DELETE);
  EXPECT_EQ(m.Column0(), (Rows{"R1", "R2", "R3", ""}));
  EXPECT_EQ(grid_.Row(), 3);

  // An edit that asks for it makes its record the first row.
  m.EditAnswer = true;
  grid_.UserSelectCell(0, 2);
  Press(VK_RETURN);
  EXPECT_EQ(m.FirstKey(), "0002");
  EXPECT_EQ(m.Column0(), (Rows{"R2", "R3", "", ""}));
  EXPECT_EQ(grid_.Row(), 1);
}

TEST_F(ViewerTest, FindTellsWhenNothingIsFoundAndCancelDoesNothing) {
  ListManager& m = Make(10);
  TScriptedResponder responder{[](const std::string& f) { ADD_FAILURE() << f; }};
  responder.AnswerMessageBox(IDOK);
  m.SearchFinds = 0;
  m.Find();
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Elementu nie znaleziono");
  EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
  EXPECT_EQ(responder.Shown()[0].flags & MB_ICONERROR, MB_ICONERROR);

  m.SearchAnswer = false;
  // An unchanged read count after the cancelled search shows that the list was not even refreshed;
  // the message count stays at one as well.
  const int reads = m.Reads;
  m.Find();
  EXPECT_EQ(m.Reads, reads);
  EXPECT_EQ(responder.Shown().size(), 1u);

  m.SearchAnswer = true;
  m.SearchFinds = 8;
  grid_.UserSelectCell(0, 3);
  m.Find();
  // The found record goes to the top even if that leaves a short page; the window is not pulled
  // back to R7 as Last would do.
  EXPECT_EQ(m.Column0(), (Rows{"R8", "R9", "R10", ""}));
  EXPECT_EQ(grid_.Row(), 1);
}

TEST_F(ViewerTest, AnErrorWhileReadingStillEndsTheReadAndTellsTheCurrentRow) {
  ListManager& m = Make(6);
  grid_.UserSelectCell(0, 2);
  // Cleared after the selection, so that the list then holds just what the failing Refresh
  // reports.
  m.Changed.clear();
  // Offsets 0 and 1 fill rows 1 and 2, and offset 2, meant for row 3, throws. The selected row 2
  // was read before that, so its key can still be told.
  m.FailAtRow = 2;
  EXPECT_THROW(m.Refresh(), std::runtime_error);
  EXPECT_EQ(m.EndReads, m.Reads);
  EXPECT_EQ(m.Changed, (std::vector<TViewerKey>{"0002"}));
  // The rows read completely stay; the others are emptied.
  EXPECT_EQ(m.Column0(), (Rows{"R1", "R2", "", ""}));
  EXPECT_EQ(m.LastFilledRow(), 2);
}

TEST_F(ViewerTest, CellsTakeTheManagersColoursAndTheColumnsAlignment) {
  grid_.SetColCount(5);
  ListManager& m = Make(6);
  m.Colored = {2};
  // Colored was set after Make had already read the records, so the colours reach the grid only
  // with another reading.
  m.Refresh();
  // One bit per column: bits 3 and 1 align columns 3 and 1 right, bits 3 and 2 centre columns 3
  // and 2. Column 0 is in neither mask and stays left.
  grid_.RightText = (1u << 3) | (1u << 1);
  grid_.CenterText = (1u << 3) | (1u << 2);

  EXPECT_FALSE(grid_.CellLook(0, 2).HasBrush);  // colour -1: the grid's own
  TGridCellLook coloured = grid_.CellLook(1, 2);
  EXPECT_TRUE(coloured.HasBrush);
  EXPECT_EQ(coloured.Brush, 0x0000FFu);
  // The order is row, column here, while CellLook takes column, row: both calls mean the second
  // cell of record 2.
  EXPECT_EQ(m.GetCellColor(2, 1), 0x0000FF);
  EXPECT_FALSE(grid_.CellLook(1, 1).HasBrush);

  EXPECT_EQ(grid_.CellLook(0, 1).Alignment, TGridCellLook::Left);
  EXPECT_EQ(grid_.CellLook(1, 1).Alignment, TGridCellLook::Right);
  EXPECT_EQ(grid_.CellLook(2, 1).Alignment, TGridCellLook::Center);
  EXPECT_EQ(grid_.CellLook(3, 1).Alignment, TGridCellLook::Right);  // in both: right
  // Bit 31 names no column.
  grid_.RightText = 0x80000000u;
  EXPECT_EQ(grid_.ColumnAlignment(31), TGridCellLook::Left);

  // The coloured record scrolled to another row takes its colours along; the
  // record now in its old row has none.
  m.SearchFinds = 2;
  m.Find();
  EXPECT_TRUE(grid_.CellLook(1, 1).HasBrush);
  EXPECT_FALSE(grid_.CellLook(1, 2).HasBrush);
  EXPECT_EQ(m.GetCellColor(2, 1), -1);
  // A row outside the grid answers -1, the same as a cell without a colour.
  EXPECT_EQ(m.GetCellColor(99, 1), -1);
}

TEST_F(ViewerTest, DensityScalingHappensOnce) {
  grid_.SetDefaultRowHeight(30);
  grid_.SetColWidths(0, 100);
  grid_.SetColWidths(1, 53);
  grid_.PixelsPerInch = 120;
  EXPECT_TRUE(grid_.FirstFocus());
  // Sizes shrink by 96 / 120 = 0.8: the row height from 30 to 24, the columns from 100 to 80 and
  // from 53 to 42.4.
  grid_.ScaleToResolution(96);
  EXPECT_EQ(grid_.DefaultRowHeight(), 24);
  EXPECT_EQ(grid_.ColWidths(0), 80);
  EXPECT_EQ(grid_.ColWidths(1), 42);  // 42.4 rounded
  EXPECT_FALSE(grid_.FirstFocus());
  // The cleared FirstFocus makes this second call do nothing; scaling again would take the row
  // height from 24 to about 19.
  grid_.ScaleToResolution(96);
  EXPECT_EQ(grid_.DefaultRowHeight(), 24);
  EXPECT_EQ(grid_.ColWidths(0), 80);
}

TEST_F(ViewerTest, WindowCommandsGoToOnCommandAfterTheGrid) {
  std::vector<std::uintptr_t> seen;
  grid_.OnCommand = [&seen](std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t) {
    if (Msg == WM_COMMAND) seen.push_back(WParam);
  };
  grid_.Perform(WM_COMMAND, 42, 0);
  grid_.Perform(WM_USER, 43, 0);
  EXPECT_EQ(seen, (std::vector<std::uintptr_t>{42}));
}

TEST_F(ViewerTest, AManagerWithoutGridDoesNothingAndGridAndManagerForgetEachOther) {
  ListManager empty(nullptr, 3);
  EXPECT_EQ(empty.Grid(), nullptr);
  empty.Refresh();
  empty.First();
  empty.ScrollLineDown();
  // Covers the constructor's Start too: without a grid no reading may begin, and FillHeader must
  // not be reached, since it uses Grid() without a check.
  EXPECT_EQ(empty.Reads, 0);

  {
    // On the heap so that the grid can end before its manager, the reverse of the order in the
    // fixture. The manager must then report no grid instead of keeping the old pointer.
    auto grid = std::make_unique<TViewer>();
    grid->SetColCount(2);
    grid->SetRowCount(3);
    ListManager m(grid.get(), 2);
    EXPECT_EQ(grid->Manager, &m);
    grid.reset();
    EXPECT_EQ(m.Grid(), nullptr);
    m.Refresh();  // no grid left: nothing
  }
  {
    ListManager* m = &Make(2);
    EXPECT_EQ(grid_.Manager, m);
    // From here m is dangling; what is checked is that the grid dropped its pointer, so the key
    // press below finds no manager to call.
    manager_.reset();
    EXPECT_EQ(grid_.Manager, nullptr);
    Press(VK_DOWN);  // a grid alone again
  }
}

}  // namespace
