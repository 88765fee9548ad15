// The parcel tools of the editor over the editor's fixture, 2-1 and 2-2
// locked for editing (they share a side), 2-3 left as loaded:
//
//   1-4 --- 1-3 --- 1-6 --- 1-8
//    | 2-1   |  2-2  |  2-3  |        1-9 alone at (50, 50)
//   1-1 --- 1-2 --- 1-5 --- 1-7
//
// Each parcel's number stands centred at (x, 7), its inner point at (x, 2)
// (x 5, 15, 25); the number labels are hit-tested on a canvas of their own
// with a square stroke font. Picking by number or inner point, the checks of
// a new number (every refusal leaving the list, the states and the locks
// alone), the name locks of placed and unplaced numbers, deleting, replacing
// by three numbers and moving numbers; and the commands by mouse on the map
// view of the example set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/lotmodel.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "common/square_font.h"
#include "controls/edits/numedit.h"
#include "controls/grid/datagrid.h"
#include "drawing/canvascfg.h"
#include "drawing/strokefont.h"
#include "drawing/windowdim.h"
#include "parcels/editor/editor_fixture.h"
#include "parcels/editor/label_canvas_fixture.h"
#include "cadastre/view/example_window.h"
#include "cadastre/view/ntvview.h"
#include "view/measure/measure.h"
#include "foundation/containers/sortedlist.h"
#include "objects/libraries/styledcanvas.h"
#include "parcels/editor/editset.h"
#include "parcels/editor/etobject.h"
#include "parcels/editor/locking.h"
#include "parcels/windows/generlotnamewnd.h"
#include "parcels/windows/textpalette.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdiimage.h"
#include "view/tools/pointtools.h"
#include "view/tools/texttools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lotedit_test {

using namespace platform;

const TRealPoint kStep{1.5, 1.5};

class LotEditTest : public editor_fixture::LabelCanvasFixture {
 protected:
  void SetUp() override {
    LabelCanvasFixture::SetUp();
    if (HasFatalFailure()) return;
    TAddLotWnd::ResetKept();
    TGenerLotNameWnd::SetLastGenerType(0);
    // 2-1 brings 2-2 in: they share the side 1-2 / 1-3.
    TIntList records;
    records.Add(Named("2-1")->RecNo);
    TEditRequest request;
    request.LotRecords = &records;
    TScriptedResponder responder(Fail);
    ASSERT_TRUE(LockForEditing(*editor_, request));
    ASSERT_EQ(States(), "2-1:1 2-2:1 2-3:0");
    std::unique_lock lock(group_->Lock());
    for (std::int32_t i = 0; i < 3; ++i) {
      TMLot& lot = Lot(i);
      const double x = 5 + 10 * (lot.Number.back() - '1');
      lot.X = x;
      lot.Y = 2;
      lot.NumberX = x;
      lot.NumberY = 7;
      lot.Justification = 5;
    }
  }
  void TearDown() override {
    editor_.reset();
    TAddLotWnd::ResetKept();
    LabelCanvasFixture::TearDown();
  }

  // The latest loaded parcel of that number (null: none).
  TMLot* Named(const std::string& Number) const {
    for (std::int32_t i = Lots().Count() - 1; i >= 0; --i)
      if (Lot(i).Number == Number) return &Lot(i);
    return nullptr;
  }
  std::int32_t IndexOf(const std::string& Number, std::uint8_t State) const {
    for (std::int32_t i = 0; i < Lots().Count(); ++i)
      if (Lot(i).Number == Number && Lot(i).State == State) return i;
    return -1;
  }
  // "2-1:1 2-2:1 ..." in list order.
  std::string States() const {
    std::string text;
    for (std::int32_t i = 0; i < Lots().Count(); ++i)
      text += (i > 0 ? " " : "") + Lot(i).Number + ":" + std::to_string(Lot(i).State);
    return text;
  }
  // The parcel names this workstation holds, sorted.
  std::vector<std::string> OwnLots() const {
    std::vector<std::string> names;
    EXPECT_TRUE(group_->Base().LockManager->ReadLotLocks(names));
    std::sort(names.begin(), names.end());
    return names;
  }
  // The number picked at (X, Y): "" for none, "*" appended for the inner
  // point.
  std::string PickedAt(double X, double Y) {
    std::int32_t index = -1;
    bool inner = false;
    if (!editor_->FindEditedLotAt(TRealPoint{X, Y}, kStep, index, inner)) return "";
    return Lot(index).Number + (inner ? "*" : "");
  }
  // The adding window answered with Typed and OK (or cancelled).
  std::unique_ptr<TWskNapisKrzyz> AskNewLot(TScriptedResponder& Responder, const std::string& Typed,
                                            bool Ok = true) {
    Responder.AnswerForm(
        [Typed, Ok](TForm& f) {
          auto& w = dynamic_cast<TAddLotWnd&>(f);
          w.LotName->SetText(Typed);
          f.SetModalResult(Ok ? mrOk : mrAbort);
        },
        kAddLotCaption);
    return editor_->AskNewLot();
  }
  // The tool's point at (X, Y) and its placement callback: true when done.
  static bool Place(TKrzyz& Tool, double X, double Y) {
    auto& tool = dynamic_cast<TWskPunktKrzyz&>(Tool);
    tool.X = X;
    tool.Y = Y;
    return Tool.OnPoint(&Tool);
  }
  // A new parcel of Typed placed at (X, Y) through the adding window; its
  // tool freed.
  void AddParcel(const std::string& Typed, double X, double Y) {
    TScriptedResponder responder(Fail);
    std::unique_ptr<TWskNapisKrzyz> tool = AskNewLot(responder, Typed);
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(Place(*tool, X, Y));
  }

};

