// The renumbering of a precinct: the tests of a precinct, the runs that
// refuse and write nothing (no source, the source as target, a taken or
// reserved number, numbers held in the lock file), the runs that move points,
// parcels or both, and a failed write that stops the pass, each base read
// back through its keys and checked by the base check afterwards.
#include "cadbase/services/renumber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/files/links.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/services/reservation.h"
#include "cadbase/small_base.h"
#include "common/file_bytes.h"
#include "common/scratch_folder.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/application.h"

namespace renumber_test {

constexpr std::uint16_t kClient = 7;
constexpr std::uint16_t kOtherClient = 9;

// A reservation service that reserves the keys it is given and remembers
// every question.
class TFakeReservations : public TReservationService {
public:
  void OpenFiles(bool) override {}
  bool IsOpen() const override { return true; }
  bool IsReservedForOther(const std::string& Key, bool AnyJob) override {
    Asked.push_back(NormalizeNumberText(Key) + (AnyJob ? " (any job)" : ""));
    return Reserved.count(Key) > 0;
  }
  bool IsNumberAvailable(const std::string&) override { return true; }
  // A service whose files cannot be opened: every number is "reserved" and
  // unchecked.
  bool CannotCheck() const override { return Unchecked; }
  std::int32_t KeptError() const override { return Unchecked ? 100 : 0; }

  std::set<std::string> Reserved;
  std::vector<std::string> Asked;
  bool Unchecked = false;
};

std::string PointKey(const std::string& Number) {
  std::string key;
  EXPECT_TRUE(FormatNumberFieldEx(Number, kDefaultPointNumberFormat, key)) << Number;
  return key;
}

// Every key of an index in order with the record it names.
std::vector<std::pair<std::string, std::int32_t>> Keys(TIndexFile& Index) {
  std::vector<std::pair<std::string, std::int32_t>> keys;
  std::string key;
  std::int32_t recNo = 0;
  SearchKey(Index, recNo, key);
  for (int i = 0; DBOk && i < 1000; ++i) {
    keys.emplace_back(key, recNo);
    NextKey(Index, recNo, key);
  }
  return keys;
}

// The base as it reads through its keys: every keyed parcel with the numbers
// of its ring (the closing repeat left out; "!" after a ring entry that is
// not the active record its number's key names), then every keyed point
// with the numbers of the parcels its links name, sorted ("!" after a parcel
// that is not active). "?" marks a keyed record that is not active.
std::string Summary(TDataBase& Base) {
  std::string out;
  Base.LockFiles(false);
  for (const auto& [key, recNo] : Keys(Base.LotIndex)) {
    TLotRecord lot;
    if (!ReadLotRecord(Base.Lots, recNo, lot)) {
      out += "L #" + std::to_string(recNo) + " ";
      continue;
    }
    out += "L " + lot.Number + (lot.Archive == RecordActive ? "" : "?") + " [";
    std::vector<std::uint32_t> ring;
    EXPECT_EQ(ReadRing(Base.RingFile, lot.RingOffset, lot.RingCount, ring), TRingResult::Ok) << lot.Number;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
      TPointRecord point;
      EXPECT_TRUE(ReadPointRecord(Base.Points, static_cast<std::int32_t>(ring[i]), point));
      std::string key = PointKey(point.Number);
      std::int32_t keyed = 0;
      FindKey(Base.PointIndex, keyed, key);
      const bool current = DBOk && keyed == static_cast<std::int32_t>(ring[i]) && point.Archive == RecordActive;
      out += (i ? " " : "") + point.Number + (current ? "" : "!");
    }
    out += "] ";
  }
  out += "|";
  for (const auto& [key, recNo] : Keys(Base.PointIndex)) {
    TPointRecord point;
    EXPECT_TRUE(ReadPointRecord(Base.Points, recNo, point));
    out += " P " + point.Number + (point.Archive == RecordActive ? "" : "?") + " {";
    std::vector<std::uint32_t> links;
    EXPECT_TRUE(ReadPointLinks(point, Base.LinkFile, links)) << point.Number;
    std::vector<std::string> lots;
    for (const std::uint32_t link : links) {
      TLotRecord lot;
      EXPECT_TRUE(ReadLotRecord(Base.Lots, static_cast<std::int32_t>(link), lot));
      lots.push_back(lot.Number + (lot.Archive == RecordActive ? "" : "!"));
    }
    std::sort(lots.begin(), lots.end());
    for (std::size_t i = 0; i < lots.size(); ++i) out += (i ? " " : "") + lots[i];
    out += "}";
  }
  EXPECT_TRUE(Base.UnlockFiles(false));
  return out;
}

