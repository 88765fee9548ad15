// Connection editing in the parcel editor, on the small base of the editor
// fixture with parcels 2-1 and 2-2 (sharing the side 1-2 / 1-3) locked and
// the free point 1-9 in the edit set; 2-3 stays outside, so 1-5 / 1-6 is a
// border shared with a parcel outside the set. Each operation is checked
// against the states and parcel counts of the connections, the degrees of
// the points, Modified and the connection waiting for undo; every refusal
// leaves all of them (the undo included) as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "cadbase/loading/dataservice.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/pointsservice.h"
#include "cadastre/view/example_window.h"
#include "cadastre/view/ntvview.h"
#include "cadastre/windows/pointwnd.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/geometry/realgeom.h"
#include "parcels/editor/division.h"
#include "parcels/editor/editor_fixture.h"
#include "parcels/editor/editset.h"
#include "parcels/editor/etobject.h"
#include "parcels/editor/locking.h"
#include "parcels/windows/selectpointwnd.h"
#include "common/fail.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/files/faultinject.h"
#include "platform/gui/forms/dialogs.h"
#include "view/tools/krzyzconf.h"
#include "view/tools/pointtools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace connections_test {

using namespace platform;

bool Dead(std::uint8_t State) { return State == 6 || State == 7 || State == 9 || State == 10; }

class ConnectionsTest : public editor_fixture::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (HasFatalFailure()) return;
    signal_ = KrzyzConf().Signal;
    KrzyzConf().Signal = false;
    free_ = PointIndex("1-9");
    freeX_ = Point(free_).X;
    freeY_ = Point(free_).Y;
    Lock();
  }
  void TearDown() override {
    KrzyzConf().Signal = signal_;
    EditorFixture::TearDown();
  }

  // 2-1 locked (which takes in 2-2 across their shared side, not 2-3),
  // then the point 1-9; the states as they are now become the baseline the
  // rows are told against.
  void Lock() {
    TIntList lots;
    lots.Add(Lot(LotIndex("2-1")).RecNo);
    TEditRequest byLots;
    byLots.LotRecords = &lots;
    ASSERT_TRUE(LockForEditing(*editor_, byLots));
    TIntList points;
    points.Add(recNos_.at("1-9"));
    TEditRequest byPoint;
    byPoint.PointRecords = &points;
    ASSERT_TRUE(LockForEditing(*editor_, byPoint));
    baseline_.clear();
    for (std::int32_t i = 0; i < Connections().Count(); ++i) baseline_.push_back(Connection(i).Flags);
    degrees_.clear();
    for (std::int32_t i = 0; i < Points().Count(); ++i) degrees_.push_back(editor_->Degree(i));
    slots_.clear();
    for (std::int32_t s = 0; s < Table().Slots.Count(); ++s) slots_.push_back(Table().Slots.Get(s));
  }
  // Everything given back and locked again as at the start.
  void Reset() {
    editor_->Modified = false;
    ASSERT_TRUE(editor_->ReleaseLocks(true));
    {
      std::unique_lock lock(group_->Lock());
      Point(free_).X = freeX_;
      Point(free_).Y = freeY_;
    }
    Table().Capacity = capacity_ > 0 ? capacity_ : Table().Capacity;
    config_.Decimals = 2;
    Lock();
  }

  std::int32_t P(const char* Number) const { return PointIndex(Number); }
  // "1-1/1-2": the numbers of a connection's ends in text order.
  std::string Pair(const TMConnection& C) const {
    std::string a = Point(C.PointLo).Number;
    std::string b = Point(C.PointHi).Number;
    if (b < a) std::swap(a, b);
    return a + "/" + b;
  }
  // The first live connection joining the two points; -1 when none.
  std::int32_t Live(const char* A, const char* B) const {
    const std::int32_t a = P(A);
    const std::int32_t b = P(B);
    for (std::int32_t i = 0; i < Connections().Count(); ++i) {
      const TMConnection& c = Connection(i);
      if (Dead(c.State())) continue;
      if ((c.PointLo == a && c.PointHi == b) || (c.PointLo == b && c.PointHi == a)) return i;
    }
    return -1;
  }
  bool Delete(const char* A, const char* B) {
    const std::int32_t i = Live(A, B);
    EXPECT_GE(i, 0) << A << "/" << B;
    return i >= 0 && editor_->DeleteConnection(Connection(i), SlotOf(i));
  }
  void MoveFree(double X, double Y) {
    std::unique_lock lock(group_->Lock());
    Point(free_).X = X;
    Point(free_).Y = Y;
  }

  // What changed against the baseline: "1-1/1-2 6.1" (state.parcels) for
  // each connection whose flags changed or that is new, in text order.
  std::string Changes() const {
    std::vector<std::string> rows;
    for (std::int32_t i = 0; i < Connections().Count(); ++i) {
      const TMConnection& c = Connection(i);
      if (static_cast<std::size_t>(i) < baseline_.size() && baseline_[static_cast<std::size_t>(i)] == c.Flags)
        continue;
      rows.push_back(Pair(c) + " " + std::to_string(c.State()) + "." + std::to_string(c.Users()));
    }
    std::sort(rows.begin(), rows.end());
    std::string text;
    for (const std::string& r : rows) text += (text.empty() ? "" : ", ") + r;
    return text;
  }
  // "1-2:2 1-9:1": the points whose degree changed, in text order; the
  // degrees agree with a count made again from the states.
  std::string Degrees() const {
    std::map<std::string, std::uint32_t> changed;
    for (std::int32_t i = 0; i < Points().Count(); ++i) {
      const std::uint32_t before = static_cast<std::size_t>(i) < degrees_.size() ? degrees_[i] : 0;
      if (editor_->Degree(i) != before) changed[Point(i).Number] = editor_->Degree(i);
    }
    std::vector<std::uint32_t> counted(static_cast<std::size_t>(Points().Count()), 0);
    for (std::int32_t i = 0; i < Connections().Count(); ++i) {
      if (Dead(Connection(i).State())) continue;
      ++counted[static_cast<std::size_t>(Connection(i).PointLo)];
      ++counted[static_cast<std::size_t>(Connection(i).PointHi)];
    }
    for (std::int32_t i = 0; i < Points().Count(); ++i)
      EXPECT_EQ(editor_->Degree(i), counted[static_cast<std::size_t>(i)]) << Point(i).Number;
    std::string text;
    for (const auto& [number, degree] : changed)
      text += (text.empty() ? "" : " ") + number + ":" + std::to_string(degree);
    return text;
  }
  // "1-1/1-2 4": the connection waiting for undo and its state before the
  // deletion, its slot holding it hidden; "-" when none waits.
  std::string Last() const {
    if (editor_->LastDeleted == nullptr) return "-";
    const std::int32_t index = Connections().IndexOf(editor_->LastDeleted);
    EXPECT_EQ(Table().Slots.Get(editor_->LastDeletedSlot), THashTable::HiddenSlot(index));
    return Pair(*editor_->LastDeleted) + " " + std::to_string(editor_->LastDeletedState);
  }
  // The table as at the baseline but for the slots of the connections
  // changed since: a refusal leaves it whole.
  bool TableAsLocked() const {
    for (std::int32_t s = 0; s < Table().Slots.Count(); ++s)
      if (static_cast<std::size_t>(s) >= slots_.size() || Table().Slots.Get(s) != slots_[s]) return false;
    return true;
  }

  bool signal_ = true;
  std::int32_t free_ = -1;
  double freeX_ = 0, freeY_ = 0;
  std::int32_t capacity_ = 0;
  std::vector<std::uint8_t> baseline_;
  std::vector<std::uint32_t> degrees_;
  std::vector<std::int32_t> slots_;
};

