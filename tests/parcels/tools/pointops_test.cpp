// The point tools on single points of a main group and the placement of
// point numbers, over the small base of the group tests, loaded whole:
//
//   1-4 --- 1-3 --- 1-6 --- 1-8
//    | 2-1   |  2-2  |  2-3  |        1-9 alone at (50, 50)
//   1-1 --- 1-2 --- 1-5 --- 1-7
//
// X grows north, Y east (1-2 lies north of 1-1, 1-4 east of it). The move
// tool's locks are checked against a second workstation (the helper program
// lockpeer, client 2) holding, changing or giving up the point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <cstdint>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/windows/pointwnd.h"
#include "cadbase/files/numbers.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/services/reservation.h"
#include "common/fail.h"
#include "common/peer_process.h"
#include "common/scratch_folder.h"
#include "controls/edits/combodesc.h"
#include "controls/edits/numedit.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/containers/objlist.h"
#include "foundation/users/users.h"
#include "parcels/editor/editor_fixture.h"
#include "parcels/tools/modwspwnd.h"
#include "parcels/tools/pointops.h"
#include "parcels/windows/infownd.h"
#include "parcels/windows/lockwnd.h"
#include "parcels/windows/unity_answer.h"
#include "parcels/windows/unitywnd.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/messages.h"
#include "view/snap/latch.h"
#include "view/tools/pointtools.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace pointops_test {

using namespace platform;

// --- Placement of one number, without a view -------------------------------------------------

// Every row of the placement table, the quarters made by connections to the
// four sides (a difference of 0 counts south or west), with the text 2 high
// and 6 wide and a gap of 1: the place code, then the position and the
// justification with and without ModAlign.
TEST(PointNumberPlacement, TheTableOfOccupiedQuartersGivesPlaceAndJustification) {
  const TRealPoint p{100, 200};
  const TRealPoint ne{110, 210}, nw{110, 200}, sw{100, 190}, se{90, 210};
  const struct {
    const char* Name;
    std::vector<TRealPoint> Ends;
    int Code;
    double X, Y;            // ModAlign off (a = 2, b = 6)
    double AlignX, AlignY;  // ModAlign on (a = b = 0)
    std::int8_t Justification;
  } rows[] = {
      {"none", {}, 4, 99, 201, 99, 201, 7},
      {"all four", {ne, nw, sw, se}, 1, 103, 201, 101, 201, 1},
      {"NW SW SE", {nw, sw, se}, 1, 103, 201, 101, 201, 1},
      {"NE SW SE", {ne, sw, se}, 2, 103, 193, 101, 199, 3},
      {"NE NW SE", {ne, nw, se}, 3, 99, 193, 99, 199, 9},
      {"NE NW SW", {ne, nw, sw}, 4, 99, 201, 99, 201, 7},
      {"NE NW", {ne, nw}, 6, 99, 197, 99, 200, 8},
      {"NE SW", {ne, sw}, 4, 99, 201, 99, 201, 7},
      {"NE SE", {ne, se}, 3, 99, 193, 99, 199, 9},
      {"NW SW", {nw, sw}, 4, 99, 201, 99, 201, 7},
      {"NW SE", {nw, se}, 1, 103, 201, 101, 201, 1},
      {"SW SE", {sw, se}, 5, 103, 197, 101, 200, 2},
      {"NE", {ne}, 6, 99, 197, 99, 200, 8},
      {"NW", {nw}, 4, 99, 201, 99, 201, 7},
      {"SW", {sw}, 1, 103, 201, 101, 201, 1},
      {"SE", {se}, 5, 103, 197, 101, 200, 2},
      // dx = 0 is south, dy = 0 west: straight east is SE, straight north NW.
      {"due east", {{100, 210}}, 5, 103, 197, 101, 200, 2},
      {"due north", {{110, 200}}, 4, 99, 201, 99, 201, 7},
      {"on the point", {{100, 200}}, 1, 103, 201, 101, 201, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const TNumberPlace shifted = PlaceNumber(p, row.Ends, 2, 6, 1, false);
    EXPECT_EQ(shifted.Code, row.Code);
    EXPECT_DOUBLE_EQ(shifted.X, row.X);
    EXPECT_DOUBLE_EQ(shifted.Y, row.Y);
    EXPECT_EQ(shifted.Justification, 7);
    const TNumberPlace aligned = PlaceNumber(p, row.Ends, 2, 6, 1, true);
    EXPECT_EQ(aligned.Code, row.Code);
    EXPECT_DOUBLE_EQ(aligned.X, row.AlignX);
    EXPECT_DOUBLE_EQ(aligned.Y, row.AlignY);
    EXPECT_EQ(aligned.Justification, row.Justification);
  }
}

// The gap: a quarter of the height and half the diagonal of the symbol at
// the canvas's scale.
TEST(PointNumberPlacement, TheGapAddsHalfTheSymbolDiagonal) {
  EXPECT_DOUBLE_EQ(NumberGap(2, 0, 1), 0.5);
  EXPECT_NEAR(NumberGap(2, 1, 2), 0.5 + std::sqrt(2.0), 1e-12);
}

// --- The tools over a loaded group ----------------------------------------------------------

class PointToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene.LoadAll();
    ASSERT_NE(scene.Group->LoadedPoints(), nullptr);
    ASSERT_EQ(scene.Group->LoadedPoints()->Count(), 9);
    tools = std::make_unique<TPointTools>(*scene.Group);
    // Texts 2 high and 6 wide, whatever the fonts of the machine.
    tools->MeasureNumber = [](const TMPointG&) { return TRealPoint{2, 6}; };
  }
  void TearDown() override { tools.reset(); }

  // The record of a point as the base holds it now.
  TPointRecord Stored(const std::string& Number) const {
    TPointGClass found;
    EXPECT_TRUE(scene.Group->PointsService().FindPointEx(Number, found, true)) << Number;
    return found.Rec;
  }
  // The point numbers this workstation holds in the lock file, sorted.
  std::string OwnPoints() const {
    std::vector<std::string> points;
    EXPECT_TRUE(scene.Group->Base().LockManager->ReadPointLocks(points));
    std::sort(points.begin(), points.end());
    std::string text;
    for (const std::string& n : points) text += (text.empty() ? "" : " ") + n;
    return text;
  }
  // A pick at the point of that number, the box 1 unit each way.
  bool Pick(const std::string& Number) {
    const TMPointG* p = scene.Point(Number);
    return tools->PickPointToMove({p->X, p->Y}, {1, 1});
  }

  TLotsScene scene;
  std::unique_ptr<TPointTools> tools;
};