// The numbers of the archived records, points and then parcels, in record
// order.
std::string Archived(TDataBase& Base) {
  std::string out = "points:";
  Base.LockFiles(false);
  for (std::int32_t n = 1; n < FileLen(Base.Points); ++n) {
    TPointRecord point;
    EXPECT_TRUE(ReadPointRecord(Base.Points, n, point)) << n;
    if (point.Archive != RecordActive) out += " " + point.Number;
  }
  out += " | parcels:";
  for (std::int32_t n = 1; n < FileLen(Base.Lots); ++n) {
    TLotRecord lot;
    EXPECT_TRUE(ReadLotRecord(Base.Lots, n, lot)) << n;
    if (lot.Archive != RecordActive) out += " " + lot.Number;
  }
  EXPECT_TRUE(Base.UnlockFiles(false));
  return out;
}

// The conflicts of a list as "position/client".
std::vector<std::string> Holders(const TObjList& Conflicts) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < Conflicts.Count(); ++i) {
    const auto* e = Conflicts.ItemAs<TErrorElem>(i);
    out.push_back(std::to_string(e->Index) + "/" + std::to_string(e->ClientId));
  }
  return out;
}

// The fixture's base before any renumbering.
constexpr char kBefore[] =
    "L 1.1-1 [1.1-1 1.1-2 1.1-3] L 1.1-2/4 [1.1-1 1.1-3 1.1-4] L 1.1-5 [1.1-2 1.1-3 1.1-4] "
    "L 1.2-7 [1.1-1 1.1-2 1.2-1] | P 1.1-1 {1.1-1 1.1-2/4 1.2-7} P 1.1-2 {1.1-1 1.1-5 1.2-7} "
    "P 1.1-3 {1.1-1 1.1-2/4 1.1-5} P 1.1-4 {1.1-2/4 1.1-5} P 1.1-12/3 {} P 1.2-1 {1.2-7}";

class RenumberTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::EnsureApplication();
    Fresh();
  }
  void TearDown() override { platform::DisarmFault(); }

  // A new empty base in the test's folder, the one before closed first.
  void Fresh() {
    platform::DisarmFault();
    base.reset();
    base = MakeSmallBase(dir.Path(), kClient);
    ASSERT_EQ(base->Error, 0);
    ASSERT_NE(base->LockManager, nullptr);
  }

  // Precinct "1.1": points 1-1 .. 1-4 and 12/3 (isolated), parcels 1-1,
  // 2/4 and 5 active and 9 archived; precinct "1.2": point 1-1 and parcel 7,
  // whose ring takes two points of "1.1". Point 1.1-3 was moved once, so an
  // archived version of it stands before its active one.
  void Populate() {
    const std::int32_t a = PutSmallPoint(*base, "1.1-1", 100, 200);
    const std::int32_t b = PutSmallPoint(*base, "1.1-2", 110, 200);
    const std::int32_t c = PutSmallPoint(*base, "1.1-3", 110, 210);
    const std::int32_t d = PutSmallPoint(*base, "1.1-4", 105, 220);
    PutSmallPoint(*base, "1.1-12/3", 120, 230);
    const std::int32_t f = PutSmallPoint(*base, "1.2-1", 130, 200);
    auto u = [](std::int32_t n) { return static_cast<std::uint32_t>(n); };
    PutSmallLot(*base, "1.1-1", {u(a), u(b), u(c), u(a)});
    PutSmallLot(*base, "1.1-2/4", {u(a), u(c), u(d), u(a)});
    PutSmallLot(*base, "1.1-5", {u(b), u(c), u(d), u(b)});
    PutSmallLot(*base, "1.2-7", {u(a), u(b), u(f), u(a)});
    PutSmallLot(*base, "1.1-9", {u(a), u(b), u(d), u(a)});
    TLotsService lots(*base);
    ASSERT_EQ(lots.DeleteLot("1.1-9", 0, false, nullptr), kLotWritten);
    TPointsService points(*base);
    TPointRecord old;
    ASSERT_TRUE(points.ReadPoint(c, old));
    TPointRecord moved = old;
    moved.X += 1;
    ASSERT_EQ(points.ModifyPoint(moved, old, false, nullptr, -1, -1), kPointWritten);
    ASSERT_EQ(Summary(*base), kBefore);
  }

  TRenumberResult Run(const std::string& From, const std::string& To, bool WithPoints, bool WithLots) {
    pointConflicts.Clear();
    lotConflicts.Clear();
    error = -1;
    return RenumberPrecinct(*base, From, To, WithPoints, WithLots, pointConflicts, lotConflicts, error);
  }

  // The six files of the base, for "nothing was written".
  std::string AllFiles() { return SmallBaseFilesText(dir.Path()); }

  // Closes the base and runs the base check over it (no repair, no
  // reindexing): it must find nothing and show nothing.
  void ExpectCheckFindsNothing() {
    base.reset();
    std::vector<std::string> shown;
    TDataBaseNeighbours neighbours;
    neighbours.MessageBox = [&shown](const std::string& Text, const std::string&, unsigned) {
      shown.push_back(Text);
      return 1;
    };
    TDataBase checked(dir.Path(), kClient, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat,
                      std::move(neighbours));
    ASSERT_EQ(checked.Error, 0);
    const std::string report = dir / "kontrola.rap";
    EXPECT_TRUE(checked.ControlAndRepair(false, false, true, report, false)) << ScratchFolder::Get(report);
    EXPECT_EQ(shown, std::vector<std::string>{});
  }

  ScratchFolder dir;
  std::unique_ptr<TDataBase> base;
  TObjList pointConflicts;
  TObjList lotConflicts;
  std::int32_t error = 0;
};

// --- Tests of a precinct --------------------------------------------------------------

TEST_F(RenumberTest, PrecinctTestsLookAtTheFirstKeyAtOrAfterTheNumber) {
  TPointsService points(*base);
  TLotsService lots(*base);
  // An empty base has no precinct.
  EXPECT_FALSE(points.PrecinctHasPoints("1.1-0"));
  EXPECT_FALSE(lots.PrecinctHasLots("1.1-0"));
  Populate();
  const struct {
    const char* Number;
    bool Points;
    bool Lots;
  } cases[] = {
      {"1.1-0", true, true},
      {"1.2-0", true, true},
      {"1.1-6", true, false},   // past the last parcel of "1.1": the next key is of "1.2"
      {"1.1-13", false, false},
      {"1.2-8", false, false},  // past the last key
      {"0.1-0", false, false},  // the first key at or after it is of "1.1"
      {"2.1-0", false, false},
      {"11.1-0", false, false},
      {"1.10-0", false, false},
      {"12345.1-0", false, false},  // no key of the formats
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Number);
    EXPECT_EQ(points.PrecinctHasPoints(c.Number), c.Points);
    EXPECT_EQ(lots.PrecinctHasLots(c.Number), c.Lots);
  }
}

// --- Runs that write nothing -----------------------------------------------------

TEST_F(RenumberTest, RunsThatRefuseOrFindNothingWriteNothing) {
  Populate();
  const struct {
    const char* What;
    const char* From;
    const char* To;
    bool Points;
    bool Lots;
    TRenumberResult Want;
  } cases[] = {
      {"a source without keys", "3.3-0", "4.4-0", true, true, TRenumberResult::Done},
      {"the source as its own target, points", "1.1-0", "1.1-0", true, true, TRenumberResult::PointNumberTaken},
      {"the source as its own target, parcels", "1.1-0", "1.1-0", false, true, TRenumberResult::LotNumberTaken},
      // "1.1-1" would become "1.2-1", which exists.
      {"a new point number taken", "1.1-0", "1.2-0", true, false, TRenumberResult::PointNumberTaken},
      {"a precinct too wide for its field", "1.1-0", "12345.1-0", true, true, TRenumberResult::InvalidNumber},
      {"a source that is no number", "1,1-0", "2.1-0", false, true, TRenumberResult::InvalidNumber},
      {"nothing asked for", "1.1-0", "2.1-0", false, false, TRenumberResult::Done},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string before = AllFiles();
    EXPECT_EQ(Run(c.From, c.To, c.Points, c.Lots), c.Want);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(pointConflicts.Count(), 0);
    EXPECT_EQ(lotConflicts.Count(), 0);
    EXPECT_EQ(AllFiles(), before);
  }
  EXPECT_EQ(Summary(*base), kBefore);
}