// --- Picking --------------------------------------------------------------------------------------

// Without a leader a parcel is picked by its number only; with one also by
// its inner point; deleted, discarded and untouched parcels are not picked.
TEST_F(LotEditTest, PickingByNumberOrByInnerPointWithALeader) {
  {
    std::unique_lock lock(group_->Lock());
    Named("2-2")->Justification = -5;
  }
  const struct {
    double X, Y;
    const char* Picked;
  } rows[] = {
      {5, 7.5, "2-1"},  {5, 2, ""},           // 2-1 without a leader
      {15, 7.5, "2-2"}, {15, 2, "2-2*"},      // 2-2 with one
      {25, 7.5, ""},    {25, 2, ""},          // 2-3 is not in the edit set
      {40, 40, ""},
  };
  for (const auto& r : rows) EXPECT_EQ(PickedAt(r.X, r.Y), r.Picked) << r.X << ", " << r.Y;
  for (const std::uint8_t state : {3, 4}) {
    {
      std::unique_lock lock(group_->Lock());
      Named("2-2")->State = state;
    }
    EXPECT_EQ(PickedAt(15, 2), "") << int(state);
    EXPECT_EQ(PickedAt(15, 7.5), "") << int(state);
  }
}

// --- Adding ---------------------------------------------------------------------------------------