// Automatic placement written to the base: the number of 1-1 (connections
// north and east: NW and SE) goes above right, the lone 1-9 below right;
// the base holds each place and the loaded copy the record's new time, so
// that it still counts as current; the map is redrawn in full.
TEST_F(PointToolsTest, AutomaticPlacementWritesEveryNumberAndKeepsTheCopiesCurrent) {
  tools->WriteOnDisk = true;
  tools->ModAllOption = true;
  TScriptedResponder responder(Fail);
  const TPlaceRun run = tools->PlacePointNumbers(nullptr);
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_EQ(run.Candidates, 9);
  EXPECT_EQ(run.Placed, 9);
  EXPECT_TRUE(run.Failed.empty());
  // Gap 0.5 (no symbol): above right is (X + 2.5, Y + 0.5), below right
  // (X - 0.5, Y + 0.5).
  const struct {
    const char* Number;
    double X, Y;
  } expected[] = {{"1-1", 2.5, 0.5}, {"1-9", 49.5, 50.5}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.Number);
    const TMPointG& loaded = *scene.Point(e.Number);
    EXPECT_DOUBLE_EQ(loaded.NumberX, e.X);
    EXPECT_DOUBLE_EQ(loaded.NumberY, e.Y);
    EXPECT_EQ(loaded.Justification, 7);
    const TPointRecord stored = Stored(e.Number);
    EXPECT_DOUBLE_EQ(stored.NumberX, e.X);
    EXPECT_DOUBLE_EQ(stored.NumberY, e.Y);
    EXPECT_EQ(stored.Justification, 7);
    EXPECT_EQ(loaded.Modified, stored.Modified);
  }
  std::vector<TMPointG*> changed;
  scene.Group->PointsService().CollectChangedPoints({scene.Point("1-1"), scene.Point("1-9")}, changed);
  EXPECT_TRUE(changed.empty());
  ASSERT_FALSE(scene.View.Redraws.empty());
  EXPECT_EQ(scene.View.Redraws.back(), nullptr);
}

// The candidates: without ModAll only numbers never moved (on the point
// with the default justification); Primary only those not on it; an area
// given corner to corner in either order picks the same points, bounds
// included; archived points and a held number are never taken.
TEST_F(PointToolsTest, CandidatesFollowTheOptionsAndTheArea) {
  {
    std::unique_lock lock(scene.Group->Lock());
    for (std::int32_t i = 0; i < scene.Group->LoadedPoints()->Count(); ++i) {
      auto* p = scene.Group->LoadedPoints()->ItemAs<TMPointG>(i);
      p->NumberX = p->X;
      p->NumberY = p->Y;
      p->Justification = 7;
    }
    scene.Point("1-2")->NumberX += 3;  // moved by hand earlier
    scene.Point("1-8")->Archive = 1;
    scene.Point("1-7")->State = 3;     // its number held by the moving tool
  }
  auto names = [](const std::vector<TMPointG*>& Points) {
    std::string text;
    for (const TMPointG* p : Points) text += (text.empty() ? "" : " ") + p->Number;
    return text;
  };
  EXPECT_EQ(names(tools->PlacementCandidates(nullptr)), "1-1 1-3 1-4 1-5 1-6 1-9");
  tools->ModAllOption = true;
  EXPECT_EQ(names(tools->PlacementCandidates(nullptr)), "1-1 1-2 1-3 1-4 1-5 1-6 1-9");
  tools->PrimaryOption = true;
  EXPECT_EQ(names(tools->PlacementCandidates(nullptr)), "1-2");
  tools->PrimaryOption = false;
  const TRealRect area{0, 0, 10, 10};
  const TRealRect reversed{10, 10, 0, 0};
  EXPECT_EQ(names(tools->PlacementCandidates(&area)), "1-1 1-2 1-3 1-4");
  EXPECT_EQ(names(tools->PlacementCandidates(&reversed)), "1-1 1-2 1-3 1-4");
}

