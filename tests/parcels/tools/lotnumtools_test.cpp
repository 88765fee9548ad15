// The parcel toolbar's number moving (207) over the editor's small base, no
// parcel edited:
//
//   1-4 --- 1-3 --- 1-6 --- 1-8
//    | 2-1   |  2-2  |  2-3  |        1-9 alone at (50, 50)
//   1-1 --- 1-2 --- 1-5 --- 1-7
//
// Each parcel's number stands centred at (x, 7), its parcel point at (x, 2)
// (x 5, 15, 25), in memory and in the base; the labels are hit-tested on a
// canvas of their own with a square stroke font. The pick (which number,
// the lock and each of its refusals), the place (written with its lock
// given back, refused outside the parcel, a failed write putting
// everything back, the map only without WriteOnDisk) and the write box of
// the leader window. Then the point member (111): the rounded position
// written, a name this workstation held already left held, a failed write
// put back, the map only without WriteOnDisk.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "common/fail.h"
#include "common/file_bytes.h"
#include "common/scratch_folder.h"
#include "common/square_font.h"
#include "drawing/canvascfg.h"
#include "drawing/strokefont.h"
#include "drawing/windowdim.h"
#include "objects/libraries/styledcanvas.h"
#include "parcels/editor/editor_fixture.h"
#include "parcels/editor/label_canvas_fixture.h"
#include "parcels/tools/lotnumtools.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdiimage.h"
#include "view/tools/texttools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lotnumtools_test {

using namespace platform;
namespace fs = std::filesystem;

const TRealPoint kStep{1.5, 1.5};

class LotNumberMoveTest : public editor_fixture::LabelCanvasFixture {
 protected:
  void SetUp() override {
    editor_fixture::LabelCanvasFixture::SetUp();
    if (HasFatalFailure()) return;
    // The same placing in memory and in the base, so that a write shows.
    TLotsService& service = group_->LotsService();
    for (std::int32_t i = 0; i < 3; ++i) {
      TMLot& lot = Lot(i);
      const double x = 5 + 10 * (lot.Number.back() - '1');
      TLotRecord record;
      ASSERT_TRUE(service.ReadLot(lot.RecNo, record));
      TLotRecord placed = record;
      placed.X = x;
      placed.Y = 2;
      placed.NumberX = x;
      placed.NumberY = 7;
      placed.Justification = 5;
      {
        TChangeScope scope(group_->Base(), TChangeScope::TFiles::All);
        ASSERT_EQ(service.WriteLotIfChanged(placed, record, -1), kLotWritten);
      }
      std::unique_lock lock(group_->Lock());
      lot.X = x;
      lot.Y = 2;
      lot.NumberX = x;
      lot.NumberY = 7;
      lot.Justification = 5;
      lot.Modified = placed.Modified;
    }
    auto fake = std::make_unique<editor_fixture::TFakeEditView>();
    drawn_ = fake.get();
    tools_ = std::make_unique<TLotTools>(*group_, std::move(fake));
    tools_->ResetMove();
  }
  void TearDown() override {
    tools_.reset();
    editor_fixture::LabelCanvasFixture::TearDown();
  }