TEST_F(ConnectionsTest, LockedSetAsExpected) {
  EXPECT_NE(editor_->EditLots.Get(LotIndex("2-2")), 0);
  EXPECT_EQ(editor_->EditLots.Get(LotIndex("2-3")), 0);
  EXPECT_EQ(Connection(Live("1-2", "1-3")).State(), 2);
  EXPECT_EQ(Connection(Live("1-1", "1-2")).State(), 4);
  EXPECT_EQ(Connection(Live("1-5", "1-6")).State(), 4);
  EXPECT_EQ(Connection(Live("1-5", "1-6")).Users(), 2);
  EXPECT_EQ(Connection(Live("1-5", "1-7")).State(), 1);
  EXPECT_NE(editor_->EditPoints.Get(free_), 0);
  EXPECT_EQ(editor_->EditPoints.Get(P("1-7")), 0);
}

// One operation a row, each from the locked set: the connections changed,
// the degrees changed, the deletion waiting for undo, Modified and the
// messages said. A row with no change is a refusal: the table too stays.
TEST_F(ConnectionsTest, OperationsOnTheEditSet) {
  using TAct = std::function<void(TScriptedResponder&)>;
  const struct {
    const char* Name;
    TAct Act;
    const char* Changes;
    const char* Degrees;
    const char* Last;
    bool Modified;
    std::vector<std::string> Said;
  } rows[] = {
      {"a connection from a point to itself", [this](TScriptedResponder&) {
         editor_->AddConnection(P("1-1"), P("1-1"));
       }, "", "", "-", true, {}},
      {"an existing live connection", [this](TScriptedResponder&) {
         editor_->AddConnection(P("1-2"), P("1-1"));
       }, "", "", "-", true, {}},
      {"an existing connection outside the set", [this](TScriptedResponder&) {
         editor_->AddConnection(P("1-7"), P("1-5"));
       }, "", "", "-", true, {}},
      {"a new connection", [this](TScriptedResponder&) {
         editor_->AddConnection(P("1-4"), P("1-9"));
       }, "1-4/1-9 8.1", "1-4:3 1-9:1", "-", true, {}},
      {"a point outside the list", [this](TScriptedResponder&) {
         editor_->AddConnection(P("1-4"), Points().Count());
       }, "", "", "-", true, {}},
      {"deleting an edited connection", [this](TScriptedResponder&) {
         EXPECT_TRUE(Delete("1-2", "1-3"));
       }, "1-2/1-3 6.2", "1-2:2 1-3:2", "1-2/1-3 2", true, {}},
      {"deleting a border on the outer boundary", [this](TScriptedResponder&) {
         EXPECT_TRUE(Delete("1-1", "1-2"));
       }, "1-1/1-2 6.1", "1-1:1 1-2:2", "1-1/1-2 4", true, {}},
      {"a border shared with a parcel outside the set, after a deletion", [this](TScriptedResponder&) {
         EXPECT_TRUE(Delete("1-1", "1-2"));
         EXPECT_FALSE(Delete("1-5", "1-6"));
       }, "1-1/1-2 6.1", "1-1:1 1-2:2", "1-1/1-2 4", true, {}},
      {"a connection outside the set", [this](TScriptedResponder&) {
         EXPECT_FALSE(Delete("1-5", "1-7"));
       }, "", "", "-", true, {}},
      {"re-adding a connection deleted in the editor", [this](TScriptedResponder&) {
         EXPECT_TRUE(Delete("1-2", "1-3"));
         editor_->AddConnection(P("1-3"), P("1-2"));
         // The deleted one cannot come back beside its successor.
         editor_->UndoDeleteConnection();
       }, "1-2/1-3 6.2, 1-2/1-3 8.1", "", "-", true, {}},
      {"deleting a new connection", [this](TScriptedResponder&) {
         editor_->AddConnection(P("1-4"), P("1-9"));
         EXPECT_TRUE(Delete("1-4", "1-9"));
       }, "1-4/1-9 9.1", "", "1-4/1-9 8", true, {}},
      {"deleting a new connection, undone", [this](TScriptedResponder&) {
         editor_->AddConnection(P("1-4"), P("1-9"));
         EXPECT_TRUE(Delete("1-4", "1-9"));
         editor_->UndoDeleteConnection();
       }, "1-4/1-9 8.1", "1-4:3 1-9:1", "-", true, {}},
      {"an edited deletion undone", [this](TScriptedResponder&) {
         EXPECT_TRUE(Delete("1-2", "1-3"));
         editor_->UndoDeleteConnection();
       }, "", "", "-", true, {}},
      {"only the last deletion is undone", [this](TScriptedResponder&) {
         EXPECT_TRUE(Delete("1-2", "1-3"));
         EXPECT_TRUE(Delete("1-3", "1-4"));
         editor_->UndoDeleteConnection();
         editor_->UndoDeleteConnection();
       }, "1-2/1-3 6.2", "1-2:2 1-3:2", "-", true, {}},
      {"nothing to undo", [this](TScriptedResponder&) { editor_->UndoDeleteConnection(); },
       "", "", "-", false, {}},
      {"a pick deletes the connection whose line runs nearest", [this](TScriptedResponder&) {
         editor_->DeleteConnectionDone(TRealPoint{9.5, 5}, TRealPoint{1, 6});
       }, "1-2/1-3 6.2", "1-2:2 1-3:2", "1-2/1-3 2", true, {}},
      {"a pick on a border shared with a parcel outside the set", [this](TScriptedResponder&) {
         editor_->DeleteConnectionDone(TRealPoint{20, 5}, TRealPoint{1, 1});
       }, "", "", "-", true, {}},
      {"a pick on nothing", [this](TScriptedResponder&) {
         editor_->DeleteConnectionDone(TRealPoint{40, 40}, TRealPoint{1, 1});
       }, "", "", "-", false, {}},
      {"a pick on a connection outside the set", [this](TScriptedResponder&) {
         editor_->DeleteConnectionDone(TRealPoint{25, 0.5}, TRealPoint{1, 1});
       }, "", "", "-", false, {}},
      {"a full connection table", [this](TScriptedResponder& R) {
         Table().Capacity = Table().Count;
         R.AnswerMessageBox(IDOK);
         const std::int32_t count = Connections().Count();
         editor_->AddConnection(P("1-4"), P("1-9"));
         EXPECT_EQ(Connections().Count(), count);
       }, "", "", "-", true, {"Zbyt dużo połączeń"}},
      {"an earlier loading error does not stop the adding and stays", [this](TScriptedResponder&) {
         group_->Service().ErrorCode = kLoadErrDisk;
         editor_->AddConnection(P("1-4"), P("1-9"));
         EXPECT_EQ(group_->Service().ErrorCode, kLoadErrDisk);
         group_->Service().ErrorCode = 0;
       }, "1-4/1-9 8.1", "1-4:3 1-9:1", "-", true, {}},
  };
  capacity_ = Table().Capacity;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    row.Act(responder);
    EXPECT_EQ(Changes(), row.Changes);
    EXPECT_EQ(Degrees(), row.Degrees);
    EXPECT_EQ(Last(), row.Last);
    EXPECT_EQ(editor_->Modified, row.Modified);
    std::vector<std::string> said;
    for (const TShownModal& shown : responder.Shown()) {
      said.push_back(shown.text);
      EXPECT_EQ(shown.caption, "Błąd");
      EXPECT_EQ(shown.flags & 0xF0, MB_ICONERROR);
    }
    EXPECT_EQ(said, row.Said);
    if (std::string(row.Changes).empty() && std::string(row.Last) == "-") {
      EXPECT_TRUE(TableAsLocked());
    }
    Reset();
  }
}