// Primary placement asks before writing: No changes nothing and redraws
// nothing; Yes puts the numbers back on their points with the default
// justification. Kept on the map only, it does not ask.
TEST_F(PointToolsTest, PrimaryPlacementAsksOnlyWhenWriting) {
  tools->PrimaryOption = true;
  tools->WriteOnDisk = true;
  const TPointRecord before = Stored("1-1");
  {
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDNO);
    const TPlaceRun run = tools->PlacePointNumbers(nullptr);
    EXPECT_TRUE(run.Refused);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, TPointTools::kPrimaryQuestion);
    EXPECT_EQ(responder.Shown()[0].flags & MB_ICONQUESTION, MB_ICONQUESTION);
  }
  EXPECT_EQ(Stored("1-1"), before);
  EXPECT_TRUE(scene.View.Redraws.empty());
  {
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDYES);
    const TPlaceRun run = tools->PlacePointNumbers(nullptr);
    EXPECT_EQ(run.Placed, run.Candidates);
  }
  const TPointRecord placed = Stored("1-1");
  EXPECT_DOUBLE_EQ(placed.NumberX, placed.X);
  EXPECT_DOUBLE_EQ(placed.NumberY, placed.Y);
  EXPECT_EQ(placed.Justification, 7);
  tools->WriteOnDisk = false;
  {
    std::unique_lock lock(scene.Group->Lock());
    scene.Point("1-9")->NumberX = 0;
  }
  TScriptedResponder responder(Fail);
  const TPlaceRun run = tools->PlacePointNumbers(nullptr);
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_EQ(run.Placed, 1);
  EXPECT_DOUBLE_EQ(scene.Point("1-9")->NumberX, 50);
}

// A failed write of the placement (every write of Punkty.dat refused):
// nothing is taken for placed, each loaded point keeps its place and its
// time (so it is still current for the base), the base is as it was, and
// the run names the points in one box.
TEST_F(PointToolsTest, FailedPlacementWritesAreCountedAndNamed) {
  tools->WriteOnDisk = true;
  tools->ModAllOption = true;
  const TMPointG loaded = *scene.Point("1-1");
  const TPointRecord before = Stored("1-1");
  TPlaceRun run;
  {
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    FaultScope fault(FaultPlan{FaultOp::Write, 1, true, "Punkty.dat"});
    run = tools->PlacePointNumbers(nullptr);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
    EXPECT_EQ(responder.Shown()[0].flags & MB_ICONERROR, MB_ICONERROR);
    EXPECT_NE(responder.Shown()[0].text.find("9 punktów: 1-1, 1-2"), std::string::npos)
        << responder.Shown()[0].text;
  }
  EXPECT_EQ(run.Placed, 0);
  EXPECT_EQ(run.Failed.size(), 9u);
  const TMPointG& after = *scene.Point("1-1");
  EXPECT_EQ(after.NumberX, loaded.NumberX);
  EXPECT_EQ(after.NumberY, loaded.NumberY);
  EXPECT_EQ(after.Justification, loaded.Justification);
  EXPECT_EQ(after.Modified, loaded.Modified);
  const TPointRecord stored = Stored("1-1");
  EXPECT_EQ(stored.NumberX, before.NumberX);
  EXPECT_EQ(stored.Modified, before.Modified);
}

// The settings window: the boxes open clear but "Zapis na dysk", which is
// disabled without the right to write; the placement button takes the
// caption of "Rozmieszczenie pierwotne" while that is ticked; OK takes the
// boxes into the options.
TEST_F(PointToolsTest, TheSettingsWindowSetsTheOptions) {
  {
    TModWspWnd window(true, false, false);
    EXPECT_TRUE(window.WriteOnDisk->Checked());
    EXPECT_FALSE(window.WriteOnDisk->Enabled());
    EXPECT_FALSE(window.ModAlign->Enabled());
    EXPECT_FALSE(window.ModAll->Checked());
    EXPECT_EQ(window.Auto->Caption(), TModWspWnd::kAutoCaption);
    window.Primary->Click();
    EXPECT_EQ(window.Auto->Caption(), TModWspWnd::kPrimaryCaption);
    window.Primary->Click();
    EXPECT_EQ(window.Auto->Caption(), TModWspWnd::kAutoCaption);
  }
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [](TForm& f) {
        auto& w = dynamic_cast<TModWspWnd&>(f);
        EXPECT_TRUE(w.WriteOnDisk->Enabled());
        w.WriteOnDisk->SetChecked(true);
        w.ModAll->SetChecked(true);
        w.BitBtn1->Click();
      },
      TModWspWnd::kCaption);
  tools->NumberSettings(nullptr);
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_TRUE(tools->WriteOnDisk);
  EXPECT_TRUE(tools->ModAllOption);
  EXPECT_FALSE(tools->PrimaryOption);
  EXPECT_FALSE(tools->ModAlignOption);
}