  TLotRecord Stored(const std::string& Number) {
    TLotRecord record;
    EXPECT_TRUE(group_->LotsService().ReadLot(Lot(LotIndex(Number)).RecNo, record));
    return record;
  }
  // The placing of a parcel as "x y / nx ny j".
  static std::string Placing(double X, double Y, double NX, double NY, int J) {
    auto n = [](double v) { return std::to_string(static_cast<int>(v * 10)); };
    return n(X) + " " + n(Y) + " / " + n(NX) + " " + n(NY) + " " + std::to_string(J);
  }
  std::string Loaded(const std::string& Number) {
    const TMLot& l = Lot(LotIndex(Number));
    return Placing(l.X, l.Y, l.NumberX, l.NumberY, l.Justification);
  }
  std::string InBase(const std::string& Number) {
    const TLotRecord r = Stored(Number);
    return Placing(r.X, r.Y, r.NumberX, r.NumberY, r.Justification);
  }
  // The number 2-1 picked by its label.
  std::string Pick(double X, double Y) {
    TGetNapisRes label;
    tools_->PickLotNumber(TRealPoint{X, Y}, kStep, label);
    return label.Text;
  }
  // The move tool dropped at (X, Y), with a leader to (TX, TY) when Leader.
  bool Place(double X, double Y, bool Leader = false, double TX = 0, double TY = 0) {
    TMoveNapisKrzyz tool(0, nullptr, nullptr, 2.5f, 0, TTextStyleParams{});
    tool.X = X;
    tool.Y = Y;
    tool.TargetX = TX;
    tool.TargetY = TY;
    tool.SetJustification(3);
    tool.SetLeader(Leader);
    return tools_->PlaceLotNumber(tool);
  }
  // Names held by another workstation (client 8).
  static void PeerLocks(TLockManager& Peer, std::vector<std::string> Names) {
    ASSERT_TRUE(Peer.LockLotNames(Names));
  }

  editor_fixture::TFakeEditView* drawn_ = nullptr;
  std::unique_ptr<TLotTools> tools_;
};

// The pick takes the nearest number (a leader's parcel point first), only
// among current parcels of state 0; the first in list order on a tie.
TEST_F(LotNumberMoveTest, PickTakesCurrentFreeParcelsNearestFirst) {
  tools_->WriteOnDisk = false;
  {
    std::unique_lock lock(group_->Lock());
    Lot(LotIndex("2-2")).Justification = -5;  // a leader to (15, 2)
    Lot(LotIndex("2-3")).State = 1;           // taken by the editor
  }
  const struct {
    double X, Y;
    const char* Held;
    std::uint8_t Mode;
  } rows[] = {
      {5, 7.5, "2-1", TMoveNapisKrzyz::kMoveText},
      {5, 2, "", 0},                               // no leader: not by the parcel point
      {15, 2.5, "2-2", TMoveNapisKrzyz::kMoveTarget},
      {15, 7.5, "2-2", TMoveNapisKrzyz::kMoveText},
      {25, 7.5, "", 0},                            // state 1
      {40, 40, "", 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.X) + " " + std::to_string(r.Y));
    TGetNapisRes label;
    tools_->PickLotNumber(TRealPoint{r.X, r.Y}, kStep, label);
    EXPECT_EQ(label.Text, r.Held);
    if (*r.Held == 0) {
      EXPECT_EQ(tools_->PickedLot, -1);
      continue;
    }
    EXPECT_EQ(label.Mode, r.Mode);
    EXPECT_EQ(tools_->PickedLot, LotIndex(r.Held));
    EXPECT_EQ(Lot(LotIndex(r.Held)).State, 4) << "held";
    tools_->RestorePickedLot(1);
    EXPECT_EQ(Lot(LotIndex(r.Held)).State, 0);
    EXPECT_EQ(tools_->PickedLot, -1);
  }
  // Two numbers at one place: the first in list order.
  {
    std::unique_lock lock(group_->Lock());
    Lot(LotIndex("2-2")).Justification = 5;
    Lot(LotIndex("2-2")).NumberX = 5;
    Lot(LotIndex("2-3")).State = 0;
  }
  EXPECT_EQ(Pick(5, 7.5), "2-1");
  tools_->RestorePickedLot(1);
  // An archived parcel is never taken.
  {
    std::unique_lock lock(group_->Lock());
    Lot(LotIndex("2-1")).Archive = RecordArchived;
  }
  EXPECT_EQ(Pick(5, 7.5), "2-2");
  tools_->RestorePickedLot(1);
}