// The checks of a typed number in order; a refusal says why and leaves the
// parcel list, the states, the locks and NewLotNumber as they were. A
// number the editor deleted may be given to a new parcel (its lock is held
// already); one of a parcel locked or added in the editor may not, nor one
// of the base outside the edit set.
TEST_F(LotEditTest, ANewNumberIsCheckedAndLockedOrNothingChanges) {
  AddParcel("2-8", 40, 40);
  editor_->MarkLotDeleted(IndexOf("2-2", 1));
  editor_->NewLotNumber = "before";
  const std::string states = States();
  const std::vector<std::string> own = OwnLots();
  ASSERT_EQ(own, (std::vector<std::string>{"2-1", "2-2", "2-8"}));
  const struct {
    const char* Typed;
    const char* Text;  // empty: accepted
    const char* Caption;
    std::vector<std::string> Own;  // after an accepted number
  } rows[] = {
      {"", "Zły format numeru działki", "", {}},
      {"1.2.3", "Zły format numeru działki", "", {}},
      {"2-1", "Działka o tym numerze już istnieje", "Błąd", {}},  // locked in the editor
      {"2-3", "Działka o tym numerze już istnieje", "Błąd", {}},  // in the base
      {"2-8", "Działka o tym numerze już istnieje", "Błąd", {}},  // a new parcel carries it
      {"2-2", "", "", {"2-1", "2-2", "2-8"}},                     // deleted in the editor
      {"2-9", "", "", {"2-1", "2-2", "2-8", "2-9"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Typed);
    TScriptedResponder responder(Fail);
    if (*r.Text != 0) responder.AnswerMessageBox(IDOK);
    const bool accepted = editor_->TakeNewLotNumber(r.Typed);
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(States(), states);
    if (*r.Text != 0) {
      EXPECT_FALSE(accepted);
      ASSERT_EQ(responder.Shown().size(), 1u);
      EXPECT_EQ(responder.Shown()[0].text, r.Text);
      EXPECT_EQ(responder.Shown()[0].caption, r.Caption);
      EXPECT_EQ(responder.Shown()[0].flags & MB_ICONERROR, MB_ICONERROR);
      EXPECT_EQ(OwnLots(), own);
      EXPECT_EQ(editor_->NewLotNumber, "before");
      continue;
    }
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(responder.Shown().empty());
    EXPECT_EQ(editor_->NewLotNumber, r.Typed);
    EXPECT_EQ(OwnLots(), r.Own);
    // Never placed: given back, unless the deleted parcel still needs it.
    editor_->UnlockNewLotNumber(r.Typed);
    EXPECT_EQ(OwnLots(), own);
    editor_->NewLotNumber = "before";
  }
}

// A new number the lock service cannot lock (here: the base has no lock
// manager, the service's file error) is refused with the reason in words.
TEST_F(LotEditTest, ALockServiceFailureRefusesANewNumberInWords) {
  const std::vector<std::string> own = OwnLots();
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  std::unique_ptr<TLockManager> manager = std::move(group_->Base().LockManager);
  EXPECT_FALSE(editor_->TakeNewLotNumber("2-9"));
  group_->Base().LockManager = std::move(manager);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Nie udało się założyć blokady w bazie (błąd usługi blokad nr " +
                                           std::to_string(kLockErrFile) + ")");
  EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
  EXPECT_EQ(OwnLots(), own);
}

// A placed number keeps its lock after its tool is gone; a tool freed or
// finished without placing gives its number back; a cancelled window locks
// nothing. The new parcel: state 2, not stored, inner point and number at
// the point placed, the tool's justification, in the edit set.
TEST_F(LotEditTest, APlacedNumberKeepsItsLockAnUnplacedOneGivesItBack) {
  {
    TScriptedResponder responder(Fail);
    std::unique_ptr<TWskNapisKrzyz> tool = AskNewLot(responder, "2-9");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->Text(), "2-9");
    EXPECT_EQ(tool->Hint(), "Wskaż miejsce położenia numeru i punktu wewnętrznego nowej działki");
    EXPECT_FALSE(tool->GetLeader());
    EXPECT_EQ(tool->Justification(), 7) << "justification changes are not allowed";
    EXPECT_FALSE(editor_->Modified);
    EXPECT_TRUE(Place(*tool, 40, 41));
    EXPECT_TRUE(editor_->Modified);
    tool->Finish();
  }
  const std::int32_t added = IndexOf("2-9", 2);
  ASSERT_EQ(added, 3);
  const TMLot& lot = Lot(added);
  EXPECT_EQ(lot.RecNo, -1);
  EXPECT_EQ(lot.X, 40);
  EXPECT_EQ(lot.Y, 41);
  EXPECT_EQ(lot.NumberX, 40);
  EXPECT_EQ(lot.NumberY, 41);
  EXPECT_EQ(lot.Justification, 7);
  EXPECT_NE(editor_->EditLots.Get(added), 0);
  EXPECT_EQ(OwnLots(), (std::vector<std::string>{"2-1", "2-2", "2-9"}));

  for (const bool finish : {false, true}) {
    SCOPED_TRACE(finish ? "finished" : "freed");
    TScriptedResponder responder(Fail);
    std::unique_ptr<TWskNapisKrzyz> tool = AskNewLot(responder, "2-10");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(OwnLots(), (std::vector<std::string>{"2-1", "2-10", "2-2", "2-9"}));
    if (finish) tool->Finish();
    tool.reset();
    EXPECT_EQ(OwnLots(), (std::vector<std::string>{"2-1", "2-2", "2-9"}));
  }
  {
    TScriptedResponder responder(Fail);
    EXPECT_EQ(AskNewLot(responder, "2-11", false), nullptr);
    EXPECT_EQ(OwnLots(), (std::vector<std::string>{"2-1", "2-2", "2-9"}));
  }
  EXPECT_EQ(States(), "2-1:1 2-2:1 2-3:0 2-9:2");
  // The release discards the new parcel and gives every name back.
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDYES);
  EXPECT_TRUE(editor_->ReleaseLocks(true));
  EXPECT_EQ(States(), "2-1:0 2-2:0 2-3:0 2-9:4");
  EXPECT_TRUE(OwnLots().empty());
}