TEST_F(RenumberTest, PassesOverASourceWithoutKeysAnswerTrueAndARefusedCheckLeavesTheConflictsAlone) {
  Populate();
  TPointsService points(*base);
  TLotsService lots(*base);
  TChangeScope scope(*base, TChangeScope::TFiles::All);
  ASSERT_TRUE(scope.Held());
  TObjList conflicts;
  conflicts.Add(std::make_unique<TErrorElem>(5, 5));
  // Source as target: the first target key is the key itself.
  EXPECT_FALSE(points.RenumberPoints("1.1-0", "1.1-0", conflicts, true));
  EXPECT_FALSE(lots.RenumberLots("1.1-0", "1.1-0", conflicts, true));
  EXPECT_EQ(Holders(conflicts), std::vector<std::string>{"5/5"});
  for (bool check : {true, false}) {
    SCOPED_TRACE(check ? "check" : "apply");
    EXPECT_TRUE(points.RenumberPoints("3.3-0", "4.4-0", conflicts, check));
    EXPECT_TRUE(lots.RenumberLots("3.3-0", "4.4-0", conflicts, check));
    EXPECT_EQ(points.Error, 0);
    EXPECT_EQ(lots.Error, 0);
  }
  EXPECT_EQ(conflicts.Count(), 0) << "a check that passed gives the lock file's answer";
  EXPECT_TRUE(scope.End());
  EXPECT_EQ(Summary(*base), kBefore);
}

// --- Runs that renumber ------------------------------------------------------------