// Moving a point: the number moves by the same vector (whatever its
// justification), the base and the loaded copy hold the new place, the lock
// taken by the first click is given back.
TEST_F(PointToolsTest, MovingAPointMovesItsNumberByTheSameVector) {
  {
    std::unique_lock lock(scene.Group->Lock());
    scene.Point("1-9")->Justification = -3;
  }
  TPointRecord record = Stored("1-9");
  {
    const TPointRecord old = record;
    record.NumberX = 52;
    record.NumberY = 47;
    record.Justification = -3;
    ASSERT_EQ(scene.Group->PointsService().ModifyPoint(record, old, false, nullptr, -1, -1), kPointWritten);
    std::unique_lock lock(scene.Group->Lock());
    scene.Point("1-9")->Modified = Stored("1-9").Modified;
    scene.Point("1-9")->NumberX = 52;
    scene.Point("1-9")->NumberY = 47;
  }
  TScriptedResponder responder(Fail);
  ASSERT_TRUE(Pick("1-9"));
  EXPECT_TRUE(tools->EditLockTaken);
  EXPECT_EQ(OwnPoints(), "1-9");
  ASSERT_TRUE(tools->MovePointTo(55, 40));
  EXPECT_TRUE(responder.Shown().empty());
  const TPointRecord stored = Stored("1-9");
  EXPECT_DOUBLE_EQ(stored.X, 55);
  EXPECT_DOUBLE_EQ(stored.Y, 40);
  EXPECT_DOUBLE_EQ(stored.NumberX, 57);
  EXPECT_DOUBLE_EQ(stored.NumberY, 37);
  EXPECT_EQ(stored.Justification, -3);
  const TMPointG* loaded = scene.Point("1-9");
  ASSERT_NE(loaded, nullptr);
  EXPECT_DOUBLE_EQ(loaded->X, 55);
  EXPECT_DOUBLE_EQ(loaded->NumberX, 57);
  EXPECT_FALSE(tools->EditLockTaken);
  EXPECT_EQ(OwnPoints(), "");
}

// A point this workstation already holds (as the parcel editor does) is
// moved, and its lock stays afterwards.
TEST_F(PointToolsTest, APointHeldHereIsMovedAndStaysHeld) {
  TObjList conflicts;
  ASSERT_TRUE(scene.Group->PointsService().LockPointName("1-9", conflicts, nullptr));
  TScriptedResponder responder(Fail);
  ASSERT_TRUE(Pick("1-9"));
  EXPECT_FALSE(tools->EditLockTaken);
  ASSERT_TRUE(tools->MovePointTo(60, 60));
  tools->EndMovePoint();
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_DOUBLE_EQ(Stored("1-9").X, 60);
  EXPECT_EQ(OwnPoints(), "1-9");
}

// A write that fails (every write of Punkty.dat refused): the box says so,
// the loaded point, the map and the base stay as they were, the lock is
// given back.
TEST_F(PointToolsTest, AFailedMoveLeavesMapAndBaseAsTheyWere) {
  const TPointRecord before = Stored("1-9");
  TScriptedResponder responder(Fail);
  ASSERT_TRUE(Pick("1-9"));
  responder.AnswerMessageBox(IDOK);
  {
    FaultScope fault(FaultPlan{FaultOp::Write, 1, true, "Punkty.dat"});
    EXPECT_FALSE(tools->MovePointTo(70, 70));
  }
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, kChangeWriteFailedText);
  EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
  EXPECT_EQ(responder.Shown()[0].flags & MB_ICONERROR, MB_ICONERROR);
  const TMPointG* loaded = scene.Point("1-9");
  ASSERT_NE(loaded, nullptr);
  EXPECT_DOUBLE_EQ(loaded->X, 50);
  EXPECT_DOUBLE_EQ(loaded->Y, 50);
  const TPointRecord after = Stored("1-9");
  EXPECT_DOUBLE_EQ(after.X, before.X);
  EXPECT_EQ(after.Modified, before.Modified);
  EXPECT_TRUE(scene.View.Redraws.empty());
  EXPECT_EQ(OwnPoints(), "");
}