// Deleting through the table slot of another connection, or of none: the
// slot that holds the connection is the one hidden.
TEST_F(ConnectionsTest, DeletionFindsTheSlotItself) {
  const std::int32_t i = Live("1-2", "1-3");
  const std::int32_t other = Live("1-1", "1-2");
  ASSERT_TRUE(editor_->DeleteConnection(Connection(i), SlotOf(other)));
  EXPECT_EQ(Table().Slots.Get(SlotOf(other)), other);
  EXPECT_EQ(Last(), "1-2/1-3 2");
  editor_->UndoDeleteConnection();
  EXPECT_EQ(Connection(i).State(), 2);
  EXPECT_GE(SlotOf(i), 0);
}

// The modify tool: the first pick takes the connection nearest to the pick
// away and starts from its farther end; the second pick ends the new
// connection, the taken one waiting for undo. Stepping back after the
// first pick, or leaving the tool then, puts it back with its old state; a
// border shared with a parcel outside the set is not taken.
TEST_F(ConnectionsTest, ModifyTakesAwayAndStepsBack) {
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  const struct {
    const char* Name;
    int Finish;  // 0 second pick on 1-9, 1 step back, 2 the tool left
    const char* Changes;
    const char* Degrees;
    const char* Last;
  } rows[] = {
      {"completed", 0, "1-1/1-2 6.1, 1-1/1-9 8.1", "1-2:2 1-9:1", "1-1/1-2 4"},
      {"stepped back", 1, "", "", "-"},
      {"left", 2, "", "", "-"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TGetPunktRes first;
    editor_->ModifyConnectionDone(TRealPoint{8, 0.5}, TRealPoint{1, 1}, 1, first);
    ASSERT_EQ(first.Code, P("1-1")) << "the end farther from the pick";
    EXPECT_EQ(first.X, 0);
    EXPECT_EQ(first.Y, 0);
    EXPECT_EQ(first.Text, "  (Punkt początkowy: 1-1)");
    EXPECT_EQ(Changes(), "1-1/1-2 6.1");
    EXPECT_GE(editor_->ModifiedConnectionSlot, 0);
    EXPECT_EQ(editor_->ModifiedConnectionState, 4);
    if (row.Finish == 0) {
      TGetPunktRes second;
      editor_->ModifyConnectionDone(TRealPoint{50.5, 49.5}, TRealPoint{1, 1}, 2, second);
      ASSERT_EQ(second.Code, free_);
      editor_->AddPickedConnection(first.Code, second.Code);
      // Leaving the tool now keeps the modification.
      editor_->EndModifyConnection(nullptr);
    } else if (row.Finish == 1) {
      editor_->RestoreModifiedConnection();
    } else {
      editor_->EndModifyConnection(nullptr);
    }
    EXPECT_EQ(editor_->ModifiedConnectionSlot, -1);
    EXPECT_EQ(Changes(), row.Changes);
    EXPECT_EQ(Degrees(), row.Degrees);
    EXPECT_EQ(Last(), row.Last);
    if (row.Finish != 0) {
      EXPECT_TRUE(TableAsLocked());
    }
    Reset();
  }
  // A shared border is not taken: no start, nothing changed.
  TGetPunktRes refused;
  editor_->ModifyConnectionDone(TRealPoint{20, 5}, TRealPoint{1, 1}, 1, refused);
  EXPECT_EQ(refused.Code, -1);
  EXPECT_EQ(editor_->ModifiedConnectionSlot, -1);
  EXPECT_EQ(Changes(), "");
  EXPECT_TRUE(TableAsLocked());
  EXPECT_TRUE(responder.Shown().empty());
}

// Points of the edit set under the pick box: one is taken at once, two to
// five open the chooser (the first selected; Cancel takes none), six or
// more refuse without a question. Points outside the set do not count.
TEST_F(ConnectionsTest, PickingAPointOfTheEditSet) {
  const struct {
    const char* Name;
    TRealPoint At, Step;
    std::vector<std::string> Listed;  // the chooser's entries; empty: none
    int Answer;                       // -1 Cancel, else the entry chosen
    bool Taken;                       // a point is taken
    const char* Single;               // without the chooser: the point
  } rows[] = {
      {"one point", {10.5, 0.5}, {1, 1}, {}, 0, true, "1-2"},
      {"one point beside points outside the set", {30, 1}, {11, 3}, {}, 0, true, "1-5"},
      {"two points, OK", {10, 5}, {6, 6}, {"1-2", "1-3"}, 0, true, nullptr},
      {"four points, the third chosen", {5, 5}, {11, 6}, {"1-1", "1-2", "1-3", "1-4"}, 2, true, nullptr},
      {"five points, cancelled", {28, 25}, {23, 26}, {"1-2", "1-3", "1-5", "1-6", "1-9"}, -1, false, nullptr},
      {"six points", {10, 5}, {11, 6}, {}, 0, false, nullptr},
      {"no point", {40, 20}, {1, 1}, {}, 0, false, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    std::vector<std::string> listed;
    if (!row.Listed.empty()) {
      const int answer = row.Answer;
      responder.AnswerForm([&listed, answer](TForm& Form) {
        auto& w = dynamic_cast<TSelectPointWnd&>(Form);
        listed = w.List->Items().ToVector();
        EXPECT_EQ(w.List->ItemIndex(), 0);
        if (answer < 0) {
          w.BitBtn2->Click();
          return;
        }
        w.List->SetItemIndex(answer);
        w.BitBtn1->Click();
      }, kSelectPointCaption);
    }
    // The chooser lists in point-list order; the rows give text order.
    std::vector<std::string> expected = row.Listed;
    TGetPunktRes result;
    editor_->PickEditPoint(row.At, row.Step, 2, result);
    std::vector<std::string> sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(responder.Shown().size(), row.Listed.empty() ? 0u : 1u);
    if (!row.Taken) {
      EXPECT_EQ(result.Code, -1);
      continue;
    }
    ASSERT_GE(result.Code, 0);
    // The entry chosen by its place in the list.
    ASSERT_TRUE(row.Single != nullptr || static_cast<std::size_t>(row.Answer) < listed.size());
    const std::string taken = row.Single != nullptr ? row.Single : listed[static_cast<std::size_t>(row.Answer)];
    EXPECT_EQ(Point(result.Code).Number, taken);
    EXPECT_EQ(result.X, Point(result.Code).X);
    EXPECT_EQ(result.Y, Point(result.Code).Y);
    EXPECT_EQ(result.Text, "  (Punkt początkowy: " + taken + ")");
  }
}

// A split at the tolerance 2/10^d (d the document's decimals, above 6
// taken as 6): a point just within splits the connection in two new ones,
// a point just beyond is said not to lie on it; the refusals change
// nothing.
TEST_F(ConnectionsTest, SplitAtTheTolerance) {
  const struct {
    int Decimals;
    double Offset;  // of 1-9 from the middle of 1-1 / 1-2, in tolerances
    bool Split;
  } rows[] = {{0, 0.99, true}, {0, 1.01, false}, {2, 0.99, true}, {2, 1.01, false},
              {6, 0.99, true}, {6, 1.01, false}, {9, 0.99, true}, {9, 1.01, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.Decimals << " decimals, " << row.Offset);
    config_.Decimals = static_cast<std::uint8_t>(row.Decimals);
    const double tolerance = 2 / std::pow(10.0, std::min(row.Decimals, 6));
    EXPECT_DOUBLE_EQ(editor_->SplitTolerance(), tolerance);
    const double y = row.Offset * tolerance;
    MoveFree(5, y);
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    if (!row.Split) responder.AnswerMessageBox(IDOK);
    editor_->SplitConnectionDone(TRealPoint{5, y}, TRealPoint{3, 3});
    if (row.Split) {
      EXPECT_TRUE(responder.Shown().empty());
      EXPECT_EQ(Changes(), "1-1/1-2 6.1, 1-1/1-9 8.1, 1-2/1-9 8.1");
      EXPECT_EQ(Degrees(), "1-9:2");
      EXPECT_EQ(Last(), "1-1/1-2 4");
    } else {
      ASSERT_EQ(responder.Shown().size(), 1u);
      EXPECT_EQ(responder.Shown()[0].text, "Wskazany punkt nie znajduje się na wskazanym połączeniu");
      EXPECT_EQ(responder.Shown()[0].caption, "");
      EXPECT_EQ(Changes(), "");
      EXPECT_EQ(Degrees(), "");
      EXPECT_TRUE(TableAsLocked());
    }
    Reset();
  }
}

// The split's other cases: a point at one end of a connection is no
// candidate for it (the longer connection through the point is split, the
// short ones at its ends stay); two points in the box; a shared border;
// a table without room for both halves; no point at all.
TEST_F(ConnectionsTest, SplitRefusalsAndEnds) {
  const struct {
    const char* Name;
    std::function<void()> Before;
    TRealPoint At, Step;
    const char* Said;
    const char* Caption;
    const char* Changes;
    const char* Degrees;
  } rows[] = {
      {"a point at the ends of connections, on another",
       [this]() { editor_->AddConnection(P("1-1"), P("1-5")); }, {10.2, 0.2}, {1, 1}, nullptr,
       nullptr, "1-1/1-5 9.1", "1-1:2 1-5:3"},
      {"only at its ends", []() {}, {10.2, 0.2}, {1, 1}, nullptr, nullptr, "", ""},
      {"two points", []() {}, {10, 5}, {1, 6}, "Wskazano dwa punkty", "Błąd", "", ""},
      {"a shared border", [this]() { MoveFree(20, 5); }, {20, 5}, {1, 1},
       "Połączenie graniczne spośród edytowanych nie może być podzielone", "", "", ""},
      {"no room for both halves",
       [this]() {
         MoveFree(5, 0);
         Table().Capacity = Table().Count + 1;
       },
       {5, 0}, {1, 1}, "Zbyt dużo połączeń", "Błąd", "", ""},
      {"no point", []() {}, {5, 0}, {1, 1}, nullptr, nullptr, "", ""},
  };
  capacity_ = Table().Capacity;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    row.Before();
    // What the preparation added is the baseline of the row.
    baseline_.clear();
    for (std::int32_t i = 0; i < Connections().Count(); ++i) baseline_.push_back(Connection(i).Flags);
    degrees_.clear();
    for (std::int32_t i = 0; i < Points().Count(); ++i) degrees_.push_back(editor_->Degree(i));
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    if (row.Said != nullptr) responder.AnswerMessageBox(IDOK);
    editor_->SplitConnectionDone(row.At, row.Step);
    if (row.Said != nullptr) {
      ASSERT_EQ(responder.Shown().size(), 1u);
      EXPECT_EQ(responder.Shown()[0].text, row.Said);
      EXPECT_EQ(responder.Shown()[0].caption, row.Caption);
      EXPECT_EQ(responder.Shown()[0].flags & 0xF0, MB_ICONERROR);
    } else {
      EXPECT_TRUE(responder.Shown().empty());
    }
    EXPECT_EQ(Changes(), row.Changes);
    EXPECT_EQ(Degrees(), row.Degrees);
    Reset();
  }
}

// The division line: ends at vertices join them; an end across a segment
// gets a new point through the point-adding window (the coordinates fixed),
// which is loaded, locked into the edit set and splits that segment; an
// edit-set point exactly at such an end is used without a window; a
// cancelled window leaves everything as it was.
TEST_F(ConnectionsTest, DivisionLine) {
  auto vertex = [](double X, double Y) {
    TDivisionEnd end;
    end.AtVertex = true;
    end.X = X;
    end.Y = Y;
    return end;
  };
  auto across = [](double X, double Y, double X1, double Y1, double X2, double Y2) {
    return TDivisionEnd{false, X, Y, X1, Y1, X2, Y2};
  };
  // A new point's window: its number, coordinates as offered, OK.
  auto add = [](const std::string& Number, double X, double Y) {
    return [Number, X, Y](TForm& Form) {
      auto& w = dynamic_cast<TEditPoint&>(Form);
      EXPECT_FALSE(w.Wpx->Enabled());
      EXPECT_FALSE(w.Wpy->Enabled());
      EXPECT_EQ(std::stod(w.Wpx->Text()), X);
      EXPECT_EQ(std::stod(w.Wpy->Text()), Y);
      w.PointNumber->SetText(Number);
      w.OkBtn->Click();
    };
  };
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });

  // Both ends at vertices.
  editor_->ApplyDivisionLine(vertex(0, 10), vertex(10, 0));
  EXPECT_EQ(Changes(), "1-2/1-4 8.1");
  EXPECT_EQ(Degrees(), "1-2:4 1-4:3");
  // A vertex end where no point of the set lies: nothing.
  editor_->ApplyDivisionLine(vertex(0, 10), vertex(3, 3));
  EXPECT_EQ(Changes(), "1-2/1-4 8.1");
  Reset();

  // Across two segments: 1-1 / 1-4 at (0, 5) and 1-2 / 1-3 at (10, 5).
  responder.AnswerForm(add("1-20", 0, 5));
  responder.AnswerForm(add("1-21", 10, 5));
  editor_->ApplyDivisionLine(across(0, 5, 0, 0, 0, 10), across(10, 5, 10, 10, 10, 0));
  EXPECT_EQ(Changes(),
            "1-1/1-20 8.1, 1-1/1-4 6.1, 1-2/1-21 8.1, 1-2/1-3 6.2, 1-20/1-21 8.1, 1-20/1-4 8.1, 1-21/1-3 8.1");
  EXPECT_EQ(Degrees(), "1-20:3 1-21:3");
  for (const char* number : {"1-20", "1-21"}) {
    SCOPED_TRACE(number);
    const std::int32_t i = P(number);
    ASSERT_GE(i, 0) << "loaded";
    EXPECT_NE(editor_->EditPoints.Get(i), 0);
    EXPECT_EQ(Point(i).State, 1);
    TPointGClass stored;
    EXPECT_TRUE(group_->PointsService().FindPointEx(number, stored, true)) << "written to the base";
    EXPECT_EQ(HeldPoints({number}), std::vector<std::string>{number});
  }
  EXPECT_EQ(Point(P("1-20")).X, 0);
  EXPECT_EQ(Point(P("1-20")).Y, 5);
  Reset();

  // An edit-set point exactly at the end: no window; a vertex start.
  MoveFree(10, 5);
  editor_->ApplyDivisionLine(vertex(0, 10), across(10, 5, 10, 0, 10, 10));
  EXPECT_EQ(Changes(), "1-2/1-3 6.2, 1-2/1-9 8.1, 1-3/1-9 8.1, 1-4/1-9 8.1");
  Reset();

  // The window cancelled: nothing at all.
  const std::int32_t points = Points().Count();
  responder.AnswerCancel();
  editor_->ApplyDivisionLine(vertex(0, 10), across(5, 0, 0, 0, 10, 0));
  EXPECT_EQ(Changes(), "");
  EXPECT_EQ(Degrees(), "");
  EXPECT_EQ(Points().Count(), points);
  EXPECT_TRUE(TableAsLocked());
}