// With WriteOnDisk the pick locks the name and the place writes the new
// placing (the loaded parcel taking the record's new time) and gives the
// lock back; a leader takes the parcel point to its end.
TEST_F(LotNumberMoveTest, PlaceWritesTheNewPlacingAndGivesTheLockBack) {
  TScriptedResponder responder(Fail);
  ASSERT_TRUE(tools_->WriteOnDisk);
  EXPECT_EQ(Pick(5, 7.5), "2-1");
  EXPECT_TRUE(tools_->LotLocked);
  EXPECT_EQ(HeldLots({"2-1"}), std::vector<std::string>{"2-1"});

  EXPECT_FALSE(Place(6, 8, true, 4, 3)) << "the tool stays";
  EXPECT_EQ(Loaded("2-1"), Placing(4, 3, 6, 8, -3));
  EXPECT_EQ(InBase("2-1"), Loaded("2-1"));
  EXPECT_EQ(Lot(LotIndex("2-1")).Modified, Stored("2-1").Modified);
  EXPECT_NE(Lot(LotIndex("2-1")).Modified, 0u);
  EXPECT_EQ(Lot(LotIndex("2-1")).State, 0);
  EXPECT_EQ(tools_->PickedLot, -1);
  EXPECT_FALSE(tools_->LotLocked);
  EXPECT_TRUE(HeldLots({"2-1"}).empty());
  EXPECT_TRUE(responder.Shown().empty());
  // The loaded copy is up to date: it can be taken again at once.
  EXPECT_EQ(Pick(6, 8.5), "2-1");
  tools_->RestorePickedLot(1);
  EXPECT_TRUE(HeldLots({"2-1"}).empty());
}

// A parcel point placed outside its parcel is refused: the number stays
// where it was, in memory and in the base, and the lock is given back.
TEST_F(LotNumberMoveTest, ParcelPointOutsideTheParcelIsRefused) {
  const auto files = FolderBytes(dir_.Path(), kLockFileName);
  EXPECT_EQ(Pick(5, 7.5), "2-1");
  ASSERT_EQ(HeldLots({"2-1"}), std::vector<std::string>{"2-1"});
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  // The number inside, its parcel point by the leader outside (in 2-2).
  EXPECT_FALSE(Place(6, 8, true, 15, 5));
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Punktu wewnętrznego działki nie można przesunąć poza jej granice");
  EXPECT_EQ(responder.Shown()[0].caption, "");
  EXPECT_EQ(Loaded("2-1"), Placing(5, 2, 5, 7, 5));
  EXPECT_EQ(Lot(LotIndex("2-1")).State, 0);
  EXPECT_EQ(tools_->PickedLot, -1);
  EXPECT_TRUE(HeldLots({"2-1"}).empty());
  EXPECT_EQ(FolderBytes(dir_.Path(), kLockFileName), files);
}

// Without WriteOnDisk nothing is locked and nothing written; the map (the
// loaded parcel) takes the move.
TEST_F(LotNumberMoveTest, WithoutWriteOnDiskOnlyTheMapChanges) {
  tools_->WriteOnDisk = false;
  const auto files = FolderBytes(dir_.Path(), kLockFileName);
  TScriptedResponder responder(Fail);
  EXPECT_EQ(Pick(15, 7.5), "2-2");
  EXPECT_FALSE(tools_->LotLocked);
  EXPECT_TRUE(HeldLots({"2-2"}).empty());
  EXPECT_FALSE(Place(16, 6));
  EXPECT_EQ(Loaded("2-2"), Placing(16, 6, 16, 6, 3));
  EXPECT_EQ(InBase("2-2"), Placing(15, 2, 15, 7, 5));
  EXPECT_EQ(FolderBytes(dir_.Path(), kLockFileName), files);
  EXPECT_TRUE(responder.Shown().empty());
}

// A write that fails is put back by the service: the number goes back to
// its place, the loaded parcel keeps its placing and time, the lock is
// given back and the service's message is said.
TEST_F(LotNumberMoveTest, FailedWritePutsEverythingBack) {
  EXPECT_EQ(Pick(5, 7.5), "2-1");
  const TPackedDateTime loaded = Lot(LotIndex("2-1")).Modified;
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  {
    FaultScope fault(FaultPlan{FaultOp::Write, 1, true, "Dzialki.dat"});
    EXPECT_FALSE(Place(6, 8));
    EXPECT_TRUE(FaultStruck());
  }
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, kChangeWriteFailedText);
  EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
  EXPECT_EQ(responder.Shown()[0].flags & MB_ICONERROR, MB_ICONERROR);
  EXPECT_EQ(Loaded("2-1"), Placing(5, 2, 5, 7, 5));
  EXPECT_EQ(Lot(LotIndex("2-1")).Modified, loaded);
  EXPECT_EQ(Lot(LotIndex("2-1")).State, 0);
  EXPECT_EQ(tools_->PickedLot, -1);
  EXPECT_FALSE(tools_->LotLocked);
  EXPECT_TRUE(HeldLots({"2-1"}).empty());
  EXPECT_EQ(InBase("2-1"), Placing(5, 2, 5, 7, 5));
}