// The refusals before anything is locked, in their order: the right to
// modify parcels first, then the read-only base (captioned by the action).
TEST_F(PointToolsTest, TheRightIsTestedBeforeTheReadOnlyBase) {
  ScratchFolder users;
  TUsersFileEditor file;
  file.New();
  file.AddUser(7, "kreslarz", "Kreślarz");
  file.SetRights(7, 0x1000);
  file.AddUser(8, "geodeta", "Geodeta");
  file.SetRights(8, 0x0100);
  ASSERT_EQ(file.Save(users / "users.dat"), kUsersOk);
  UserManager().Clear();
  ASSERT_EQ(UserManager().Load(users / "users.dat"), kUsersOk);
  TDataBase& base = scene.Group->Base();
  const std::uint16_t client = base.ClientId;
  const struct {
    std::uint16_t User;
    const char* Text;
    const char* Caption;
  } rows[] = {
      {7, TPointTools::kNoRight, ""},
      {8, TPointTools::kReadOnly, TPointTools::kCannotAddCaption},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Text);
    base.ClientId = row.User;
    base.ReadOnly = true;
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    TToolbarButton button;
    button.SetDown(true);
    tools->StartAddPoint(button);
    EXPECT_FALSE(button.Down());
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, row.Text);
    EXPECT_EQ(responder.Shown()[0].caption, row.Caption);
  }
  base.ClientId = client;
  base.ReadOnly = false;
  UserManager().Clear();
  UserManager().Loaded = false;
  EXPECT_EQ(OwnPoints(), "");
}

// Reservations held in a set of point keys.
class TSetReservations final : public TReservationService {
 public:
  void OpenFiles(bool) override {}
  bool IsOpen() const override { return true; }
  bool IsReservedForOther(const std::string& Key, bool) override { return Reserved.count(Key) > 0; }
  bool IsNumberAvailable(const std::string& Key) override { return Reserved.count(Key) == 0; }
  std::set<std::string> Reserved;
};

// Adding at a place of the map: a number reserved for another survey job is
// refused in the point window and nothing is written, loaded or drawn; once
// free, the point is written with its number on it, loaded into the group
// and the group queued for drawing.
TEST_F(PointToolsTest, AddingRefusesAReservedNumberAndLoadsTheNewPoint) {
  TDataBase& base = scene.Group->Base();
  std::string key;
  ASSERT_TRUE(FormatNumberFieldEx("1-20", base.PointFormat, key));
  auto reservations = std::make_unique<TSetReservations>();
  TSetReservations& reserved = *reservations;
  reserved.Reserved.insert(key);
  base.Reservations = std::move(reservations);
  auto fill = [](TForm& f) {
    auto& w = dynamic_cast<TEditPoint&>(f);
    w.PointNumber->SetText("1-20");
    w.OkBtn->Click();
  };
  {
    TScriptedResponder responder(Fail);
    responder.AnswerForm(fill);
    responder.AnswerMessageBox(IDOK);
    responder.AnswerForm([](TForm& f) { f.ActiveControl()->SendKey(VK_ESCAPE); });
    EXPECT_FALSE(tools->AddPointAt(5, 7));
    EXPECT_EQ(responder.Pending(), 0);
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[1].text, TEditPoint::kReserved);
  }
  TPointGClass found;
  EXPECT_FALSE(scene.Group->PointsService().FindPointEx("1-20", found, true));
  EXPECT_EQ(scene.Point("1-20"), nullptr);
  EXPECT_TRUE(scene.View.Redraws.empty());

  reserved.Reserved.clear();
  {
    TScriptedResponder responder(Fail);
    responder.AnswerForm(fill);
    EXPECT_TRUE(tools->AddPointAt(5, 7));
    EXPECT_EQ(responder.Pending(), 0);
  }
  const TPointRecord stored = Stored("1-20");
  EXPECT_DOUBLE_EQ(stored.X, 5);
  EXPECT_DOUBLE_EQ(stored.Y, 7);
  EXPECT_DOUBLE_EQ(stored.NumberX, 5);
  EXPECT_DOUBLE_EQ(stored.NumberY, 7);
  const TMPointG* loaded = scene.Point("1-20");
  ASSERT_NE(loaded, nullptr);
  EXPECT_DOUBLE_EQ(loaded->X, 5);
  ASSERT_FALSE(scene.View.Redraws.empty());
  EXPECT_EQ(scene.View.Redraws.back(), scene.Group.get());
}

// Parameters: the point under the box opens in the point window; a change
// is written, the loaded copy follows and the map is redrawn in full; the
// lock the edit took is given back. An empty box opens nothing.
TEST_F(PointToolsTest, EditingParametersWritesThePointAndRedraws) {
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [](TForm& f) {
        auto& w = dynamic_cast<TEditPoint&>(f);
        w.Feature->SetText("5");
        w.OkBtn->Click();
      },
      TEditPoint::kEditCaption);
  EXPECT_TRUE(tools->EditPointAt({50, 50}, {1, 1}));
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(Stored("1-9").Feature, 5);
  EXPECT_EQ(scene.Point("1-9")->Feature, 5);
  ASSERT_FALSE(scene.View.Redraws.empty());
  EXPECT_EQ(scene.View.Redraws.back(), nullptr);
  EXPECT_EQ(OwnPoints(), "");
  EXPECT_FALSE(tools->EditPointAt({40, 40}, {1, 1}));
  EXPECT_EQ(responder.Shown().size(), 1u);
}