// The active point numbers of the base, in key order.
std::vector<std::string> ActiveNumbers(TPointsService& Points) {
  std::vector<std::string> numbers;
  TPointGClass p;
  if (!Points.FirstPoint(p)) return numbers;
  for (int i = 0; i < 10000; ++i) {
    numbers.push_back(p.Rec.Number);
    if (!Points.StepPoint(p.Rec.Number, 1, p)) break;
  }
  return numbers;
}

// Editing cancelled after a division whose two new ends were written to
// the base: the base holds exactly the points it held before, the loaded
// copies of the new points are off the map and out of the lookups, and
// their names are given back. A new point that another workstation put
// into a parcel meanwhile stays, and so does every point the base held
// before. A removal that cannot be written is said in Polish, naming the
// point that stays.
TEST_F(ConnectionsTest, CancelTakesBackTheDivisionsNewPoints) {
  auto across = [](double X, double Y, double X1, double Y1, double X2, double Y2) {
    return TDivisionEnd{false, X, Y, X1, Y1, X2, Y2};
  };
  auto add = [](const std::string& Number) {
    return [Number](TForm& Form) {
      auto& w = dynamic_cast<TEditPoint&>(Form);
      w.PointNumber->SetText(Number);
      w.OkBtn->Click();
    };
  };
  TPointsService& points = group_->PointsService();
  const std::vector<std::string> before = ActiveNumbers(points);
  ASSERT_FALSE(before.empty());
  // What each case does between the division and the cancel.
  struct Row {
    const char* Name;
    bool UsedByParcel;  // another workstation's parcel takes 1-20
    bool FailWrite;     // the first archiving write fails
    std::vector<std::string> Stay;  // new points the base keeps
    std::string Box;    // the message shown after the question
  };
  const Row rows[] = {
      {"unused", false, false, {}, ""},
      {"one used by a parcel", true, false, {"1-20"}, ""},
      {"the write fails", false, true, {"1-20"},
       "Nie udało się usunąć z bazy punktów dodanych podczas edycji: 1-20. Pozostały w bazie jako punkty "
       "nienależące do żadnej działki. (Błąd)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm(add("1-20"));
    responder.AnswerForm(add("1-21"));
    editor_->ApplyDivisionLine(across(0, 5, 0, 0, 0, 10), across(10, 5, 10, 10, 10, 0));
    ASSERT_EQ(editor_->AddedPoints.size(), 2u);
    ASSERT_TRUE(editor_->Modified);
    std::vector<std::string> divided = before;
    divided.insert(divided.end(), {"1-20", "1-21"});
    std::sort(divided.begin(), divided.end());
    std::vector<std::string> now = ActiveNumbers(points);
    std::sort(now.begin(), now.end());
    ASSERT_EQ(now, divided);
    if (row.UsedByParcel) {
      TLotRecord lot{};
      lot.Number = "2-9";
      ASSERT_EQ(group_->LotsService().AddLot(lot, {"1-1", "1-20", "1-4", "1-1"}, false, nullptr, 0), 0);
    }
    const std::int32_t p20 = P("1-20");
    const std::int32_t p21 = P("1-21");
    responder.AnswerMessageBox(IDYES);
    if (!row.Box.empty()) responder.AnswerMessageBox(IDOK);
    {
      std::unique_ptr<FaultScope> fault;
      if (row.FailWrite) fault = std::make_unique<FaultScope>(FaultPlan{FaultOp::Write, 1, false, "Punkty.dat"});
      ASSERT_TRUE(editor_->CancelEdit());
    }
    EXPECT_EQ(responder.Pending(), 0);
    // The message boxes (the point windows before them have no text).
    std::vector<std::string> boxes;
    for (const TShownModal& shown : responder.Shown())
      if (!shown.text.empty()) boxes.push_back(shown.text + " (" + shown.caption + ")");
    std::vector<std::string> expectedBoxes{"Zamknięcie edycji spowoduje anulowanie wszystkich zmian. Kontynuować ? ()"};
    if (!row.Box.empty()) expectedBoxes.push_back(row.Box);
    EXPECT_EQ(boxes, expectedBoxes);
    EXPECT_TRUE(editor_->AddedPoints.empty());
    std::vector<std::string> expected = before;
    expected.insert(expected.end(), row.Stay.begin(), row.Stay.end());
    std::sort(expected.begin(), expected.end());
    now = ActiveNumbers(points);
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, expected);
    for (const auto& [number, index] : {std::pair{"1-20", p20}, std::pair{"1-21", p21}}) {
      SCOPED_TRACE(number);
      const bool stays = std::find(row.Stay.begin(), row.Stay.end(), number) != row.Stay.end();
      EXPECT_EQ(group_->PointGone(Point(index)), !stays);
    }
    EXPECT_TRUE(HeldPoints({"1-20", "1-21"}).empty());
    // The next case starts from the base as it was.
    if (row.UsedByParcel) {
      TObjList conflicts;
      ASSERT_EQ(group_->LotsService().DeleteLot("2-9", 0, false, &conflicts), 0);
    }
    for (const std::string& number : row.Stay) ASSERT_EQ(points.DeletePoint(number, 0, false, nullptr), 0);
    now = ActiveNumbers(points);
    ASSERT_EQ(now.size(), before.size());
    Lock();
  }
}

