/*
 * Checks how point and parcel names are locked when two clients share one base folder. A typical
 * test lets client 8 take a name or rewrite a record, calls a locking method of client 7, then
 * compares the conflicts, the service's Error and the names read back from the lock manager. A
 * false result has three readings that the tests keep apart: a name already held and a record
 * changed since it was loaded, both with Error 0, and a failure with Error set. Failures come from
 * a full slot or from injected file faults. The last test uses a second process, because there one
 * side must block while the other keeps running.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cadbase/services/lotsservice.h"
#include "cadbase/base_peer.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/small_base.h"
#include "common/peer_process.h"
#include "common/scratch_folder.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/application.h"

namespace {

using Names = std::vector<std::string>;

// (index in the names of the call, holder's client id) of each conflict.
std::vector<std::pair<std::int32_t, std::uint16_t>> ConflictsOf(const TObjList& conflicts) {
  std::vector<std::pair<std::int32_t, std::uint16_t>> out;
  for (std::int32_t i = 0; i < conflicts.Count(); ++i) {
    // Index counts from 0 in whatever the caller passed (names, record numbers or objects), so the
    // pair {1, 8} says that client 8 holds the second of them.
    const auto* e = conflicts.ItemAs<TErrorElem>(i);
    out.emplace_back(e->Index, e->ClientId);
  }
  return out;
}

// Two workstations on one base in one process: "this" one, client 7, and
// another, client 8, each with its own lock manager and slot. A small base
// of a square parcel 1-5 on the points 1-1 .. 1-4.
class NameLocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureApplication();
    base_ = MakeSmallBase(dir_.Path(), 7);
    ASSERT_EQ(base_->Error, 0);
    for (int i = 1; i <= 4; ++i) {
      // By i the corners are 1 at (0,0), 2 at (10,0), 3 at (10,10) and 4 at (0,10), so the points
      // run round the square in the order they are added.
      const double x = (i == 2 || i == 3) ? 10 : 0;
      const double y = i >= 3 ? 10 : 0;
      points_.push_back(PutSmallPoint(*base_, "1-" + std::to_string(i), x, y));
    }
    // The ring is closed by repeating its first point: five entries for four corners.
    lot_ = PutSmallLot(*base_, "1-5",
                       {std::uint32_t(points_[0]), std::uint32_t(points_[1]), std::uint32_t(points_[2]),
                        std::uint32_t(points_[3]), std::uint32_t(points_[0])});
    // Opened last, on the folder that already holds the finished base, so both clients start from
    // the same records.
    other_ = std::make_unique<TDataBase>(dir_.Path(), 8, true, true, true, kDefaultLotNumberFormat,
                                         kDefaultPointNumberFormat);
    ASSERT_EQ(other_->Error, 0);
    pointsHere_ = std::make_unique<TPointsService>(*base_);
    lotsHere_ = std::make_unique<TLotsService>(*base_);
    pointsThere_ = std::make_unique<TPointsService>(*other_);
    lotsThere_ = std::make_unique<TLotsService>(*other_);
  }
  // A test that ends early on a failed ASSERT must not leave its fault armed for the next one.
  void TearDown() override { platform::DisarmFault(); }

  // Reads back what the given client itself has published. A test compares this with the exact
  // list, so a leftover or missing name shows up even when the call's result looked right.
  Names OwnPointLocks(TDataBase& base) {
    Names names;
    EXPECT_TRUE(base.LockManager->ReadPointLocks(names));
    return names;
  }
  Names OwnLotLocks(TDataBase& base) {
    Names names;
    EXPECT_TRUE(base.LockManager->ReadLotLocks(names));
    return names;
  }
  // Takes a 0-based index into points_, so LoadedPoint(1) is point "1-2". The object keeps the
  // record as it was at this moment, which is what the IfUnchanged calls later compare with the
  // file.
  std::unique_ptr<TMPointG> LoadedPoint(int i) {
    TPointRecord record;
    EXPECT_TRUE(ReadPointRecord(base_->Points, points_[static_cast<std::size_t>(i)], record));
    return std::make_unique<TMPointG>(record, points_[static_cast<std::size_t>(i)], 0, 0);
  }
  std::unique_ptr<TMLot> LoadedLot() {
    TLotRecord record;
    EXPECT_TRUE(ReadLotRecord(base_->Lots, lot_, record));
    return std::make_unique<TMLot>(record, lot_, 0);
  }

  // Members are destroyed in reverse order: the services go before the databases they were built
  // on, and the databases before the folder with their files. Keep that order when adding members.
  ScratchFolder dir_;
  std::unique_ptr<TDataBase> base_;
  std::unique_ptr<TDataBase> other_;
  std::vector<std::int32_t> points_;
  std::int32_t lot_ = 0;
  std::unique_ptr<TPointsService> pointsHere_;
  std::unique_ptr<TLotsService> lotsHere_;
  std::unique_ptr<TPointsService> pointsThere_;
  std::unique_ptr<TLotsService> lotsThere_;
};

TEST_F(NameLocksTest, NamesHeldAnywhereAreConflictsAtTheirIndexAndNothingIsPublished) {
  TObjList conflicts;
  ASSERT_TRUE(pointsThere_->LockPointName("1-2", conflicts, nullptr));
  TIntList recNos;
  for (std::int32_t p : points_) recNos.Add(p);
  // Client 8 holds "1-2", the second of the four records passed, hence the pair {1, 8} below. The
  // other three names are free, yet none of them may be locked either.
  EXPECT_FALSE(pointsHere_->LockPointsByRecNo(recNos, conflicts));
  EXPECT_EQ(pointsHere_->Error, 0);
  EXPECT_EQ(ConflictsOf(conflicts), (std::vector<std::pair<std::int32_t, std::uint16_t>>{{1, 8}}));
  EXPECT_TRUE(OwnPointLocks(*base_).empty());

  // The own number: a conflict with the own id, and the own hit.
  ASSERT_TRUE(pointsHere_->LockPointName("1-1", conflicts, nullptr));
  std::vector<std::int32_t> own;
  EXPECT_FALSE(pointsHere_->LockPointName("1-1", conflicts, &own));
  EXPECT_EQ(ConflictsOf(conflicts), (std::vector<std::pair<std::int32_t, std::uint16_t>>{{0, 7}}));
  EXPECT_EQ(own, (std::vector<std::int32_t>{0}));
  // The refused second request neither doubles the lock nor drops it.
  EXPECT_EQ(OwnPointLocks(*base_), (Names{"1-1"}));

  // Parcels alike, by record number and by list.
  ASSERT_TRUE(lotsThere_->LockLotName("1-5", conflicts));
  TIntList lots;
  lots.Add(lot_);
  EXPECT_FALSE(lotsHere_->LockLotsByRecNo(lots, conflicts));
  EXPECT_EQ(ConflictsOf(conflicts), (std::vector<std::pair<std::int32_t, std::uint16_t>>{{0, 8}}));
  TStrList list;
  // The held name is put second on purpose: the conflict must carry its place in this list, 1, and
  // not its place in a sorted one, which would be 0.
  list.Add("1-6");
  list.Add("1-5");
  EXPECT_FALSE(lotsHere_->LockLotNamesList(list, conflicts));
  EXPECT_EQ(ConflictsOf(conflicts), (std::vector<std::pair<std::int32_t, std::uint16_t>>{{1, 8}}));
  EXPECT_TRUE(OwnLotLocks(*base_).empty());

  // Given up, the numbers are free for the other.
  ASSERT_TRUE(pointsHere_->UnlockPointName("1-1"));
  // Client 8 holds "1-5" but not "1-6"; naming a parcel it does not hold does not make the release
  // fail.
  ASSERT_TRUE(lotsThere_->UnlockLotNamesList(list));
  EXPECT_TRUE(lotsHere_->LockLotNamesList(list, conflicts));
  // The names were asked for as "1-6", "1-5" but are read back with "1-5" first, so the expected
  // list must not follow the order of the request.
  EXPECT_EQ(OwnLotLocks(*base_), (Names{"1-5", "1-6"}));
  EXPECT_TRUE(pointsThere_->LockPointName("1-1", conflicts, nullptr));
}

TEST_F(NameLocksTest, OneNameIntoAFullSlotIsRefusedWithNoRoom) {
  // A slot of 1 MiB holds 52,428 point names.
  Names full;
  for (int i = 0; i < 52428; ++i) full.push_back("9-" + std::to_string(i));
  // Written straight through the lock manager, which fills the slot in one call instead of 52,428
  // calls of the service.
  ASSERT_TRUE(base_->LockManager->WritePointLocks(full));
  TObjList conflicts;
  // A marker that a request for one name could not produce, since its index could only be 0.
  // Finding it unchanged afterwards shows that the call neither cleared the list nor added to it.
  conflicts.Add(std::make_unique<TErrorElem>(5, 5));
  EXPECT_FALSE(pointsHere_->LockPointName("1-1", conflicts, nullptr));
  EXPECT_EQ(pointsHere_->Error, 10006);
  EXPECT_EQ(ConflictsOf(conflicts), (std::vector<std::pair<std::int32_t, std::uint16_t>>{{5, 5}}))
      << "the conflicts are left alone";
  // Emptying the slot is enough to recover; the next successful lock also sets Error back to 0.
  ASSERT_TRUE(pointsHere_->UnlockAllPoints());
  EXPECT_TRUE(pointsHere_->LockPointName("1-1", conflicts, nullptr));
  EXPECT_EQ(pointsHere_->Error, 0);
}

TEST_F(NameLocksTest, ParcelsWithTheirPointsAreLockedAllOrNothing) {
  auto lot = LoadedLot();
  std::vector<std::unique_ptr<TMPointG>> loaded;
  for (int i = 0; i < 4; ++i) loaded.push_back(LoadedPoint(i));
  std::vector<TMPointG*> points;
  // The call takes plain pointers, so the vector of unique_ptr has to outlive them.
  for (auto& p : loaded) points.push_back(p.get());
  std::vector<TMLot*> lots{lot.get()};
  TObjList lotConflicts, pointConflicts, any;
  std::vector<TMLot*> changedLots;
  std::vector<TMPointG*> changedPoints;

  // "1-3" is the third point passed, hence the pair {2, 8}. The parcel itself is free, so its own
  // conflict list stays empty while the point alone stops the whole call.
  ASSERT_TRUE(pointsThere_->LockPointName("1-3", any, nullptr));
  EXPECT_FALSE(lotsHere_->LockLotsWithPoints(lots, points, lotConflicts, pointConflicts, changedLots, changedPoints));
  EXPECT_EQ(lotConflicts.Count(), 0);
  EXPECT_EQ(ConflictsOf(pointConflicts), (std::vector<std::pair<std::int32_t, std::uint16_t>>{{2, 8}}));
  EXPECT_TRUE(OwnLotLocks(*base_).empty()) << "no parcel locked beside a conflicting point";
  EXPECT_TRUE(OwnPointLocks(*base_).empty());

  ASSERT_TRUE(pointsThere_->UnlockAllPoints());
  EXPECT_TRUE(lotsHere_->LockLotsWithPoints(lots, points, lotConflicts, pointConflicts, changedLots, changedPoints));
  EXPECT_EQ(OwnLotLocks(*base_), (Names{"1-5"}));
  EXPECT_EQ(OwnPointLocks(*base_), (Names{"1-1", "1-2", "1-3", "1-4"}));
  // Seen from the other side: the parcel is now held by client 7, and the list reports that id.
  EXPECT_FALSE(lotsThere_->LockLotName("1-5", any));
  EXPECT_EQ(ConflictsOf(any), (std::vector<std::pair<std::int32_t, std::uint16_t>>{{0, 7}}));
}

// The read transaction that gave the names one state cannot be ended: the
// call fails and takes back what it published.
TEST_F(NameLocksTest, ParcelsWithPointsWhoseReadTransactionCannotEndHoldNothing) {
  auto lot = LoadedLot();
  std::vector<std::unique_ptr<TMPointG>> loaded;
  for (int i = 0; i < 4; ++i) loaded.push_back(LoadedPoint(i));
  std::vector<TMPointG*> points;
  for (auto& p : loaded) points.push_back(p.get());
  std::vector<TMLot*> lots{lot.get()};
  TObjList lotConflicts, pointConflicts, any;
  std::vector<TMLot*> changedLots;
  std::vector<TMPointG*> changedPoints;
  {
    // The first unlock of Dzialki.dat fails, which is the step that ends the read transaction,
    // when the names are already published.
    platform::FaultScope fault({platform::FaultOp::Unlock, 1, false, "Dzialki.dat"});
    EXPECT_FALSE(lotsHere_->LockLotsWithPoints(lots, points, lotConflicts, pointConflicts, changedLots, changedPoints));
    // Asked while the fault is still in scope; it proves that the refusal came from the injected
    // failure and not from something else.
    EXPECT_TRUE(platform::FaultStruck());
  }
  EXPECT_NE(lotsHere_->Error, 0);
  EXPECT_TRUE(OwnLotLocks(*base_).empty());
  EXPECT_TRUE(OwnPointLocks(*base_).empty());
  // The other client gets the names at once, so nothing was left behind in the lock file either.
  EXPECT_TRUE(lotsThere_->LockLotName("1-5", any));
  EXPECT_TRUE(pointsThere_->LockPointName("1-2", any, nullptr));
}

TEST_F(NameLocksTest, RecordsChangedSinceTheyWereLoadedAreReportedAndNothingIsLocked) {
  // These must be loaded before the other client writes, so that they hold the old state of "1-2",
  // "1-3" and the parcel.
  auto moved = LoadedPoint(1);
  auto archived = LoadedPoint(2);
  auto lot = LoadedLot();
  // The other workstation rewrites 1-2 with nothing but a new stamp, and
  // archives 1-3; and rewrites the parcel alike.
  {
    other_->LockFiles(true);
    TPointRecord record;
    ASSERT_TRUE(ReadPointRecord(other_->Points, points_[1], record));
    // The stamp alone makes a record count as changed, even if every other field is equal.
    record.Modified += 1;
    ASSERT_TRUE(WritePointRecord(other_->Points, points_[1], record));
    ASSERT_TRUE(ReadPointRecord(other_->Points, points_[2], record));
    record.Archive = RecordArchived;
    record.Archived = record.Modified + 1;
    ASSERT_TRUE(WritePointRecord(other_->Points, points_[2], record));
    TLotRecord lotRecord;
    ASSERT_TRUE(ReadLotRecord(other_->Lots, lot_, lotRecord));
    lotRecord.Modified += 1;
    ASSERT_TRUE(WriteLotRecord(other_->Lots, lot_, lotRecord));
    ASSERT_TRUE(other_->UnlockFiles(true));
  }
  TObjList conflicts;
  bool unchanged = true;
  EXPECT_FALSE(pointsHere_->LockPointIfUnchanged(*moved, conflicts, nullptr, unchanged));
  EXPECT_FALSE(unchanged);
  EXPECT_EQ(pointsHere_->Error, 0);
  EXPECT_FALSE(lotsHere_->LockLotIfUnchanged(*lot, conflicts, unchanged));
  EXPECT_FALSE(unchanged);
  // Loaded after the rewriting, but "1-1" was not touched, so it serves as the unchanged case.
  auto same = LoadedPoint(0);
  EXPECT_TRUE(pointsHere_->LockPointIfUnchanged(*same, conflicts, nullptr, unchanged));
  EXPECT_TRUE(unchanged);
  EXPECT_EQ(OwnPointLocks(*base_), (Names{"1-1"}));
  EXPECT_TRUE(OwnLotLocks(*base_).empty());

  std::vector<TMPointG*> points{same.get(), moved.get(), archived.get()};
  std::vector<TMPointG*> changed;
  // The lock on "1-1" must go first: a name held by the client itself counts as a conflict, and
  // the check for empty locks below would fail too.
  ASSERT_TRUE(pointsHere_->UnlockAllPoints());
  EXPECT_FALSE(pointsHere_->CheckPointsUnchanged(points, conflicts, changed));
  // The pointers themselves are compared: the list returns the caller's own objects, in the order
  // in which they were passed.
  EXPECT_EQ(changed, (std::vector<TMPointG*>{moved.get(), archived.get()}));
  EXPECT_TRUE(OwnPointLocks(*base_).empty()) << "a check never locks";

  std::vector<TMLot*> lots{lot.get()};
  TObjList lotConflicts, pointConflicts;
  std::vector<TMLot*> changedLots;
  std::vector<TMPointG*> changedPoints;
  // Point "1-1" is unchanged and free, yet it is not locked, because the parcel and the two other
  // points have changed.
  EXPECT_FALSE(lotsHere_->LockLotsWithPoints(lots, points, lotConflicts, pointConflicts, changedLots, changedPoints));
  EXPECT_EQ(changedLots, (std::vector<TMLot*>{lot.get()}));
  EXPECT_EQ(changedPoints, (std::vector<TMPointG*>{moved.get(), archived.get()}));
  EXPECT_TRUE(OwnLotLocks(*base_).empty());
  EXPECT_TRUE(OwnPointLocks(*base_).empty());
}

// A search of the lock file cut short by a failed read may have missed a
// holder: nothing is published, and the lock manager's error is the
// service's.
TEST_F(NameLocksTest, SearchFailingHalfWayPublishesNothing) {
  TObjList conflicts;
  ASSERT_TRUE(pointsThere_->LockPointName("1-9", conflicts, nullptr));
  bool struck = true;
  // Fails the first read of the lock file, then the second, and so on, until a call finishes
  // without reaching the failing read. If locking takes three reads, rounds 1 to 3 must fail
  // cleanly and round 4 succeeds and ends the loop. The bound of 40 stops a call that would go on
  // failing.
  for (std::uint32_t nth = 1; struck && nth < 40; ++nth) {
    SCOPED_TRACE(nth);
    bool locked = false;
    {
      platform::FaultScope fault({platform::FaultOp::Read, nth, false, "tolvika.loc"});
      locked = pointsHere_->LockPointName("1-1", conflicts, nullptr);
      struck = platform::FaultStruck();
    }
    if (!struck) {
      EXPECT_TRUE(locked);
      break;
    }
    EXPECT_FALSE(locked);
    EXPECT_EQ(pointsHere_->Error, kLockErrFile);
    // Read after the fault scope has closed, so this look at the lock file is not disturbed by the
    // fault.
    EXPECT_TRUE(OwnPointLocks(*base_).empty());
  }
  EXPECT_FALSE(struck) << "the lock kept failing";
  EXPECT_EQ(OwnPointLocks(*base_), (Names{"1-1"}));
}

// --- Two workstations in two processes -------------------------------------------

// A workstation holding the guard holds every other's change until it lets
// go; one holding a read transaction holds a writer that took the guard,
// and neither waits for the other for ever.
TEST_F(NameLocksTest, GuardAndReadTransactionOfAnotherProcessHoldAChangeUntilReleased) {
  BasePeer peer;
  ASSERT_EQ(peer.Ask("openws " + dir_.Path()), "ok 0");
  TObjList conflicts;
  for (const char* hold : {"guard 600", "hold 0 600"}) {
    SCOPED_TRACE(hold);
    ASSERT_EQ(peer.Ask(hold), "ok");
    const auto start = std::chrono::steady_clock::now();
    TPointRecord point;
    // The first letter of the command picks the number, "2-1" for guard and "2-2" for hold, so the
    // second round does not add the same point again.
    point.Number = std::string("2-") + (hold[0] == 'g' ? "1" : "2");
    EXPECT_EQ(pointsHere_->AddPoint(point, 0, true, &conflicts, 1000), 0);
    // The peer holds on for 600 ms, but its clock starts before this one does; 400 leaves room for
    // that.
    EXPECT_GE(MsSince(start), 400);
    // The peer sends this second line by itself when it lets go. Left unread, it would be taken
    // for the answer to the next Ask.
    EXPECT_EQ(peer.Read(), "released");
  }
  // The other workstation's name blocks this one's change of it.
  ASSERT_EQ(peer.Ask("lockpt 2-1"), "ok 1 0");
  TPointRecord point;
  point.Number = "2-1";
  EXPECT_EQ(pointsHere_->FindPoint("2-1"), -1) << "an unformatted text is no key";
  TPointGClass stored;
  ASSERT_TRUE(pointsHere_->FindPointEx("2-1", stored, true));
  // The list is reused from the calls above, so it is emptied before its size is checked.
  conflicts.Clear();
  pointsHere_->DeletePoint("2-1", 0, true, &conflicts);
  EXPECT_EQ(ConflictsOf(conflicts).size(), 1u);
  EXPECT_TRUE(pointsHere_->FindPointEx("2-1", stored, true)) << "a held number is not archived";
}

}  // namespace