// Information: the point nearest to the click in the box shows in the short
// window, named as the main base; nothing in the box shows nothing.
TEST_F(PointToolsTest, InformationShowsTheNearestPointOfTheBox) {
  std::string number;
  std::string baseName;
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [&](TForm& f) {
        auto& w = dynamic_cast<TPointShortInfo&>(f);
        number = w.NumberLab->Caption();
        baseName = w.BaseLab->Caption();
        f.SetModalResult(mrCancel);
      },
      "Podstawowe informacje o punkcie");
  // 1-2 at (10, 0) and 1-3 at (10, 10) both in the box; 1-3 is nearer.
  EXPECT_TRUE(tools->PointInfoAt({10, 6}, {5, 7}));
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_NE(number.find("1-3"), std::string::npos) << number;
  EXPECT_NE(baseName.find(kMainBaseName), std::string::npos) << baseName;
  EXPECT_FALSE(tools->PointInfoAt({40, 40}, {1, 1}));
  EXPECT_EQ(responder.Shown().size(), 1u);
}

// --- The move tool against a second workstation -------------------------------------------

class PointToolsPeerTest : public PointToolsTest {
 protected:
  void SetUp() override {
    PointToolsTest::SetUp();
    ASSERT_EQ(peer.Ask("openws " + scene.Dir.Path()), "ok 0");
  }
  PeerProcess peer{HELPER_LOCKPEER};
};

// The peer holds the point: the lock window names the refusal, nothing is
// held or moved.
TEST_F(PointToolsPeerTest, APointThePeerHoldsOpensTheLockWindow) {
  ASSERT_EQ(peer.Ask("lockpts 1-9"), "ok 1 0");
  TScriptedResponder responder(Fail);
  std::string message;
  responder.AnswerForm(
      [&](TForm& f) {
        auto& w = dynamic_cast<TLockWindow&>(f);
        message = w.Info->Caption();
        w.BitBtn1->Click();
      },
      kLockWindowCaption);
  EXPECT_FALSE(Pick("1-9"));
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(message, TPointTools::kCannotEdit);
  EXPECT_FALSE(tools->Holding);
  EXPECT_FALSE(tools->MovePointTo(1, 1));
  EXPECT_DOUBLE_EQ(Stored("1-9").X, 50);
  EXPECT_EQ(OwnPoints(), "");
}

// The peer changed the point since it was loaded: the unity window lists
// it, and nothing is locked.
TEST_F(PointToolsPeerTest, APointThePeerChangedOpensTheUnityWindow) {
  ASSERT_EQ(peer.Ask("movepoint 1-9"), "ok 0");
  TScriptedResponder responder(Fail);
  std::vector<std::string> listed, others;
  AnswerUnityWindow(responder, others, listed);
  EXPECT_FALSE(Pick("1-9"));
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(listed, std::vector<std::string>{"1-9"});
  EXPECT_FALSE(tools->Holding);
  EXPECT_EQ(OwnPoints(), "");
}

// Cancelling after the first click gives the lock back: the peer can lock
// the point at once.
TEST_F(PointToolsPeerTest, CancellingAfterTheFirstClickGivesTheLockBack) {
  TScriptedResponder responder(Fail);
  ASSERT_TRUE(Pick("1-9"));
  EXPECT_EQ(peer.Ask("lockpts 1-9"), "ok 0 0");
  tools->EndMovePoint();
  EXPECT_EQ(OwnPoints(), "");
  EXPECT_EQ(peer.Ask("lockpts 1-9"), "ok 1 0");
  EXPECT_DOUBLE_EQ(Stored("1-9").X, 50);
}

// The names of a workstation that died do not refuse: the move succeeds.
TEST_F(PointToolsPeerTest, APointOfAKilledPeerIsMoved) {
  ASSERT_EQ(peer.Ask("lockpts 1-9"), "ok 1 0");
  peer.Kill();
  TScriptedResponder responder(Fail);
  ASSERT_TRUE(Pick("1-9"));
  ASSERT_TRUE(tools->MovePointTo(45, 45));
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_DOUBLE_EQ(Stored("1-9").X, 45);
  EXPECT_EQ(OwnPoints(), "");
}

// The guard and the write transaction are not held between the two clicks:
// the peer can write the base meanwhile (another point), and the move then
// goes through.
TEST_F(PointToolsPeerTest, NothingButTheNameLockIsHeldBetweenTheClicks) {
  TScriptedResponder responder(Fail);
  ASSERT_TRUE(Pick("1-9"));
  EXPECT_EQ(peer.Ask("movepoint 1-1"), "ok 0");
  ASSERT_TRUE(tools->MovePointTo(44, 44));
  EXPECT_DOUBLE_EQ(Stored("1-9").X, 44);
}