// A lock file that fails while a new number is given back: the user is told
// ("Błąd", stop icon) on every path that gives one back: the number
// discarded by deletion, the placement finished, and the placement tool
// freed (said from the event loop, not while the tool goes). The parcel's
// state changes all the same, and a later release gives the name back.
TEST_F(LotEditTest, AFailedReleaseOfANewNumberIsSaid) {
  constexpr char kSaid[] =
      "Nie udało się zwolnić blokad działek. Inne stanowiska mogą nie mieć dostępu do tych działek.";
  enum class TWay { Deleted, Finished, Freed };
  for (const TWay way : {TWay::Deleted, TWay::Finished, TWay::Freed}) {
    SCOPED_TRACE(static_cast<int>(way));
    const std::string number = "2-" + std::to_string(20 + static_cast<int>(way));
    TScriptedResponder responder(Fail);
    std::unique_ptr<TWskNapisKrzyz> tool = AskNewLot(responder, number);
    ASSERT_NE(tool, nullptr);
    if (way == TWay::Deleted) {
      EXPECT_TRUE(Place(*tool, 40, 40));
      tool->Finish();
      tool.reset();
    }
    TScriptedResponder said(Fail);
    said.AnswerMessageBox(IDOK);
    {
      FaultScope fault(FaultPlan{FaultOp::Write, 1, true, "tolvika.loc"});
      switch (way) {
        case TWay::Deleted: editor_->DeleteLotDone(TRealPoint{41, 39.5}, kStep); break;
        case TWay::Finished: tool->Finish(); break;
        case TWay::Freed:
          tool.reset();
          EXPECT_TRUE(said.Shown().empty()) << "no box while the tool goes";
          break;
      }
      tool.reset();
      PumpPostedMessages();
    }
    ASSERT_EQ(said.Shown().size(), 1u);
    EXPECT_EQ(said.Shown()[0].text, kSaid);
    EXPECT_EQ(said.Shown()[0].caption, "Błąd");
    EXPECT_EQ(said.Shown()[0].flags & 0xF0, MB_ICONERROR);
    if (way == TWay::Deleted) {
      EXPECT_EQ(Named(number)->State, 4);
    }
  }
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDYES);
  EXPECT_TRUE(editor_->ReleaseLocks(true));
  EXPECT_TRUE(OwnLots().empty());
}

// --- Deleting -------------------------------------------------------------------------------------

// A parcel of the base deleted keeps its lock (until writing or release); a
// parcel added in the editor and deleted is discarded and gives its number
// back, except the number of a parcel the editor deleted, which that parcel
// still needs. A pick on nothing changes nothing.
TEST_F(LotEditTest, DeletingKeepsTheLockOfAParcelOfTheBase) {
  editor_->DeleteLotDone(TRealPoint{40, 40}, kStep);
  EXPECT_FALSE(editor_->Modified);
  EXPECT_EQ(States(), "2-1:1 2-2:1 2-3:0");

  editor_->DeleteLotDone(TRealPoint{15, 7.5}, kStep);
  EXPECT_TRUE(editor_->Modified);
  EXPECT_EQ(States(), "2-1:1 2-2:3 2-3:0");
  EXPECT_EQ(OwnLots(), (std::vector<std::string>{"2-1", "2-2"}));
  EXPECT_EQ(PickedAt(15, 7.5), "") << "a deleted parcel is not picked again";

  AddParcel("2-2", 40, 40);
  AddParcel("2-9", 60, 60);
  EXPECT_EQ(States(), "2-1:1 2-2:3 2-3:0 2-2:2 2-9:2");
  EXPECT_EQ(OwnLots(), (std::vector<std::string>{"2-1", "2-2", "2-9"}));
  editor_->DeleteLotDone(TRealPoint{41, 39.5}, kStep);
  editor_->DeleteLotDone(TRealPoint{61, 59.5}, kStep);
  EXPECT_EQ(States(), "2-1:1 2-2:3 2-3:0 2-2:4 2-9:4");
  EXPECT_EQ(OwnLots(), (std::vector<std::string>{"2-1", "2-2"}));
}

// --- Replacing ------------------------------------------------------------------------------------