TEST_F(RenumberTest, IntoAnEmptyPrecinctMovesTheActiveVersionsAndTheRingsAndLinksFollow) {
  const struct {
    const char* What;
    bool Points;
    bool Lots;
    const char* Summary;
    const char* Archived;
  } cases[] = {
      {"points and parcels", true, true,
       "L 1.2-7 [2.1-1 2.1-2 1.2-1] L 2.1-1 [2.1-1 2.1-2 2.1-3] L 2.1-2/4 [2.1-1 2.1-3 2.1-4] "
       "L 2.1-5 [2.1-2 2.1-3 2.1-4] | P 1.2-1 {1.2-7} P 2.1-1 {1.2-7 2.1-1 2.1-2/4} "
       "P 2.1-2 {1.2-7 2.1-1 2.1-5} P 2.1-3 {2.1-1 2.1-2/4 2.1-5} P 2.1-4 {2.1-2/4 2.1-5} P 2.1-12/3 {}",
       "points: 1.1-1 1.1-2 1.1-3 1.1-4 1.1-12/3 1.1-3 | parcels: 1.1-1 1.1-2/4 1.1-5 1.1-9"},
      {"points only", true, false,
       "L 1.1-1 [2.1-1 2.1-2 2.1-3] L 1.1-2/4 [2.1-1 2.1-3 2.1-4] L 1.1-5 [2.1-2 2.1-3 2.1-4] "
       "L 1.2-7 [2.1-1 2.1-2 1.2-1] | P 1.2-1 {1.2-7} P 2.1-1 {1.1-1 1.1-2/4 1.2-7} "
       "P 2.1-2 {1.1-1 1.1-5 1.2-7} P 2.1-3 {1.1-1 1.1-2/4 1.1-5} P 2.1-4 {1.1-2/4 1.1-5} P 2.1-12/3 {}",
       "points: 1.1-1 1.1-2 1.1-3 1.1-4 1.1-12/3 1.1-3 | parcels: 1.1-9"},
      {"parcels only", false, true,
       "L 1.2-7 [1.1-1 1.1-2 1.2-1] L 2.1-1 [1.1-1 1.1-2 1.1-3] L 2.1-2/4 [1.1-1 1.1-3 1.1-4] "
       "L 2.1-5 [1.1-2 1.1-3 1.1-4] | P 1.1-1 {1.2-7 2.1-1 2.1-2/4} P 1.1-2 {1.2-7 2.1-1 2.1-5} "
       "P 1.1-3 {2.1-1 2.1-2/4 2.1-5} P 1.1-4 {2.1-2/4 2.1-5} P 1.1-12/3 {} P 1.2-1 {1.2-7}",
       "points: 1.1-3 | parcels: 1.1-1 1.1-2/4 1.1-5 1.1-9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Fresh();
    Populate();
    // The versions that were active, to compare their successors with.
    TPointsService points(*base);
    TLotsService lots(*base);
    TPointGClass oldPoint;
    ASSERT_TRUE(points.FindPointEx("1.1-3", oldPoint, true));
    TLotClass oldLot;
    ASSERT_TRUE(lots.FindLotEx("1.1-2/4", oldLot, true));

    EXPECT_EQ(Run("1.1-0", "2.1-0", c.Points, c.Lots), TRenumberResult::Done);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Summary(*base), c.Summary);
    EXPECT_EQ(Archived(*base), c.Archived);

    // A new version keeps all but its number and its stamps of the change.
    if (c.Points) {
      TPointGClass moved;
      ASSERT_TRUE(points.FindPointEx("2.1-3", moved, true));
      EXPECT_GT(moved.RecNo, oldPoint.RecNo);
      EXPECT_EQ(moved.Rec.X, oldPoint.Rec.X);
      EXPECT_EQ(moved.Rec.Y, oldPoint.Rec.Y);
      EXPECT_EQ(moved.Rec.Created, oldPoint.Rec.Created);
      EXPECT_EQ(moved.Rec.Document, oldPoint.Rec.Document);
      TPointRecord archived;
      ASSERT_TRUE(points.ReadPoint(oldPoint.RecNo, archived));
      EXPECT_EQ(archived.Number, "1.1-3");
      EXPECT_EQ(archived.ArchivedBy, kClient);
      EXPECT_EQ(archived.LinkCount, 0);
    }
    if (c.Lots) {
      TLotClass moved;
      ASSERT_TRUE(lots.FindLotEx("2.1-2/4", moved, true));
      EXPECT_GT(moved.RecNo, oldLot.RecNo);
      EXPECT_NE(moved.Rec.RingOffset, oldLot.Rec.RingOffset) << "a new copy of the ring";
      EXPECT_EQ(moved.Rec.Extent, oldLot.Rec.Extent);
      EXPECT_EQ(moved.Rec.Created, oldLot.Rec.Created);
      TLotRecord archived;
      ASSERT_TRUE(lots.ReadLot(oldLot.RecNo, archived));
      EXPECT_EQ(archived.Number, "1.1-2/4");
      EXPECT_EQ(archived.ArchivedBy, kClient);
    }
    ExpectCheckFindsNothing();
  }
}

// A reservation that cannot be checked stops the run as a failure of its
// own, never as a free number: nothing is written.
TEST_F(RenumberTest, UncheckedReservationsStopTheRun) {
  Populate();
  auto fake = std::make_unique<TFakeReservations>();
  fake->Unchecked = true;
  fake->Reserved.insert(PointKey("2.1-1"));
  base->Reservations = std::move(fake);
  const std::string before = AllFiles();
  EXPECT_EQ(Run("1.1-0", "2.1-0", true, true), TRenumberResult::ReservationsUnchecked);
  EXPECT_EQ(error, 100);
  EXPECT_EQ(AllFiles(), before);
}