// The undo button follows a deletion waiting for undo, also when adding
// the same connection again drops it.
TEST_F(ConnectionsTest, UndoButtonFollowsTheWaitingDeletion) {
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  TToolbarButton& openEdit = view_.Tools.Button(313);
  openEdit.SetDown(true);
  group_->ToggleEditWithoutSaving(openEdit);
  ASSERT_TRUE(group_->EditingOn());
  group_->SetShown(kSubPoints, true);
  group_->SetShown(kSubConnections, true);
  TETObject& editor = dynamic_cast<TETObject&>(group_->Editor());
  TToolbarButton& undo = view_.Tools.Button(316);
  // The group's own editor over the same set.
  editor.AdjustEditSets();
  for (std::int32_t i = 0; i < Points().Count(); ++i) editor.EditPoints.Put(i, editor_->EditPoints.Get(i));
  EXPECT_FALSE(undo.Enabled());
  const std::int32_t i = Live("1-2", "1-3");
  ASSERT_TRUE(editor.DeleteConnection(Connection(i), SlotOf(i)));
  EXPECT_TRUE(undo.Enabled());
  editor.UndoDeleteConnection();
  EXPECT_FALSE(undo.Enabled());
  ASSERT_TRUE(editor.DeleteConnection(Connection(i), SlotOf(i)));
  EXPECT_TRUE(undo.Enabled());
  editor.AddConnection(P("1-2"), P("1-3"));
  EXPECT_FALSE(undo.Enabled());
  // A refused deletion leaves the button.
  ASSERT_TRUE(editor.DeleteConnection(Connection(Live("1-1", "1-2")), -1));
  EXPECT_FALSE(editor.DeleteConnection(Connection(Live("1-5", "1-6")), -1));
  EXPECT_TRUE(undo.Enabled());
  editor.Modified = false;
  ASSERT_TRUE(editor.ReleaseLocks(true));
}