// Placement written to the base stops before anything is placed when the
// peer holds a candidate (the lock window with their count) or changed one
// since it was loaded (the unity window); names this workstation holds
// itself (the parcel editor's) do not stop it.
TEST_F(PointToolsPeerTest, PlacementStopsAtPointsHeldOrChangedByThePeer) {
  tools->WriteOnDisk = true;
  tools->ModAllOption = true;
  const double loadedX = scene.Point("1-9")->NumberX;
  ASSERT_EQ(peer.Ask("lockpts 1-9"), "ok 1 0");
  {
    TScriptedResponder responder(Fail);
    std::string message;
    responder.AnswerForm(
        [&](TForm& f) {
          message = dynamic_cast<TLockWindow&>(f).Info->Caption();
          f.SetModalResult(mrOk);
        },
        kLockWindowCaption);
    EXPECT_TRUE(tools->PlacePointNumbers(nullptr).Refused);
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(message, std::string("1") + TPointTools::kLockedSuffix);
  }
  ASSERT_EQ(peer.Ask("unlockall"), "ok 1 1");
  ASSERT_EQ(peer.Ask("movepoint 1-9"), "ok 0");
  {
    TScriptedResponder responder(Fail);
    responder.AnswerForm([](TForm& f) { f.SetModalResult(mrOk); }, kUnityWindowCaption);
    EXPECT_TRUE(tools->PlacePointNumbers(nullptr).Refused);
    EXPECT_EQ(responder.Pending(), 0);
  }
  EXPECT_DOUBLE_EQ(scene.Point("1-9")->NumberX, loadedX);
  EXPECT_DOUBLE_EQ(scene.Point("1-1")->NumberX, 0);
  EXPECT_EQ(Stored("1-1").Justification, 0);
  EXPECT_TRUE(scene.View.Redraws.empty());

  // Only this workstation holding a name: the run goes through (1-9, changed
  // by the peer, left out by an area).
  TObjList conflicts;
  ASSERT_TRUE(scene.Group->PointsService().LockPointName("1-1", conflicts, nullptr));
  const TRealRect area{0, 0, 30, 10};
  TScriptedResponder responder(Fail);
  const TPlaceRun run = tools->PlacePointNumbers(&area);
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_FALSE(run.Refused);
  EXPECT_EQ(run.Placed, 8);
  EXPECT_DOUBLE_EQ(Stored("1-1").NumberX, 2.5);
}

// --- The tools on the map view of the example set ------------------------------------------

// The buttons of the point toolbar on the real view: the move tool picks a
// point and holds its name only while the entry of the new place runs; the
// tool replaced by another one (the default tool put back without ending
// it) gives the lock back and raises its button; raising the button ends
// the tool. The information tool stays for the next point.
class PointToolsWindowTest : public editor_fixture::EditorWindowTest {
 protected:
  std::vector<std::string> OwnPoints() const {
    std::vector<std::string> names;
    EXPECT_TRUE(group->Base().LockManager->ReadPointLocks(names));
    return names;
  }
  // A toggle of the point toolbar, pressed; it outlives the view's tool.
  TToolbarButton& Pressed(TToolbarButton& Button) {
    Button.SetAllowAllUp(true);
    Button.SetGroupIndex(1);
    Button.SetDown(true);
    return Button;
  }
  TToolbarButton button;
  TToolbarButton info;
};

TEST_F(PointToolsWindowTest, TheMoveToolHoldsTheNameOnlyBetweenItsClicks) {
  TScriptedResponder responder(Fail);
  ASSERT_NE(OpenEditor(false), nullptr);
  ASSERT_GT(group->LoadedPoints()->Count(), 0);
  const TMPointG& point = *group->LoadedPoints()->ItemAs<TMPointG>(0);
  const std::vector<std::string> before = OwnPoints();

  group->Points().StartEditPointCoords(Pressed(button));
  TKrzyz* pick = view->Krzyz();
  ASSERT_NE(dynamic_cast<TWskKoloKrzyz*>(pick), nullptr);
  pick->HandleClick(TRealPoint{point.X, point.Y});
  ASSERT_NE(pick->Nested, nullptr) << "the entry of the new place runs";
  EXPECT_NE(dynamic_cast<TLWskPunktKrzyz*>(pick->Nested.get()), nullptr);
  EXPECT_EQ(OwnPoints().size(), before.size() + 1);
  view->SetDefaultKrzyz();
  Application().ProcessMessages();
  EXPECT_EQ(OwnPoints(), before);
  EXPECT_FALSE(button.Down());

  button.SetDown(true);
  group->Points().StartEditPointCoords(button);
  pick = view->Krzyz();
  ASSERT_NE(dynamic_cast<TWskKoloKrzyz*>(pick), nullptr);
  pick->HandleClick(TRealPoint{point.X, point.Y});
  ASSERT_NE(pick->Nested, nullptr);
  EXPECT_EQ(OwnPoints().size(), before.size() + 1);
  // The entry cancelled: the pick waits again, the lock is back.
  pick->Nested->Finish();
  pick->EndNested();
  Application().ProcessMessages();
  EXPECT_EQ(OwnPoints(), before);
  EXPECT_EQ(view->Krzyz(), pick);
  button.SetDown(false);
  group->Points().StartEditPointCoords(button);
  EXPECT_NE(view->Krzyz(), pick);
  EXPECT_TRUE(responder.Shown().empty());

  group->Points().StartPointInfo(Pressed(info));
  TKrzyz* infoTool = view->Krzyz();
  ASSERT_NE(dynamic_cast<TWskKoloKrzyz*>(infoTool), nullptr);
  responder.AnswerForm([](TForm& f) { f.SetModalResult(mrCancel); }, "Podstawowe informacje o punkcie");
  infoTool->HandleClick(TRealPoint{point.X, point.Y});
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(view->Krzyz(), infoTool) << "the tool stays for the next point";
  view->SetDefaultKrzyz();
  EXPECT_FALSE(info.Down());
}