// Replacing 2-1 by three numbers places three parcels one after another
// and deletes 2-1 only after the third; every placed number keeps its lock.
// Replacing 2-2 by two and leaving after the first (the palette cancelled)
// gives back only the number not placed and leaves 2-2 as it was.
TEST_F(LotEditTest, ReplacingDeletesTheOldParcelAfterTheLastNumber) {
  auto answerNumbers = [](TScriptedResponder& Responder, std::vector<std::string> Rows) {
    Responder.AnswerForm(
        [Rows](TForm& f) {
          auto& w = dynamic_cast<TGenerLotNameWnd&>(f);
          w.Grid->SetRowCount(static_cast<int>(Rows.size()) + 1);
          for (std::size_t i = 0; i < Rows.size(); ++i) w.Grid->SetCells(0, static_cast<int>(i) + 1, Rows[i]);
          w.BitBtn1->Click();
        },
        kGenerLotNameCaption);
  };
  TWskKoloKrzyz pick(0, nullptr);
  {
    TScriptedResponder responder(Fail);
    responder.AnswerForm(mrCancel);
    editor_->ReplaceLotDone(pick, TRealPoint{5, 7.5}, kStep);
    EXPECT_EQ(pick.Nested, nullptr) << "cancelled: nothing to place";
  }
  {
    TScriptedResponder responder(Fail);
    answerNumbers(responder, {"2-7", "2-8", "2-9"});
    editor_->ReplaceLotDone(pick, TRealPoint{5, 7.5}, kStep);
    EXPECT_EQ(responder.Pending(), 0);
  }
  auto* tool = dynamic_cast<TWskNapisKrzyz*>(pick.Nested.get());
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->Extra, static_cast<std::uint32_t>(IndexOf("2-1", 1)));
  EXPECT_EQ(OwnLots(), (std::vector<std::string>{"2-1", "2-2", "2-7", "2-8", "2-9"}));
  const char* const numbers[] = {"2-7", "2-8", "2-9"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(numbers[i]);
    EXPECT_EQ(tool->Text(), numbers[i]);
    EXPECT_EQ(tool->Hint(), std::string("Wskaż miejsce położenia numeru i punktu wewnętrznego nowej działki: ") +
                                numbers[i]);
    EXPECT_EQ(Named("2-1")->State, 1) << "not yet deleted";
    EXPECT_EQ(Place(*tool, 40 + i, 40), i == 2);
  }
  pick.EndNested();
  EXPECT_EQ(States(), "2-1:3 2-2:1 2-3:0 2-7:2 2-8:2 2-9:2");
  EXPECT_EQ(OwnLots(), (std::vector<std::string>{"2-1", "2-2", "2-7", "2-8", "2-9"}));

  {
    TScriptedResponder responder(Fail);
    answerNumbers(responder, {"2-10", "2-11"});
    editor_->ReplaceLotDone(pick, TRealPoint{15, 7.5}, kStep);
  }
  tool = dynamic_cast<TWskNapisKrzyz*>(pick.Nested.get());
  ASSERT_NE(tool, nullptr);
  EXPECT_FALSE(Place(*tool, 50, 40));
  {
    // OK keeps placing; "Anuluj" ends it.
    TScriptedResponder responder(Fail);
    bool leaderShown = true;
    responder.AnswerForm(
        [&](TForm& f) {
          leaderShown = dynamic_cast<TModLotWnd&>(f).Odnosnik->Visible();
          f.SetModalResult(mrOk);
        },
        kModLotCaption);
    responder.AnswerForm(mrAbort);
    EXPECT_EQ(tool->OnRightClick(tool), kRightNothing);
    EXPECT_FALSE(leaderShown);
    EXPECT_EQ(tool->OnRightClick(tool), kRightEnd);
  }
  pick.EndNested();
  EXPECT_EQ(States(), "2-1:3 2-2:1 2-3:0 2-7:2 2-8:2 2-9:2 2-10:2");
  EXPECT_EQ(OwnLots(), (std::vector<std::string>{"2-1", "2-10", "2-2", "2-7", "2-8", "2-9"}));
  EXPECT_TRUE(editor_->NewLotNumbers.empty());
}

// --- Moving ---------------------------------------------------------------------------------------