// --- The tools on the real main form ----------------------------------------------------------

// The example set loaded and locked whole in its map window; the tools
// installed by their commands as the toolbar would.
class ConnectionToolsTest : public editor_fixture::EditorWindowTest {
 protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    ASSERT_NE(OpenEditor(true), nullptr);
  }
  std::vector<std::uint8_t> States() const {
    std::vector<std::uint8_t> states;
    const TObjList& list = *group->LoadedConnections();
    for (std::int32_t i = 0; i < list.Count(); ++i) states.push_back(list.ItemAs<TMConnection>(i)->State());
    return states;
  }
  // The middle of the first connection in State.
  bool Middle(std::uint8_t State, TRealPoint& At) const {
    const TObjList& list = *group->LoadedConnections();
    const TObjList& points = *group->LoadedPoints();
    for (std::int32_t i = 0; i < list.Count(); ++i) {
      const TMConnection& c = *list.ItemAs<TMConnection>(i);
      if (c.State() != State) continue;
      const TMPointG& a = *points.ItemAs<TMPointG>(c.PointLo);
      const TMPointG& b = *points.ItemAs<TMPointG>(c.PointHi);
      At = TRealPoint{(a.X + b.X) / 2, (a.Y + b.Y) / 2};
      return true;
    }
    return false;
  }
  // A toggle of the edit toolbar's group, pressed.
  static void Press(TToolbarButton& Button) {
    Button.SetGroupIndex(1);
    Button.SetAllowAllUp(true);
    Button.SetDown(true);
  }
};