// Each refusal of the lock leaves nothing held and nothing locked: the
// name held by another workstation (the lock window), the parcel changed
// since loading.
TEST_F(LotNumberMoveTest, RefusedLockLeavesNothingHeld) {
  {
    // Another workstation holds 2-1.
    TLockManager peer(dir_.Path(), 8);
    PeerLocks(peer, {"2-1"});
    TScriptedResponder responder(Fail);
    responder.AnswerForm(mrOk);
    EXPECT_EQ(Pick(5, 7.5), "");
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(tools_->PickedLot, -1);
    EXPECT_FALSE(tools_->LotLocked);
    EXPECT_EQ(Lot(LotIndex("2-1")).State, 0);
    peer.UnlockAllLots();
  }
  {
    // 2-2 changed in the base since it was loaded.
    std::unique_lock lock(group_->Lock());
    Lot(LotIndex("2-2")).Modified -= 1;
  }
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  EXPECT_EQ(Pick(15, 7.5), "");
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Nie można modyfikować tej działki z powodu jej nieaktualności");
  EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
  EXPECT_EQ(tools_->PickedLot, -1);
  EXPECT_EQ(Lot(LotIndex("2-2")).State, 0);
  EXPECT_TRUE(HeldLots({"2-1", "2-2"}).empty());
}

// A lock the lock service cannot take (here: the base has no lock manager,
// the service's file error) is said in words, not in an empty box, and
// leaves nothing held.
TEST_F(LotNumberMoveTest, ALockServiceFailureIsSaidInWords) {
  ASSERT_TRUE(tools_->WriteOnDisk);
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  std::unique_ptr<TLockManager> manager = std::move(group_->Base().LockManager);
  EXPECT_EQ(Pick(5, 7.5), "");
  group_->Base().LockManager = std::move(manager);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Nie udało się założyć blokady w bazie (błąd usługi blokad nr " +
                                           std::to_string(kLockErrFile) + ")");
  EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
  EXPECT_EQ(responder.Shown()[0].flags & MB_ICONERROR, MB_ICONERROR);
  EXPECT_EQ(tools_->PickedLot, -1);
  EXPECT_FALSE(tools_->LotLocked);
  EXPECT_EQ(Lot(LotIndex("2-1")).State, 0);
}

// The leader window's write box: ticked on a held number locks it (refused
// by another holder: the box clears again), cleared gives the tool's lock
// back; the place then follows the box.
TEST_F(LotNumberMoveTest, WriteBoxLocksAndGivesBack) {
  tools_->WriteOnDisk = false;
  EXPECT_EQ(Pick(5, 7.5), "2-1");
  bool wanted = true;
  tools_->WriteOnDiskWanted(wanted);
  EXPECT_TRUE(wanted);
  EXPECT_TRUE(tools_->WriteOnDisk);
  EXPECT_TRUE(tools_->LotLocked);
  EXPECT_EQ(HeldLots({"2-1"}), std::vector<std::string>{"2-1"});
  wanted = false;
  tools_->WriteOnDiskWanted(wanted);
  EXPECT_FALSE(tools_->WriteOnDisk);
  EXPECT_FALSE(tools_->LotLocked);
  EXPECT_TRUE(HeldLots({"2-1"}).empty());
  tools_->RestorePickedLot(1);

  TLockManager peer(dir_.Path(), 8);
  PeerLocks(peer, {"2-2"});
  EXPECT_EQ(Pick(15, 7.5), "2-2");
  TScriptedResponder responder(Fail);
  responder.AnswerForm(mrOk);
  wanted = true;
  tools_->WriteOnDiskWanted(wanted);
  EXPECT_FALSE(wanted) << "the box clears again";
  EXPECT_FALSE(tools_->WriteOnDisk);
  EXPECT_FALSE(tools_->LotLocked);
  EXPECT_EQ(responder.Shown().size(), 1u) << "the lock window";
  const auto files = FolderBytes(dir_.Path(), kLockFileName);
  EXPECT_FALSE(Place(16, 6));
  EXPECT_EQ(FolderBytes(dir_.Path(), kLockFileName), files);
  peer.UnlockAllLots();
}

}  // namespace lotnumtools_test