TEST_F(RenumberTest, ReservedNewPointNumberStopsTheRunBeforeAnyParcel) {
  Populate();
  auto fake = std::make_unique<TFakeReservations>();
  TFakeReservations& reservations = *fake;
  base->Reservations = std::move(fake);
  reservations.Reserved.insert(PointKey("2.1-3"));
  const std::string before = AllFiles();

  EXPECT_EQ(Run("1.1-0", "2.1-0", true, true), TRenumberResult::PointNumberTaken);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(AllFiles(), before);
  // Asked for another job than the current one, in key order, up to the first reserved.
  EXPECT_EQ(reservations.Asked, (std::vector<std::string>{"2.1-1", "2.1-2", "2.1-3"}));

  // Parcel numbers are not reservations.
  reservations.Asked.clear();
  EXPECT_EQ(Run("1.1-0", "2.1-0", false, true), TRenumberResult::Done);
  EXPECT_EQ(reservations.Asked, std::vector<std::string>{});
  TLotsService lots(*base);
  EXPECT_GT(lots.FindLot("2.1-1"), 0);
}

TEST_F(RenumberTest, NumbersHeldInTheLockFileAreReturnedAndNothingIsWritten) {
  // Names of a check: the new and then the old number of each key in turn,
  // so the old number of the second point stands at 3.
  const struct {
    const char* What;
    bool OwnLock;
    std::vector<std::string> Points;
    std::vector<std::string> Lots;
    bool WithPoints;
    TRenumberResult Want;
    std::vector<std::string> PointHolders;
    std::vector<std::string> LotHolders;
  } cases[] = {
      {"an old point number held by another", false, {"1.1-2"}, {}, true, TRenumberResult::PointsLocked,
       {"3/9"}, {}},
      {"a new point number held by this client", true, {"2.1-12/3"}, {}, true, TRenumberResult::PointsLocked,
       {"8/7"}, {}},
      {"a new parcel number held by another", false, {}, {"2.1-2/4", "1.1-5"}, true,
       TRenumberResult::LotsLocked, {}, {"2/9", "5/9"}},
      {"a point held while only parcels move", false, {"1.1-2"}, {}, false, TRenumberResult::Done, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Fresh();
    Populate();
    TLockManager other(dir.Path(), kOtherClient);
    TLockManager& holder = c.OwnLock ? *base->LockManager : other;
    std::vector<std::string> points = c.Points;
    std::vector<std::string> lots = c.Lots;
    if (!points.empty()) {
      ASSERT_TRUE(holder.LockPointNames(points));
    }
    if (!lots.empty()) {
      ASSERT_TRUE(holder.LockLotNames(lots));
    }
    const std::string before = AllFiles();

    EXPECT_EQ(Run("1.1-0", "2.1-0", c.WithPoints, true), c.Want);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Holders(pointConflicts), c.PointHolders);
    EXPECT_EQ(Holders(lotConflicts), c.LotHolders);
    if (c.Want != TRenumberResult::Done) {
      EXPECT_EQ(AllFiles(), before);
    }
    // Nothing of the lock file changed: the run publishes no names.
    std::vector<std::string> held;
    ASSERT_TRUE(holder.ReadPointLocks(held));
    ASSERT_TRUE(holder.ReadLotLocks(held));
    std::vector<std::string> want = c.Points;
    want.insert(want.end(), c.Lots.begin(), c.Lots.end());
    std::sort(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(c.Points.size()));
    std::sort(want.begin() + static_cast<std::ptrdiff_t>(c.Points.size()), want.end());
    EXPECT_EQ(held, want);
  }
}

// A lock file that cannot be read: whether the numbers are held is not
// known, so the run stops before it writes anything and says why.
TEST_F(RenumberTest, LockFileThatCannotBeReadStopsTheRunBeforeAnyWrite) {
  Populate();
  const std::string before = AllFiles();
  TRenumberResult result = TRenumberResult::Done;
  {
    platform::FaultScope fault({platform::FaultOp::Read, 1, true, std::string(kLockFileName)});
    result = Run("1.1-0", "2.1-0", true, true);
  }
  EXPECT_EQ(result, TRenumberResult::Failed);
  EXPECT_EQ(error, kLockErrFile);
  EXPECT_EQ(pointConflicts.Count(), 0);
  EXPECT_EQ(AllFiles(), before);
}

// --- A failed write ------------------------------------------------------------------------