// The modify tool's first pick takes a connection away; stepping back,
// raising the button or starting another tool then puts it back in its
// state; leaving raises the button.
TEST_F(ConnectionToolsTest, ModifyToolStepsBackAndLeaves) {
  TScriptedResponder responder(Fail);
  TRealPoint middle;
  ASSERT_TRUE(Middle(2, middle)) << "an edited connection";
  const std::vector<std::uint8_t> locked = States();
  for (const char* leave : {"step back", "button raised", "another tool"}) {
    SCOPED_TRACE(leave);
    const std::string how = leave;
    TToolbarButton button;
    Press(button);
    editor->StartModifyConnection(button);
    auto* tool = dynamic_cast<TTwoShot*>(view->Krzyz());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->Hint(), "Wskaż pałączenie, które chcesz modyfikować|Wskaż końcowy punkt nowego połączenia");
    EXPECT_FALSE(tool->HandleClick(middle));
    EXPECT_EQ(tool->State, TTwoShot::kSecondShot) << "the start taken";
    ASSERT_GE(editor->ModifiedConnection, 0);
    EXPECT_EQ(States()[static_cast<std::size_t>(editor->ModifiedConnection)], 6);
    EXPECT_NE(editor->LastDeleted, nullptr);
    TToolbarButton other;
    if (how == "step back") {
      // Escape takes back the first pick.
      view->CancelKrzyz();
      EXPECT_EQ(view->Krzyz(), tool) << "back at the first pick";
      EXPECT_TRUE(button.Down());
      view->SetDefaultKrzyz();
    } else if (how == "button raised") {
      button.SetDown(false);
      editor->StartModifyConnection(button);
      EXPECT_EQ(dynamic_cast<TTwoShot*>(view->Krzyz()), nullptr);
    } else {
      Press(other);
      editor->StartDeleteConnection(other);
      EXPECT_NE(dynamic_cast<TWskKoloKrzyz*>(view->Krzyz()), nullptr);
    }
    EXPECT_FALSE(button.Down());
    EXPECT_EQ(States(), locked);
    EXPECT_EQ(editor->ModifiedConnectionSlot, -1);
    EXPECT_EQ(editor->LastDeleted, nullptr);
    view->SetDefaultKrzyz();
  }
  EXPECT_TRUE(responder.Shown().empty());
}