// The settings' placement button with "Wybór punktów przez obszar": a
// rectangle drawn inside the tool (its corners in either order) places the
// numbers of the points inside it, kept on the map only, and the settings
// are not offered while the rectangle is drawn; Cancel ends the tool.
TEST_F(PointToolsWindowTest, PlacementInARectangleDrawnOnTheMap) {
  TScriptedResponder responder(Fail);
  ASSERT_NE(OpenEditor(false), nullptr);
  TObjList& points = *group->LoadedPoints();
  ASSERT_GT(points.Count(), 1);
  // The loaded copies as they were, put back at the end (the map only).
  struct TNumber {
    double X, Y;
    std::int8_t Justification;
  };
  std::vector<TNumber> saved;
  for (std::int32_t i = 0; i < points.Count(); ++i) {
    const auto* p = points.ItemAs<TMPointG>(i);
    saved.push_back({p->NumberX, p->NumberY, p->Justification});
  }
  TMPointG& inside = *points.ItemAs<TMPointG>(0);
  TPointTools tools(*group);
  tools.ModAllOption = true;
  tools.MeasureNumber = [](const TMPointG&) { return TRealPoint{2, 6}; };

  group->Points().StartPointInfo(Pressed(info));
  TKrzyz* tool = view->Krzyz();
  ASSERT_NE(tool, nullptr);
  bool hooked = false;
  view->OnToolPopup = [&hooked](int, int, TKrzyz*) { hooked = true; };
  responder.AnswerForm(
      [](TForm& f) {
        auto& w = dynamic_cast<TModWspWnd&>(f);
        w.WriteOnDisk->SetChecked(false);
        w.ModAll->SetChecked(true);
        w.SelectPoints->SetChecked(true);
        w.Auto->Click();
      },
      TModWspWnd::kCaption);
  tools.NumberSettings(tool);
  EXPECT_EQ(responder.Pending(), 0);
  auto* rect = dynamic_cast<TRectKrzyz*>(tool->Nested.get());
  ASSERT_NE(rect, nullptr);
  EXPECT_FALSE(static_cast<bool>(view->OnToolPopup)) << "no settings while the rectangle is drawn";
  const std::uint64_t before = points.Count();
  // The main form is seen by a message handled during the run.
  TForm* main = Application().MainForm();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(main->Enabled());
  int seen = -1;
  QueueCall([&seen, main] { seen = main->Enabled() ? 1 : 0; });
  // Corner to corner from the upper right: the order does not matter.
  const TRealPoint first{inside.X + 0.001, inside.Y + 0.001};
  const TRealPoint second{inside.X - 0.001, inside.Y - 0.001};
  tool->HandleMove(first);
  tool->HandleClick(first);
  tool->HandleMove(second);
  tool->HandleClick(second);
  EXPECT_EQ(seen, 0) << "the main form takes no input during the run";
  EXPECT_TRUE(main->Enabled()) << "and takes it again after";
  Application().ProcessMessages();
  EXPECT_EQ(tool->Nested, nullptr) << "the rectangle ends";
  ASSERT_TRUE(static_cast<bool>(view->OnToolPopup)) << "the settings back";
  view->OnToolPopup(0, 0, tool);
  EXPECT_TRUE(hooked);
  const bool unmoved = inside.NumberX == saved[0].X && inside.NumberY == saved[0].Y;
  EXPECT_FALSE(unmoved && inside.Justification == saved[0].Justification) << "the point inside was placed";
  EXPECT_EQ(inside.Justification, 7);
  for (std::int32_t i = 1; i < points.Count(); ++i) {
    const auto* p = points.ItemAs<TMPointG>(i);
    if (p->X == inside.X && p->Y == inside.Y) continue;
    EXPECT_EQ(p->NumberX, saved[static_cast<std::size_t>(i)].X) << p->Number;
  }
  EXPECT_EQ(static_cast<std::uint64_t>(points.Count()), before);

  responder.AnswerForm([](TForm& f) { dynamic_cast<TModWspWnd&>(f).BitBtn2->Click(); }, TModWspWnd::kCaption);
  tools.NumberSettings(tool);
  EXPECT_NE(view->Krzyz(), tool) << "Cancel ends the tool";
  EXPECT_FALSE(info.Down());
  view->OnToolPopup = nullptr;
  {
    std::unique_lock lock(group->Lock());
    for (std::int32_t i = 0; i < points.Count(); ++i) {
      auto* p = points.ItemAs<TMPointG>(i);
      p->NumberX = saved[static_cast<std::size_t>(i)].X;
      p->NumberY = saved[static_cast<std::size_t>(i)].Y;
      p->Justification = saved[static_cast<std::size_t>(i)].Justification;
    }
  }
}

}  // namespace pointops_test