namespace lotnumtools_test {

// The point member over the same base: every point's number at two units
// above and right of it, centred (in memory; the base keeps its own).
class PointNumberMoveTest : public editor_fixture::LabelCanvasFixture {
 protected:
  void SetUp() override {
    editor_fixture::LabelCanvasFixture::SetUp();
    if (HasFatalFailure()) return;
    {
      std::unique_lock lock(group_->Lock());
      for (std::int32_t i = 0; i < Points().Count(); ++i) {
        TMPointG& p = Point(i);
        p.NumberX = p.X + 2;
        p.NumberY = p.Y + 2;
        p.Justification = 5;
      }
    }
    auto fake = std::make_unique<editor_fixture::TFakeEditView>();
    tools_ = std::make_unique<TPointNumberTools>(*group_, writeOnDisk_, [this](TKrzyz*) { ++settings_; },
                                                 std::move(fake));
    tools_->ResetMove();
  }
  void TearDown() override {
    tools_.reset();
    editor_fixture::LabelCanvasFixture::TearDown();
  }
  std::string Pick(double X, double Y) {
    TGetNapisRes label;
    tools_->PickPointNumber(TRealPoint{X, Y}, kStep, label);
    return label.Text;
  }
  bool Place(double X, double Y) {
    TMoveNapisKrzyz tool(0, nullptr, nullptr, 2.0f, 0, TTextStyleParams{});
    tool.X = X;
    tool.Y = Y;
    tool.SetJustification(1);
    tool.SetLeader(true);
    return tools_->PlacePointNumber(tool);
  }
  TPointRecord Stored(const std::string& Number) {
    TPointRecord record;
    EXPECT_TRUE(group_->PointsService().ReadPoint(Point(PointIndex(Number)).RecNo, record));
    return record;
  }

  bool writeOnDisk_ = false;
  int settings_ = 0;
  std::unique_ptr<TPointNumberTools> tools_;
};

// The pick locks the point's name (state 3 while held); the place writes
// the number's position rounded half away from zero to the document's
// resolution, with its leader, the loaded point taking the record's new
// time, and gives the lock back.
TEST_F(PointNumberMoveTest, PlaceWritesTheRoundedPositionAndGivesTheLockBack) {
  TScriptedResponder responder(Fail);
  ASSERT_TRUE(writeOnDisk_) << "a writable base, a user with the right";
  const struct {
    double X, Y, RoundedX, RoundedY;
  } rows[] = {
      {55.125, 56.001, 55.13, 56.0},
      {54.875, 55.5, 54.88, 55.5},
  };
  double x = 52, y = 52;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.X);
    EXPECT_EQ(Pick(x, y + 0.3), "1-9");
    EXPECT_TRUE(tools_->PointLocked);
    EXPECT_EQ(Point(PointIndex("1-9")).State, 3);
    EXPECT_EQ(HeldPoints({"1-9"}), std::vector<std::string>{"1-9"});
    EXPECT_FALSE(Place(r.X, r.Y));
    const TMPointG& p = Point(PointIndex("1-9"));
    EXPECT_DOUBLE_EQ(p.NumberX, r.RoundedX);
    EXPECT_DOUBLE_EQ(p.NumberY, r.RoundedY);
    EXPECT_EQ(p.Justification, -1);
    EXPECT_EQ(p.State, 0);
    EXPECT_EQ(p.X, 50) << "the point stays";
    const TPointRecord stored = Stored("1-9");
    EXPECT_DOUBLE_EQ(stored.NumberX, r.RoundedX);
    EXPECT_DOUBLE_EQ(stored.NumberY, r.RoundedY);
    EXPECT_EQ(stored.Justification, -1);
    EXPECT_EQ(p.Modified, stored.Modified);
    EXPECT_FALSE(tools_->PointLocked);
    EXPECT_TRUE(HeldPoints({"1-9"}).empty());
    x = r.RoundedX;
    y = r.RoundedY;
  }
  EXPECT_TRUE(responder.Shown().empty());
}