// The adding tool joins two picked points of the edit set and waits for
// the next connection; the chain tool goes on from the last point.
TEST_F(ConnectionToolsTest, AddingToolsJoinPickedPoints) {
  TScriptedResponder responder(Fail);
  for (const bool chain : {false, true}) {
    SCOPED_TRACE(chain ? "chain" : "two points");
    TToolbarButton button;
    Press(button);
    if (chain)
      editor->StartAddConnectionChain(button);
    else
      editor->StartAddConnection(button);
    auto* tool = dynamic_cast<TTwoShot*>(view->Krzyz());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(chain, dynamic_cast<TChainShot*>(tool) != nullptr);
    EXPECT_EQ(tool->Hint(), "Wskaż początkowy punkt nowego pałączenia|Wskaż końcowy punkt nowego połączenia");
    // Three points of the set, each alone under the sight, pairwise not
    // joined.
    const TRealPoint sight = tool->GetCelownikSize();
    const TObjList& points = *group->LoadedPoints();
    std::vector<std::int32_t> alone;
    for (std::int32_t i = 0; i < points.Count() && alone.size() < 3; ++i) {
      if (editor->EditPoints.Get(i) == 0) continue;
      const TMPointG& p = *points.ItemAs<TMPointG>(i);
      int near = 0;
      for (std::int32_t j = 0; j < points.Count(); ++j) {
        const TMPointG& q = *points.ItemAs<TMPointG>(j);
        if (editor->EditPoints.Get(j) != 0 && std::fabs(q.X - p.X) < sight.X && std::fabs(q.Y - p.Y) < sight.Y) ++near;
      }
      std::int32_t slot = -1;
      bool joined = false;
      for (const std::int32_t k : alone) joined = joined || group->Service().FindConnection(i, k, slot) != nullptr;
      if (near == 1 && !joined) alone.push_back(i);
    }
    ASSERT_EQ(alone.size(), 3u) << "three lone points in the example";
    const std::int32_t count = group->LoadedConnections()->Count();
    for (const std::int32_t i : alone) {
      const TMPointG& p = *points.ItemAs<TMPointG>(i);
      EXPECT_FALSE(tool->HandleClick(TRealPoint{p.X, p.Y})) << "the tool stays";
      // The two-point tool starts each connection afresh: the second
      // point is picked again as a first one.
      if (!chain && i == alone[1]) {
        EXPECT_FALSE(tool->HandleClick(TRealPoint{p.X, p.Y}));
      }
    }
    std::int32_t slot = -1;
    EXPECT_NE(group->Service().FindConnection(alone[0], alone[1], slot), nullptr);
    EXPECT_NE(group->Service().FindConnection(alone[1], alone[2], slot), nullptr);
    EXPECT_EQ(group->LoadedConnections()->Count(), count + 2);
    for (std::int32_t k = count; k < count + 2; ++k)
      EXPECT_EQ(group->LoadedConnections()->ItemAs<TMConnection>(k)->State(), 8);
    view->SetDefaultKrzyz();
    EXPECT_FALSE(button.Down());
    editor->Modified = false;
    ASSERT_TRUE(editor->ReleaseLocks(false));
    TToolbarButton all;
    editor->LockSelectedLots(all);
  }
  EXPECT_TRUE(responder.Shown().empty());
}

}  // namespace connections_test