// A grabbed number is held in state 4 and labelled as drawn; a step back
// gives its state back. Two drops keep two snapshots; the release puts the
// loaded position and justification back. A number with a leader is grabbed
// by its inner point (the leader's end moves) or by its number.
TEST_F(LotEditTest, MovingTwiceAndReleasingPutsTheFirstPositionBack) {
  const std::int32_t index = IndexOf("2-1", 1);
  TMoveNapisKrzyz tool(0, nullptr, nullptr, 2.5f, 0, TTextStyleParams{});
  TGetNapisRes label;
  editor_->GrabLotNumber(TRealPoint{5, 2}, kStep, label);
  EXPECT_TRUE(label.Text.empty()) << "no leader: not by the inner point";
  EXPECT_EQ(editor_->GrabbedLot, -1);

  editor_->GrabLotNumber(TRealPoint{5, 7.5}, kStep, label);
  EXPECT_EQ(label.Text, "2-1");
  EXPECT_EQ(label.Mode, TMoveNapisKrzyz::kMoveText);
  EXPECT_FALSE(label.Leader);
  EXPECT_EQ(label.X, 5);
  EXPECT_EQ(label.Y, 7);
  EXPECT_EQ(label.TargetX, 5);
  EXPECT_EQ(label.TargetY, 2);
  EXPECT_EQ(label.Justification, 5);
  EXPECT_EQ(editor_->GrabbedLot, index);
  EXPECT_EQ(Lot(index).State, 4) << "held";
  editor_->RestoreGrabbedLotNumber(1);
  EXPECT_EQ(Lot(index).State, 1);
  EXPECT_EQ(editor_->GrabbedLot, -1);
  EXPECT_FALSE(editor_->Modified);

  // The first drop: no leader, the inner point goes with the number.
  editor_->GrabLotNumber(TRealPoint{5, 7.5}, kStep, label);
  tool.X = 6;
  tool.Y = 8;
  tool.SetJustification(3);
  tool.SetLeader(false);
  EXPECT_FALSE(editor_->MoveLotNumberDone(tool));
  EXPECT_TRUE(editor_->Modified);
  EXPECT_EQ(Lot(index).State, 1);
  EXPECT_EQ(Lot(index).X, 6);
  EXPECT_EQ(Lot(index).NumberY, 8);
  EXPECT_EQ(Lot(index).Justification, 3);
  // The second: a leader to (4, 3).
  editor_->GrabLotNumber(TRealPoint{5, 9}, kStep, label);
  ASSERT_EQ(editor_->GrabbedLot, index);
  tool.X = 7;
  tool.Y = 9;
  tool.TargetX = 4;
  tool.TargetY = 3;
  tool.SetJustification(5);
  tool.SetLeader(true);
  EXPECT_FALSE(editor_->MoveLotNumberDone(tool));
  EXPECT_EQ(Lot(index).X, 4);
  EXPECT_EQ(Lot(index).Y, 3);
  EXPECT_EQ(Lot(index).NumberX, 7);
  EXPECT_EQ(Lot(index).Justification, -5);
  EXPECT_EQ(editor_->MovedLots.size(), 2u);

  // With its leader: by the inner point, or by the number.
  editor_->GrabLotNumber(TRealPoint{4, 3}, kStep, label);
  EXPECT_EQ(label.Mode, TMoveNapisKrzyz::kMoveTarget);
  EXPECT_TRUE(label.Leader);
  EXPECT_EQ(label.Flag1, 1);
  editor_->EndLotPickTool(&tool, 1);
  EXPECT_EQ(Lot(index).State, 1) << "the tool's end gives the state back";
  editor_->GrabLotNumber(TRealPoint{7, 9.5}, kStep, label);
  EXPECT_EQ(label.Mode, TMoveNapisKrzyz::kMoveText);
  editor_->RestoreGrabbedLotNumber(1);

  // A new parcel moved keeps no snapshot.
  AddParcel("2-9", 40, 40);
  editor_->GrabLotNumber(TRealPoint{41, 39.5}, kStep, label);
  ASSERT_EQ(editor_->GrabbedLot, IndexOf("2-9", 4));
  tool.X = 45;
  tool.Y = 45;
  tool.SetLeader(false);
  editor_->MoveLotNumberDone(tool);
  EXPECT_EQ(editor_->MovedLots.size(), 2u);
  EXPECT_EQ(Named("2-9")->State, 2);

  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDYES);
  EXPECT_TRUE(editor_->ReleaseLocks(true));
  EXPECT_EQ(Lot(index).X, 5);
  EXPECT_EQ(Lot(index).Y, 2);
  EXPECT_EQ(Lot(index).NumberX, 5);
  EXPECT_EQ(Lot(index).NumberY, 7);
  EXPECT_EQ(Lot(index).Justification, 5);
}

// --- The shared existence test ------------------------------------------------------------------

// The latest parcel of a number decides while the editor holds it; else
// the base: a new parcel discarded says nothing, one given again counts.
TEST_F(LotEditTest, TheLatestParcelOfANumberDecidesWhetherItIsTaken) {
  EXPECT_TRUE(TETObject::LotNumberTaken(*group_, "2-3"));
  EXPECT_FALSE(TETObject::LotNumberTaken(*group_, "2-9"));
  AddParcel("2-9", 40, 40);
  EXPECT_TRUE(TETObject::LotNumberTaken(*group_, "2-9"));
  editor_->MarkLotDeleted(IndexOf("2-9", 2));
  EXPECT_FALSE(TETObject::LotNumberTaken(*group_, "2-9"));
  editor_->MarkLotDeleted(IndexOf("2-1", 1));
  EXPECT_FALSE(TETObject::LotNumberTaken(*group_, "2-1"));
  AddParcel("2-1", 60, 60);
  EXPECT_TRUE(TETObject::LotNumberTaken(*group_, "2-1"));
}


// --- On the map view --------------------------------------------------------------------------

// The commands on the real map view of the example set, by mouse: a number
// added by a click where the tool shows it, grabbed by a click on it and
// dropped by another, grabbed again and let go by raising the button,
// deleted by a click (the new parcel discarded, its number given back);
// the area check lends the view's closed-area tool while its button is
// down.
class LotEditWindowTest : public editor_fixture::EditorWindowTest {
 protected:
  void Click(const TPoint& Pixel) {
    view->MouseMoveTo(Pixel.X, Pixel.Y);
    view->MouseDownAt(TMouseButton::Left, Pixel.X, Pixel.Y);
    view->MouseUpAt(TMouseButton::Left, Pixel.X, Pixel.Y);
    Application().ProcessMessages();
  }
  std::vector<std::string> OwnLots() const {
    std::vector<std::string> names;
    EXPECT_TRUE(group->Base().LockManager->ReadLotLocks(names));
    return names;
  }
  static bool Holds(const std::vector<std::string>& Names, const std::string& Name) {
    return std::find(Names.begin(), Names.end(), Name) != Names.end();
  }