// A point whose name this workstation holds already (the parcel editor's)
// is taken without a lock of the tool's own, and the name stays held.
TEST_F(PointNumberMoveTest, ANameHeldAlreadyStaysHeld) {
  TObjList conflicts;
  ASSERT_TRUE(group_->PointsService().LockPointName("1-9", conflicts, nullptr));
  TScriptedResponder responder(Fail);
  EXPECT_EQ(Pick(52, 52.3), "1-9");
  EXPECT_FALSE(tools_->PointLocked);
  EXPECT_FALSE(Place(60, 60));
  EXPECT_EQ(HeldPoints({"1-9"}), std::vector<std::string>{"1-9"});
  EXPECT_EQ(Pick(60, 60.3), "1-9");
  tools_->RestorePickedPoint(1);
  EXPECT_EQ(HeldPoints({"1-9"}), std::vector<std::string>{"1-9"});
  EXPECT_EQ(Point(PointIndex("1-9")).State, 0);
}

// The point member's lock the lock service cannot take: said in words,
// nothing held.
TEST_F(PointNumberMoveTest, ALockServiceFailureIsSaidInWords) {
  ASSERT_TRUE(writeOnDisk_);
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  std::unique_ptr<TLockManager> manager = std::move(group_->Base().LockManager);
  EXPECT_EQ(Pick(52, 52.3), "");
  group_->Base().LockManager = std::move(manager);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Nie udało się założyć blokady w bazie (błąd usługi blokad nr " +
                                           std::to_string(kLockErrFile) + ")");
  EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
  EXPECT_EQ(tools_->PickedPoint, -1);
  EXPECT_FALSE(tools_->PointLocked);
  EXPECT_EQ(Point(PointIndex("1-9")).State, 0);
}

// A failed write: the number back, the loaded point as it was, the lock
// given back, the service's message said.
TEST_F(PointNumberMoveTest, FailedWritePutsEverythingBack) {
  EXPECT_EQ(Pick(52, 52.3), "1-9");
  const TMPointG before = Point(PointIndex("1-9"));
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  {
    FaultScope fault(FaultPlan{FaultOp::Write, 1, true, "Punkty.dat"});
    EXPECT_FALSE(Place(60, 60));
    EXPECT_TRUE(FaultStruck());
  }
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, kChangeWriteFailedText);
  EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
  const TMPointG& after = Point(PointIndex("1-9"));
  EXPECT_EQ(after.NumberX, before.NumberX);
  EXPECT_EQ(after.NumberY, before.NumberY);
  EXPECT_EQ(after.Justification, before.Justification);
  EXPECT_EQ(after.Modified, before.Modified);
  EXPECT_EQ(after.State, 0);
  EXPECT_TRUE(HeldPoints({"1-9"}).empty());
  EXPECT_EQ(Stored("1-9").NumberX, 0);
}

// Without WriteOnDisk only the map changes: nothing locked, nothing written.
TEST_F(PointNumberMoveTest, WithoutWriteOnDiskOnlyTheMapChanges) {
  writeOnDisk_ = false;
  const auto files = FolderBytes(dir_.Path(), kLockFileName);
  EXPECT_EQ(Pick(52, 52.3), "1-9");
  EXPECT_TRUE(HeldPoints({"1-9"}).empty());
  EXPECT_FALSE(Place(60, 60));
  EXPECT_EQ(Point(PointIndex("1-9")).NumberX, 60);
  EXPECT_EQ(FolderBytes(dir_.Path(), kLockFileName), files);
}

}  // namespace lotnumtools_test