// Every write of the ring file fails in turn, once (the n-th, until the run
// goes through without the fault striking). The ring file takes one write or
// more in each parcel's change (its new ring) and in each point's change (the
// rings of its parcels), and a change whose write failed is put back whole.
// The run stops at that change: the keys walked before it are renumbered,
// that one and every later one keep their old numbers, the points are not
// touched when the parcels' pass stopped, and the base passes the check.
TEST_F(RenumberTest, FailedWriteStopsThePassAtItsChange) {
  const std::vector<std::string> lotsWalked{"1.1-1", "1.1-2/4", "1.1-5"};
  const std::vector<std::string> pointsWalked{"1.1-1", "1.1-2", "1.1-3", "1.1-4", "1.1-12/3"};
  // How many of the walked numbers were renumbered; false when one after a
  // number left behind was.
  auto movedPrefix = [](TDataBase& Base, bool Points, const std::vector<std::string>& Walked,
                        std::size_t& Moved) {
    TPointsService points(Base);
    TLotsService lots(Base);
    Moved = 0;
    bool behind = false;
    for (const std::string& number : Walked) {
      const std::string moved = "2" + number.substr(1);
      const bool oldThere = Points ? points.FindPoint(PointKey(number)) > 0 : lots.FindLot(number) > 0;
      const bool newThere = Points ? points.FindPoint(PointKey(moved)) > 0 : lots.FindLot(moved) > 0;
      EXPECT_NE(oldThere, newThere) << number << ": one of the two numbers";
      if (newThere && behind) return false;
      if (newThere) ++Moved;
      behind = behind || oldThere;
    }
    return true;
  };
  bool struck = true;
  std::uint32_t failures = 0;
  for (std::uint32_t nth = 1; struck && nth < 100; ++nth) {
    SCOPED_TRACE("ring file write " + std::to_string(nth));
    Fresh();
    Populate();
    TRenumberResult result = TRenumberResult::Done;
    {
      platform::FaultScope fault({platform::FaultOp::Write, nth, false, RingFileName});
      result = Run("1.1-0", "2.1-0", true, true);
      struck = platform::FaultStruck();
    }
    std::size_t lotsMoved = 0;
    std::size_t pointsMoved = 0;
    EXPECT_TRUE(movedPrefix(*base, false, lotsWalked, lotsMoved)) << Summary(*base);
    EXPECT_TRUE(movedPrefix(*base, true, pointsWalked, pointsMoved)) << Summary(*base);
    if (!struck) {
      EXPECT_EQ(result, TRenumberResult::Done);
      EXPECT_EQ(lotsMoved, lotsWalked.size());
      EXPECT_EQ(pointsMoved, pointsWalked.size());
      break;
    }
    ++failures;
    EXPECT_EQ(result, TRenumberResult::WriteFailed);
    EXPECT_NE(error, 0);
    EXPECT_LT(lotsMoved + pointsMoved, lotsWalked.size() + pointsWalked.size());
    if (lotsMoved < lotsWalked.size()) {
      EXPECT_EQ(pointsMoved, 0u);
    }
    ExpectCheckFindsNothing();
  }
  EXPECT_FALSE(struck);
  // Three parcels' rings and at least one ring of each point of a parcel.
  EXPECT_GE(failures, 7u);
}

// A record file that fails every write from the start: the first change
// cannot be written, the run says so and the base reads as before.
TEST_F(RenumberTest, RecordFileThatCannotBeWrittenStopsTheRunAtTheFirstChange) {
  for (const char* file : {LotsDataFileName, PointsDataFileName}) {
    SCOPED_TRACE(file);
    Fresh();
    Populate();
    TRenumberResult result = TRenumberResult::Done;
    {
      platform::FaultScope fault({platform::FaultOp::Write, 1, true, file});
      result = Run("1.1-0", "2.1-0", true, true);
    }
    EXPECT_EQ(result, TRenumberResult::WriteFailed);
    EXPECT_NE(error, 0);
    // Opened again, as the next workstation sees it.
    base.reset();
    base = std::make_unique<TDataBase>(dir.Path(), kClient, true, true, false, kDefaultLotNumberFormat,
                                       kDefaultPointNumberFormat);
    ASSERT_EQ(base->Error, 0);
    EXPECT_EQ(Summary(*base), kBefore);
  }
}

}  // namespace renumber_test