  // A number no parcel has.
  std::string FreeNumber() const {
    std::string number = "999";
    while (TETObject::LotNumberTaken(*group, number)) number += "9";
    return number;
  }
};

TEST_F(LotEditWindowTest, AddMoveAndDeleteByMouse) {
  TScriptedResponder responder(Fail);
  ASSERT_NE(OpenEditor(true), nullptr);
  TETObject& edit = *editor;
  const std::int32_t loaded = group->LoadedLots()->Count();
  const std::string number = FreeNumber();

  TToolbarButton add;
  responder.AnswerForm(
      [&](TForm& f) {
        dynamic_cast<TAddLotWnd&>(f).LotName->SetText(number);
        f.SetModalResult(mrOk);
      },
      kAddLotCaption);
  edit.StartAddLot(add);
  auto* placing = dynamic_cast<TWskNapisKrzyz*>(view->Krzyz());
  ASSERT_NE(placing, nullptr);
  EXPECT_EQ(placing->Text(), number);
  const TPoint first{view->ClientWidth() / 2, view->ClientHeight() / 2};
  Click(first);
  EXPECT_EQ(dynamic_cast<TWskNapisKrzyz*>(view->Krzyz()), nullptr) << "one number placed ends the tool";
  ASSERT_EQ(group->LoadedLots()->Count(), loaded + 1);
  TMLot& lot = *group->LoadedLots()->ItemAs<TMLot>(loaded);
  EXPECT_EQ(lot.Number, number);
  EXPECT_EQ(lot.State, 2);
  EXPECT_TRUE(Holds(OwnLots(), number)) << "the placed number keeps its lock";
  TRealPoint at;
  view->ClientToWorld(first, at);
  EXPECT_NEAR(lot.NumberX, at.X, 1e-6);
  EXPECT_NEAR(lot.NumberY, at.Y, 1e-6);

  TToolbarButton move;
  move.SetAllowAllUp(true);
  move.SetGroupIndex(1);
  move.SetDown(true);
  edit.StartMoveLotNumber(move);
  ASSERT_NE(dynamic_cast<TMoveNapisKrzyz*>(view->Krzyz()), nullptr);
  Click(first);
  EXPECT_EQ(lot.State, 4) << "held";
  EXPECT_TRUE(static_cast<bool>(view->OnToolPopup));
  const TPoint second{view->ClientWidth() / 3, view->ClientHeight() / 3};
  Click(second);
  EXPECT_EQ(lot.State, 2);
  EXPECT_FALSE(static_cast<bool>(view->OnToolPopup));
  view->ClientToWorld(second, at);
  EXPECT_NEAR(lot.NumberX, at.X, 1e-6);
  EXPECT_NEAR(lot.NumberY, at.Y, 1e-6);
  Click(second);
  EXPECT_EQ(lot.State, 4) << "held again";
  move.SetDown(false);
  edit.StartMoveLotNumber(move);
  EXPECT_EQ(lot.State, 2) << "raising the button lets it go";
  EXPECT_EQ(edit.GrabbedLot, -1);
  // The tool freed while a number is held (the default tool put back
  // without ending it): the number gets its state back all the same.
  move.SetDown(true);
  edit.StartMoveLotNumber(move);
  Click(second);
  EXPECT_EQ(lot.State, 4) << "held";
  view->SetDefaultKrzyz();
  EXPECT_EQ(lot.State, 2);
  EXPECT_EQ(edit.GrabbedLot, -1);

  TToolbarButton del;
  del.SetAllowAllUp(true);
  del.SetGroupIndex(1);
  del.SetDown(true);
  edit.StartDeleteLot(del);
  TKrzyz* deleting = view->Krzyz();
  ASSERT_NE(dynamic_cast<TWskKoloKrzyz*>(deleting), nullptr);
  Click(second);
  EXPECT_EQ(lot.State, 4);
  EXPECT_EQ(view->Krzyz(), deleting) << "the tool stays";
  EXPECT_FALSE(Holds(OwnLots(), number));
  view->SetDefaultKrzyz();
  EXPECT_FALSE(del.Down());

  TToolbarButton area;
  area.SetAllowAllUp(true);
  area.SetGroupIndex(2);
  area.SetDown(true);
  edit.StartCheckArea(area);
  auto* measuring = dynamic_cast<TAreaKrzyz*>(view->Krzyz());
  ASSERT_NE(measuring, nullptr);
  EXPECT_EQ(measuring->Mode, 1);
  EXPECT_TRUE(area.Down());
  // A click inside a parcel measures the area its boundary connections
  // close (the search once stopped at the first connection it met).
  TPoint inside{-1, -1};
  for (int y = 2; y < view->ClientHeight() && inside.X < 0; y += 4)
    for (int x = 2; x < view->ClientWidth() && inside.X < 0; x += 4) {
      TRealPoint at;
      view->ClientToWorld(TPoint{x, y}, at);
      TLotRecord record;
      TMLot* under = nullptr;
      if (group->LotAtPosition(at, TRealPoint{0, 0}, record, under) && under != nullptr && under->RecNo >= 0)
        inside = TPoint{x, y};
    }
  ASSERT_GE(inside.X, 0) << "a parcel in the window";
  double measured = 0;
  responder.AnswerForm(
      [&](TForm& f) {
        measured = dynamic_cast<TPowierzchniaD&>(f).Area;
        f.SetModalResult(mrOk);
      },
      "Pomiar powierzchni");
  Click(inside);
  EXPECT_GT(measured, 0.0);
  EXPECT_EQ(view->Krzyz(), measuring) << "the tool stays for the next area";
  area.SetDown(false);
  edit.StartCheckArea(area);
  EXPECT_EQ(dynamic_cast<TAreaKrzyz*>(view->Krzyz()), nullptr);
  EXPECT_EQ(responder.Shown().size(), 2u) << "the adding window and the measured area";
  edit.Modified = false;
  EXPECT_TRUE(edit.ReleaseLocks(false));
}

// The new number follows the pointer whole: zoomed in until the number
// stands some nine pixels high, the strokes of the number hang right of
// and below the pointer, as high as the number, on the view's own tool
// canvas (whose dash-dot pen would leave little or nothing of them), and
// leave with the pointer.
TEST_F(LotEditWindowTest, TheNewNumberFollowsThePointerWhole) {
  ASSERT_NE(OpenEditor(true), nullptr);
  TScriptedResponder responder(Fail);
  const double height = group->Settings().ParcelNumberHeight;
  TRealPoint a;
  TRealPoint b;
  view->ClientToWorld(TPoint{0, 0}, a);
  view->ClientToWorld(TPoint{100, 0}, b);
  view->Zoom(height * 100 / std::abs(b.Y - a.Y) / 9);
  view->WaitForRedraw(false);
  Application().ProcessMessages();
  view->WaitForRedraw(false);

  const std::string number = FreeNumber();
  responder.AnswerForm(
      [&](TForm& f) {
        dynamic_cast<TAddLotWnd&>(f).LotName->SetText(number);
        f.SetModalResult(mrOk);
      },
      kAddLotCaption);
  TToolbarButton add;
  editor->StartAddLot(add);
  ASSERT_NE(dynamic_cast<TWskNapisKrzyz*>(view->Krzyz()), nullptr);
  // The box right of and below the pointer, the cross's lines left out.
  const TPoint at{view->ClientWidth() / 2, view->ClientHeight() / 2};
  constexpr int kBoxW = 40;
  constexpr int kBoxH = 16;
  auto box = [&] {
    std::vector<std::uint32_t> pixels;
    for (int y = at.Y + 1; y <= at.Y + kBoxH; ++y)
      for (int x = at.X + 1; x <= at.X + kBoxW; ++x) pixels.push_back(view->PixelAt(x, y));
    return pixels;
  };
  view->MouseMoveTo(at.X + 100, at.Y + 50);
  Application().ProcessMessages();
  const std::vector<std::uint32_t> away = box();
  view->MouseMoveTo(at.X, at.Y);
  Application().ProcessMessages();
  const std::vector<std::uint32_t> here = box();
  int strokes = 0;
  int top = kBoxH;
  int bottom = -1;
  for (int y = 0; y < kBoxH; ++y)
    for (int x = 0; x < kBoxW; ++x) {
      const auto i = static_cast<std::size_t>(y * kBoxW + x);
      if (here[i] == away[i]) continue;
      ++strokes;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  EXPECT_GE(strokes, 20) << "the number's strokes at the pointer";
  EXPECT_GE(bottom - top + 1, 7) << "the number stands as high as it will be drawn";
  view->MouseMoveTo(at.X + 100, at.Y + 50);
  Application().ProcessMessages();
  EXPECT_TRUE(box() == away) << "the number left with the pointer";

  view->SetDefaultKrzyz();
  editor->Modified = false;
  EXPECT_TRUE(editor->ReleaseLocks(false));
}

}  // namespace lotedit_test
