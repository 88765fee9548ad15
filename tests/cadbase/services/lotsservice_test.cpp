#include "cadbase/services/lotsservice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cadbase/services/changescope.h"
#include "cadbase/small_base.h"
#include "common/file_bytes.h"
#include "common/scratch_folder.h"
#include "foundation/storage/bytes.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/application.h"

namespace {

using Names = std::vector<std::string>;

std::string P(int n) { return "1-" + std::to_string(n); }

// Ring names of point numbers, the first repeated at the end.
Names Ring(std::initializer_list<int> points) {
  Names names;
  for (int p : points) names.push_back(P(p));
  names.push_back(names.front());
  return names;
}

TLotRecord NewLot(const std::string& Number) {
  TLotRecord lot;
  lot.Number = Number;
  lot.X = 10;
  lot.Y = 20;
  lot.NumberX = 11;
  lot.NumberY = 21;
  lot.Justification = 5;
  return lot;
}

class LotsServiceTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::EnsureApplication();
    base = MakeSmallBase(dir.Path());
    ASSERT_EQ(base->Error, 0);
    lots = std::make_unique<TLotsService>(*base);
  }

  // Points "1-1" .. "1-n", point k at (k, 2k).
  void AddPoints(int n) {
    for (int k = 1; k <= n; ++k) ASSERT_EQ(PutSmallPoint(*base, P(k), k, 2.0 * k), k);
  }
  std::int32_t Add(const std::string& number, const Names& ring, std::uint32_t document = 0) {
    TLotRecord lot = NewLot(number);
    EXPECT_EQ(lots->AddLot(lot, ring, false, nullptr, document), kLotWritten) << number;
    return lots->FindLot(number);
  }
  TLotRecord Lot(std::int32_t recNo) {
    TLotRecord lot;
    EXPECT_TRUE(lots->ReadLot(recNo, lot));
    return lot;
  }
  TPointRecord Point(std::int32_t recNo) {
    TPointRecord point;
    EXPECT_TRUE(ReadPointRecord(base->Points, recNo, point));
    return point;
  }
  // The parcels a point links to, newest first for a chain.
  std::vector<std::uint32_t> Links(std::int32_t recNo) {
    std::vector<std::uint32_t> out;
    EXPECT_TRUE(ReadPointLinks(Point(recNo), base->LinkFile, out));
    return out;
  }
  std::vector<std::uint32_t> RingOf(const TLotRecord& lot) {
    std::vector<std::uint32_t> entries;
    EXPECT_EQ(ReadRing(base->RingFile, lot.RingOffset, lot.RingCount, entries), TRingResult::Ok);
    return entries;
  }
  Bytes File(const char* name) { return ReadBytes(dir / name); }
  // The six files of the base, for "nothing was written".
  std::string AllFiles() { return SmallBaseFilesText(dir.Path()); }

  ScratchFolder dir;
  std::unique_ptr<TDataBase> base;
  std::unique_ptr<TLotsService> lots;
};

TEST_F(LotsServiceTest, AddLotAppendsAlignedRingWithExtentStampsKeyAndLinks) {
  AddPoints(6);
  // Six stray bytes in the ring file: the ring starts at the next multiple of 4.
  ASSERT_EQ(base->RingFile.WriteAt(0, "abcdef", 6), 6);
  TLotRecord lot = NewLot(P(100));
  ASSERT_EQ(lots->AddLot(lot, Ring({2, 3, 4, 5, 6}), true, nullptr, 42), kLotWritten);

  const std::int32_t recNo = lots->FindLot(P(100));
  ASSERT_EQ(recNo, 1);
  const TLotRecord stored = Lot(recNo);
  EXPECT_EQ(stored, lot);
  EXPECT_EQ(stored.RingOffset, 8u);
  EXPECT_EQ(stored.RingCount, 6);
  EXPECT_EQ(RingOf(stored), (std::vector<std::uint32_t>{2, 3, 4, 5, 6, 2}));
  EXPECT_EQ(File(RingFileName).size(), 8u + 6 * 4);
  EXPECT_EQ(stored.Extent.MinX, 2);
  EXPECT_EQ(stored.Extent.MaxX, 6);
  EXPECT_EQ(stored.Extent.MinY, 4);
  EXPECT_EQ(stored.Extent.MaxY, 12);
  EXPECT_EQ(stored.Archive, RecordActive);
  EXPECT_EQ(stored.CreatedBy, 7);
  EXPECT_EQ(stored.ModifiedBy, 7);
  EXPECT_NE(stored.Created, 0u);
  EXPECT_EQ(stored.Modified, stored.Created);
  EXPECT_EQ(stored.Changed, stored.Created);
  EXPECT_EQ(stored.Archived, 0u);
  EXPECT_EQ(stored.Document, 42u);
  EXPECT_EQ(base->LotCount(), 1);
  for (int p = 2; p <= 6; ++p) EXPECT_EQ(Links(p), (std::vector<std::uint32_t>{1})) << p;
  EXPECT_TRUE(Links(1).empty());
}

TEST_F(LotsServiceTest, FifthParcelStartsTheChainAndArchivingOneBringsTheOthersBackInline) {
  AddPoints(11);
  // Thirteen stray bytes in the link file: the chain starts at E = 16.
  const std::string stray = "0123456789abc";
  ASSERT_EQ(base->LinkFile.WriteAt(0, stray.data(), stray.size()), 13);
  // Point 1 is a corner of five parcels, each with two corners of its own.
  std::vector<std::int32_t> recs;
  for (int k = 0; k < 5; ++k) recs.push_back(Add(P(100 + k), Ring({1, 2 + 2 * k, 3 + 2 * k})));
  ASSERT_EQ(recs, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));

  // The four inline links oldest first, then the fifth as the head.
  constexpr std::uint32_t E = 16;
  Bytes expected(E + 5 * LinkNodeSize, 0);
  std::copy(stray.begin(), stray.end(), expected.begin());
  const std::uint32_t next[5] = {LinkChainEnd, E, E + 8, E + 16, E + 24};
  for (int i = 0; i < 5; ++i) {
    PutU32(&expected[E + 8 * i], static_cast<std::uint32_t>(recs[i]));
    PutU32(&expected[E + 8 * i + 4], next[i]);
  }
  EXPECT_EQ(File(LinkFileName), expected);
  const TPointRecord point = Point(1);
  EXPECT_EQ(point.LinkCount, 5);
  EXPECT_EQ(point.Links[0], E + 32);
  EXPECT_EQ(Links(1), (std::vector<std::uint32_t>{5, 4, 3, 2, 1}));

  // Archiving the third: the four others inline again, in the order added.
  ASSERT_EQ(lots->DeleteLot(P(102), 0, false, nullptr), kLotWritten);
  const TPointRecord back = Point(1);
  EXPECT_EQ(back.LinkCount, 4);
  EXPECT_EQ(back.Links, (std::array<std::uint32_t, 4>{1, 2, 4, 5}));
  EXPECT_EQ(File(LinkFileName), expected) << "unlinked nodes stay";
  EXPECT_TRUE(Links(6).empty());
  EXPECT_TRUE(Links(7).empty());
  EXPECT_EQ(Lot(3).Archive, RecordArchived);
  EXPECT_EQ(lots->FindLot(P(102)), -1);
}

TEST_F(LotsServiceTest, SameCornersInAnotherDirectionOrStartAreAMinorChange) {
  AddPoints(5);
  const std::int32_t recNo = Add(P(100), Ring({1, 2, 3, 4}));
  const TLotRecord old = Lot(recNo);
  const Bytes rings = File(RingFileName);
  struct Case {
    const char* what;
    Names ring;
  };
  const std::vector<Case> cases{
      {"reversed", Ring({4, 3, 2, 1})},
      {"rotated", Ring({3, 4, 1, 2})},
      {"rotated and reversed", Ring({2, 1, 4, 3})},
  };
  for (const Case& c : cases) {
    TLotRecord changed = Lot(recNo);
    changed.NumberX += 1;
    ASSERT_EQ(lots->ModifyLot(changed, Lot(recNo), true, nullptr, -1, c.ring), kLotWritten) << c.what;
    EXPECT_EQ(lots->FindLot(P(100)), recNo) << c.what;
    const TLotRecord now = Lot(recNo);
    EXPECT_EQ(now.RingOffset, old.RingOffset) << c.what;
    EXPECT_EQ(now.RingCount, old.RingCount) << c.what;
    EXPECT_EQ(now.NumberX, changed.NumberX) << c.what;
    EXPECT_EQ(now.Created, old.Created) << c.what;
    EXPECT_EQ(File(RingFileName), rings) << c.what;
  }
  EXPECT_EQ(base->LotCount(), 1);
  EXPECT_EQ(FileLen(base->Lots), 2);
  EXPECT_EQ(Links(1), (std::vector<std::uint32_t>{1}));

  // Nothing different and the document kept: nothing is written.
  const std::string before = AllFiles();
  TLotRecord same = Lot(recNo);
  ASSERT_EQ(lots->ModifyLot(same, Lot(recNo), true, nullptr, -1, Ring({1, 2, 3, 4})), kLotWritten);
  EXPECT_EQ(AllFiles(), before);
}

TEST_F(LotsServiceTest, NewNumberArchivesTheOldVersionAndAppendsTheSameRingAgain) {
  AddPoints(4);
  const std::int32_t recNo = Add(P(100), Ring({1, 2, 3}), 9);
  const TLotRecord old = Lot(recNo);
  const std::size_t ringBytes = File(RingFileName).size();

  TLotRecord renamed = old;
  renamed.Number = P(101);
  ASSERT_EQ(lots->ModifyLot(renamed, old, true, nullptr, -1, Ring({1, 2, 3})), kLotWritten);
  EXPECT_EQ(File(RingFileName).size(), ringBytes + 4 * 4);
  EXPECT_EQ(lots->FindLot(P(100)), -1);
  const std::int32_t newRec = lots->FindLot(P(101));
  EXPECT_EQ(newRec, 2);
  const TLotRecord archived = Lot(recNo);
  EXPECT_EQ(archived.Archive, RecordArchived);
  EXPECT_EQ(archived.ArchivedBy, 7);
  EXPECT_NE(archived.Archived, 0u);
  EXPECT_EQ(archived.RingOffset, old.RingOffset);
  const TLotRecord now = Lot(newRec);
  EXPECT_EQ(now.Created, old.Created);
  EXPECT_EQ(now.Document, 9u);
  EXPECT_EQ(now.Changed, archived.Archived);
  EXPECT_EQ(RingOf(now), RingOf(old));
  EXPECT_EQ(base->LotCount(), 1);
  EXPECT_EQ(base->Lots.Header.FreeCount, 1);
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(Links(p), (std::vector<std::uint32_t>{2})) << p;

  // A new ring with the same number is a significant change too.
  TLotRecord moved = now;
  ASSERT_EQ(lots->ModifyLot(moved, now, true, nullptr, 3, Ring({1, 2, 4})), kLotWritten);
  const std::int32_t third = lots->FindLot(P(101));
  EXPECT_EQ(third, 3);
  EXPECT_EQ(Lot(third).Document, 3u);
  EXPECT_EQ(Links(3), std::vector<std::uint32_t>{});
  EXPECT_EQ(Links(4), (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(Links(1), (std::vector<std::uint32_t>{3}));
}

// A change made from a copy read before another change of the parcel
// archives the version that is active now, with its ring: no point keeps a
// link to the archived version.
TEST_F(LotsServiceTest, ChangeFromAStaleCopyArchivesTheActiveVersionAndItsLinks) {
  AddPoints(4);
  const std::int32_t first = Add(P(100), Ring({1, 2, 3}));
  const TLotRecord stale = Lot(first);
  TLotsService other(*base);
  TLotRecord moved = stale;
  moved.X = 99;
  ASSERT_EQ(other.ModifyLot(moved, stale, false, nullptr, -1, Ring({1, 2, 4})), kLotWritten);
  const std::int32_t active = lots->FindLot(P(100));
  ASSERT_NE(active, first);

  TLotRecord renamed = stale;
  renamed.Number = P(101);
  ASSERT_EQ(lots->ModifyLot(renamed, stale, false, nullptr, -1, Ring({1, 2, 3})), kLotWritten);
  const TLotRecord archived = Lot(active);
  EXPECT_EQ(archived.Archive, RecordArchived);
  EXPECT_EQ(archived.X, 99) << "the active version is archived as stored";
  const std::int32_t now = lots->FindLot(P(101));
  EXPECT_EQ(Links(4), std::vector<std::uint32_t>{}) << "no link to an archived version";
  for (int p : {1, 2, 3}) EXPECT_EQ(Links(p), (std::vector<std::uint32_t>{static_cast<std::uint32_t>(now)})) << p;
}

TEST_F(LotsServiceTest, ExistingAndLockedNumbersAreRefused) {
  AddPoints(4);
  Add(P(100), Ring({1, 2, 3}));
  Add(P(101), Ring({1, 2, 4}));
  const std::string before = AllFiles();
  TLotRecord dup = NewLot(P(100));
  EXPECT_EQ(lots->AddLot(dup, Ring({1, 2, 4}), true, nullptr, 0), kLotNumberExists);
  // Without the check too: a second record of the number could have no key.
  EXPECT_EQ(lots->AddLot(dup, Ring({1, 2, 4}), false, nullptr, 0), kLotNumberExists);
  for (bool check : {true, false}) {
    const TLotRecord second = Lot(2);
    TLotRecord taken = second;
    taken.Number = P(100);
    EXPECT_EQ(lots->ModifyLot(taken, second, check, nullptr, -1, Ring({1, 2, 4})), kLotNumberExists)
        << check;
  }

  // Another workstation holds "1-200".
  TLockManager other(dir.Path(), 9);
  Names held{P(200)};
  ASSERT_TRUE(other.LockLotNames(held));
  TObjList conflicts;
  TLotRecord lot = NewLot(P(200));
  EXPECT_EQ(lots->AddLot(lot, Ring({1, 2, 4}), true, &conflicts, 0), kLotNumberLocked);
  ASSERT_EQ(conflicts.Count(), 1);
  EXPECT_EQ(conflicts.ItemAs<TErrorElem>(0)->ClientId, 9);
  EXPECT_EQ(AllFiles(), before);

  TLotRecord old = Lot(1);
  TLotRecord renamed = old;
  renamed.Number = P(200);
  EXPECT_EQ(lots->ModifyLot(renamed, old, true, &conflicts, -1, Ring({1, 2, 3})), kLotNumberLocked);
  Names heldOld{P(100)};
  ASSERT_TRUE(other.LockLotNames(heldOld));
  EXPECT_EQ(lots->DeleteLot(P(100), 0, true, &conflicts), kLotNumberLocked);
  EXPECT_EQ(AllFiles(), before);
  // Without the check the lock file is not asked.
  EXPECT_EQ(lots->DeleteLot(P(100), 0, false, nullptr), kLotWritten);
  EXPECT_EQ(lots->FindLot(P(100)), -1);
}

TEST_F(LotsServiceTest, OpenRingInTheFileGives4OnModifyAndIsArchivedWithNoEntries) {
  AddPoints(4);
  const std::int32_t recNo = PutSmallLot(*base, P(100), {1, 2, 3, 4});
  ASSERT_EQ(recNo, 1);
  TObjList ring;
  EXPECT_FALSE(lots->ReadLotRing(Lot(recNo), kRingPoints, ring));
  const std::string before = AllFiles();
  TLotRecord changed = Lot(recNo);
  changed.Number = P(101);
  EXPECT_EQ(lots->ModifyLot(changed, Lot(recNo), false, nullptr, -1, Ring({1, 2, 3})),
            kLotOldRingUnreadable);
  EXPECT_EQ(AllFiles(), before);

  ASSERT_EQ(lots->DeleteLot(P(100), 4, false, nullptr), kLotWritten);
  const TLotRecord archived = Lot(recNo);
  EXPECT_EQ(archived.Archive, RecordArchived);
  EXPECT_EQ(archived.RingCount, 0);
  EXPECT_EQ(archived.Document, 4u);
  EXPECT_EQ(Links(1), (std::vector<std::uint32_t>{1})) << "links stay";
  EXPECT_EQ(base->LotCount(), 0);
}

TEST_F(LotsServiceTest, ReadLotRingModes) {
  AddPoints(4);
  const TLotRecord lot = Lot(Add(P(100), Ring({3, 1, 2})));
  TObjList coords;
  ASSERT_TRUE(lots->ReadLotRing(lot, kRingCoords, coords));
  ASSERT_EQ(coords.Count(), 4);
  EXPECT_EQ(coords.ItemAs<TPointGCoord>(0)->X, 3);
  EXPECT_EQ(coords.ItemAs<TPointGCoord>(0)->Y, 6);
  EXPECT_EQ(coords.ItemAs<TPointGCoord>(2)->X, 2);
  TObjList points;
  ASSERT_TRUE(lots->ReadLotRing(lot, kRingPoints, points));
  ASSERT_EQ(points.Count(), 4);
  EXPECT_EQ(points.ItemAs<TPointGClass>(1)->RecNo, 1);
  EXPECT_EQ(points.ItemAs<TPointGClass>(1)->Rec.Number, P(1));
  TIntList recNos;
  ASSERT_TRUE(lots->ReadLotRing(lot, recNos));
  ASSERT_EQ(recNos.Count(), 4);
  EXPECT_EQ(recNos.Get(0), 3);
  EXPECT_EQ(recNos.Get(3), 3);
  TStrList numbers;
  ASSERT_TRUE(lots->ReadLotRing(lot, kRingNumbers, numbers));
  ASSERT_EQ(numbers.Count(), 4);
  EXPECT_EQ(numbers.Get(2), P(2));
  TObjList none;
  none.Add(std::make_unique<TObject>());
  EXPECT_TRUE(lots->ReadLotRing(lot, 7, none));
  EXPECT_EQ(none.Count(), 0);
  EXPECT_FALSE(lots->ReadLotRing(lot, kRingNumbers, none)) << "names need a TStrList";

  // Hostile records: a ring beyond the file, a point beyond Punkty.dat.
  TLotRecord beyond = lot;
  beyond.RingOffset = 1000;
  EXPECT_FALSE(lots->ReadLotRing(beyond, kRingCoords, coords));
  EXPECT_EQ(coords.Count(), 0);
  EXPECT_FALSE(lots->ReadLotRing(beyond, recNos));
  std::uint32_t offset = 0;
  ASSERT_TRUE(AppendRing(base->RingFile, std::vector<std::uint32_t>{1, 2, 99, 1}, offset));
  TLotRecord stray = lot;
  stray.RingOffset = offset;
  EXPECT_FALSE(lots->ReadLotRing(stray, kRingPoints, points));
  EXPECT_TRUE(lots->ReadLotRing(stray, recNos)) << "mode 2 reads no point";
}

TEST_F(LotsServiceTest, LookupsFormatTheNumberAndStep) {
  AddPoints(4);
  Add(P(100), Ring({1, 2, 3}));
  Add(P(200), Ring({1, 2, 3}));
  Add(P(300), Ring({1, 2, 3}));
  EXPECT_EQ(lots->FindLot(" 1-200 "), 2);
  EXPECT_EQ(lots->FindLot(P(250)), -1);
  TLotClass found;
  EXPECT_FALSE(lots->FindLotEx(P(250), found, true));
  ASSERT_TRUE(lots->FindLotEx(P(250), found, false));
  EXPECT_EQ(found.Rec.Number, P(300));
  ASSERT_TRUE(lots->FindLotEx(P(999), found, false));
  EXPECT_EQ(found.Rec.Number, P(300)) << "beyond the last key: the last";
  ASSERT_TRUE(lots->FirstLot(found));
  EXPECT_EQ(found.RecNo, 1);
  ASSERT_TRUE(lots->LastLot(found));
  EXPECT_EQ(found.RecNo, 3);
  ASSERT_TRUE(lots->StepLot(P(100), 2, found));
  EXPECT_EQ(found.RecNo, 3);
  ASSERT_TRUE(lots->StepLot(P(300), -1, found));
  EXPECT_EQ(found.RecNo, 2);
  ASSERT_TRUE(lots->StepLot(P(150), 0, found));
  EXPECT_EQ(found.RecNo, 2);
  EXPECT_FALSE(lots->StepLot(P(300), 1, found));
  EXPECT_TRUE(lots->HasNextLot(P(200)));
  EXPECT_FALSE(lots->HasNextLot(P(300)));
  EXPECT_TRUE(lots->HasNextLot(P(250)));
  EXPECT_TRUE(lots->HasPreviousLot(P(200)));
  EXPECT_FALSE(lots->HasPreviousLot(P(100)));
  EXPECT_TRUE(lots->HasPreviousLot(P(999)));
  EXPECT_EQ(lots->ReadLotNumber(2), P(200));
  EXPECT_EQ(lots->ReadLotNumber(99), "");
}

// A corner where the ring touches itself, on a point of more than five
// links whose node of the parcel is inside the chain: one visit, one link
// gone, the count matching the chain.
TEST_F(LotsServiceTest, SelfTouchingRingLosesItsOneLinkInsideAChain) {
  AddPoints(20);
  for (int k = 0; k < 5; ++k) Add(P(100 + k), Ring({1, 2 + 2 * k, 3 + 2 * k}));
  const std::int32_t touching = Add(P(200), Ring({1, 12, 13, 1, 14, 15}));
  EXPECT_EQ(Links(1), (std::vector<std::uint32_t>{6, 5, 4, 3, 2, 1}));
  Add(P(300), Ring({1, 16, 17}));  // the node of "1-200" is no longer the head
  ASSERT_EQ(Point(1).LinkCount, 7);

  ASSERT_EQ(lots->DeleteLot(P(200), 0, false, nullptr), kLotWritten);
  EXPECT_EQ(Point(1).LinkCount, 6);
  EXPECT_EQ(Links(1), (std::vector<std::uint32_t>{7, 5, 4, 3, 2, 1}));
  for (int p = 12; p <= 15; ++p) EXPECT_TRUE(Links(p).empty()) << p;
  EXPECT_EQ(Lot(touching).Archive, RecordArchived);
}

TEST_F(LotsServiceTest, DamagedChainOfARingPointFailsTheChangeAsARead) {
  AddPoints(11);
  for (int k = 0; k < 5; ++k) Add(P(100 + k), Ring({1, 2 + 2 * k, 3 + 2 * k}));
  struct Case {
    const char* what;
    std::uint16_t count;
    std::uint32_t head;
  };
  const std::vector<Case> cases{
      {"a count beyond the chain", 9, 32},
      {"a head outside the file", 6, 4000},
  };
  for (const Case& c : cases) {
    TPointRecord point = Point(1);
    point.LinkCount = c.count;
    point.Links[0] = c.head;
    base->LockFiles(true);
    ASSERT_TRUE(WritePointRecord(base->Points, 1, point));
    ASSERT_TRUE(base->UnlockFiles(true));
    const std::string before = AllFiles();
    EXPECT_EQ(lots->DeleteLot(P(100), 0, false, nullptr), kChangeWriteFailed) << c.what;
    EXPECT_EQ(lots->Error, DBErrRead) << c.what;
    EXPECT_EQ(AllFiles(), before) << c.what;
    EXPECT_EQ(lots->FindLot(P(100)), 1) << c.what;
    // A new parcel on the point would add a link no walk could read.
    TLotRecord lot = NewLot(P(200));
    EXPECT_EQ(lots->AddLot(lot, Ring({1, 2, 4}), false, nullptr, 0), kChangeWriteFailed) << c.what;
    EXPECT_EQ(lots->Error, DBErrRead) << c.what;
    EXPECT_EQ(lots->FindLot(P(200)), -1) << c.what;
  }
}

TEST_F(LotsServiceTest, MissingRingNumberLeavesTheOldVersionAndWritesNothing) {
  AddPoints(4);
  const std::int32_t recNo = Add(P(100), Ring({1, 2, 3}));
  const std::string before = AllFiles();
  TLotRecord changed = Lot(recNo);
  changed.Number = P(101);
  Names ring = Ring({1, 2, 3});
  ring[1] = P(77);
  EXPECT_EQ(lots->ModifyLot(changed, Lot(recNo), true, nullptr, -1, ring), kLotRingPointMissing);
  EXPECT_EQ(AllFiles(), before);
  EXPECT_EQ(lots->FindLot(P(100)), recNo);
  TLotRecord added = NewLot(P(102));
  EXPECT_EQ(lots->AddLot(added, ring, true, nullptr, 0), kLotRingPointMissing);
  EXPECT_EQ(AllFiles(), before);
}

// A key left naming an archived version (a workstation killed between
// archiving a point and exchanging its key) gives no ring point: neither a
// new parcel nor a new version takes the archived record.
TEST_F(LotsServiceTest, KeyNamingAnArchivedPointGivesNoRingPoint) {
  AddPoints(4);
  const std::int32_t recNo = Add(P(100), Ring({1, 2, 4}));
  TPointRecord archived = Point(3);
  archived.Archive = RecordArchived;
  base->LockFiles(true);
  ASSERT_TRUE(WritePointRecord(base->Points, 3, archived));
  ASSERT_TRUE(base->UnlockFiles(true));
  const std::string before = AllFiles();
  TLotRecord added = NewLot(P(102));
  EXPECT_EQ(lots->AddLot(added, Ring({1, 2, 3}), true, nullptr, 0), kLotRingPointMissing);
  TLotRecord changed = Lot(recNo);
  EXPECT_EQ(lots->ModifyLot(changed, Lot(recNo), true, nullptr, -1, Ring({1, 3, 4})), kLotRingPointMissing);
  EXPECT_EQ(lots->WriteLotWithRing(added, Ring({3, 2, 4})), kLotRingPointMissing);
  EXPECT_EQ(AllFiles(), before);
}

TEST_F(LotsServiceTest, ShortOrOpenRingListsAreRefused) {
  AddPoints(4);
  const std::int32_t recNo = Add(P(100), Ring({1, 2, 3}));
  const std::string before = AllFiles();
  const std::vector<Names> bad{
      {}, {P(1)}, {P(1), P(2), P(1)}, {P(1), P(2), P(3), P(4)}, {P(1), P(2), P(3), P(4), P(2)}};
  for (const Names& ring : bad) {
    TLotRecord lot = NewLot(P(200));
    EXPECT_EQ(lots->AddLot(lot, ring, true, nullptr, 0), kLotRingPointMissing) << ring.size();
    TLotRecord changed = Lot(recNo);
    changed.Number = P(201);
    EXPECT_EQ(lots->ModifyLot(changed, Lot(recNo), true, nullptr, -1, ring), kLotRingPointMissing);
    EXPECT_EQ(lots->WriteLotWithRing(lot, ring), kLotRingPointMissing);
  }
  EXPECT_EQ(AllFiles(), before);
}

TEST_F(LotsServiceTest, SeveralServicesOfOneBaseSeeEachOthersChanges) {
  AddPoints(4);
  TLotsService second(*base);
  Add(P(100), Ring({1, 2, 3}));
  EXPECT_EQ(second.FindLot(P(100)), 1);
  ASSERT_EQ(second.DeleteLot(P(100), 0, true, nullptr), kLotWritten);
  EXPECT_EQ(lots->FindLot(P(100)), -1);
}

// --- Failed writes -----------------------------------------------------------

// What a test compares of a base: every key with its record, every record
// of the two files (stamps of time left out), the links of every point and
// the counts of active records; one line each.
struct TBaseDump {
  std::vector<std::string> Keys;
  std::vector<std::string> Lots;    // records 1 ..
  std::vector<std::string> Points;  // records 1 ..
  std::string Used;

  bool operator==(const TBaseDump&) const = default;
  std::string Text() const {
    std::string all;
    for (const auto* part : {&Keys, &Lots, &Points})
      for (const std::string& line : *part) all += line + "\n";
    return all + Used + "\n";
  }
};

TBaseDump Dump(TDataBase& base) {
  TBaseDump dump;
  base.LockFiles(false);
  std::string key;
  std::int32_t recNo = 0;
  base.LotIndex.PathDepth = 0;
  for (int i = 0; i < 1000; ++i) {
    NextKey(base.LotIndex, recNo, key);
    if (!DBOk) break;
    dump.Keys.push_back("K " + key + " -> " + std::to_string(recNo));
  }
  for (std::int32_t n = 1; n < FileLen(base.Lots); ++n) {
    std::ostringstream out;
    TLotRecord r;
    if (ReadLotRecord(base.Lots, n, r)) {
      out << "L " << n << " " << r.Number << " a" << int(r.Archive) << " ring " << r.RingOffset << "/"
          << r.RingCount << " doc " << r.Document << " by " << r.CreatedBy << "," << r.ModifiedBy
          << "," << r.ArchivedBy << " nx " << r.NumberX;
    } else {
      out << "L " << n << " unreadable";
    }
    dump.Lots.push_back(out.str());
  }
  for (std::int32_t n = 1; n < FileLen(base.Points); ++n) {
    std::ostringstream out;
    TPointRecord r;
    std::vector<std::uint32_t> links;
    if (ReadPointRecord(base.Points, n, r) && ReadPointLinks(r, base.LinkFile, links)) {
      out << "P " << n << " links";
      for (std::uint32_t l : links) out << " " << l;
    } else {
      out << "P " << n << " unreadable";
    }
    dump.Points.push_back(out.str());
  }
  dump.Used = "used " + std::to_string(base.LotCount()) + " " + std::to_string(base.PointCount());
  base.UnlockFiles(false);
  return dump;
}

// What a failed change may leave that the engine does not let it put back,
// beside a base as before: a parcel record appended by the change stays in
// the append-only file, archived and counted among the records not in use,
// named by no key; once a write of Punkty.dat failed, the points written
// earlier in the change keep their new links (each point as before or as
// after the change); once a write of Dzialki.dat failed, a new version
// appended before it stays active, named by no key and no link. Every other
// part of the base must be as before.
std::string Leftover(const TBaseDump& now, const TBaseDump& before, const TBaseDump& after,
                     const std::string& file) {
  if (now.Keys != before.Keys) return "keys differ";
  if (now.Lots.size() < before.Lots.size()) return "parcel records lost";
  for (std::size_t i = 0; i < before.Lots.size(); ++i)
    if (now.Lots[i] != before.Lots[i]) return "parcel record changed: " + now.Lots[i];
  int activeExtra = 0;
  for (std::size_t i = before.Lots.size(); i < now.Lots.size(); ++i)
    if (now.Lots[i].find(" a0 ") != std::string::npos) ++activeExtra;
  if (activeExtra > (file == "Dzialki" ? 1 : 0)) return "active record appended";
  if (now.Points.size() != before.Points.size()) return "point records differ in number";
  for (std::size_t i = 0; i < now.Points.size(); ++i) {
    if (now.Points[i] == before.Points[i]) continue;
    if (file != "Punkty" || i >= after.Points.size() || now.Points[i] != after.Points[i])
      return "point links differ: " + now.Points[i];
  }
  const int lotsBefore = std::stoi(before.Used.substr(5));
  const std::string used = "used " + std::to_string(lotsBefore + activeExtra) +
                           before.Used.substr(before.Used.find(' ', 5));
  if (now.Used != used) return "counts differ: " + now.Used;
  return {};
}

// Points 1-8; "1-11" .. "1-16" on the corners 1, 2, 3 (chains of six);
// "1-21" .. "1-24" on 4, 5, 6 (four inline links).
std::unique_ptr<TDataBase> FaultFixture(const std::string& dir) {
  auto base = MakeSmallBase(dir);
  for (int k = 1; k <= 8; ++k) PutSmallPoint(*base, P(k), k, 3.0 * k);
  TLotsService lots(*base);
  for (int k = 1; k <= 6; ++k) {
    TLotRecord lot = NewLot(P(10 + k));
    EXPECT_EQ(lots.AddLot(lot, Ring({1, 2, 3}), false, nullptr, 0), kLotWritten);
  }
  for (int k = 1; k <= 4; ++k) {
    TLotRecord lot = NewLot(P(20 + k));
    EXPECT_EQ(lots.AddLot(lot, Ring({4, 5, 6}), false, nullptr, 0), kLotWritten);
  }
  return base;
}

struct FaultCase {
  const char* what;
  std::function<int(TLotsService&)> change;
};

TLotRecord Read(TLotsService& lots, const std::string& number) {
  TLotRecord lot;
  EXPECT_TRUE(lots.ReadLot(lots.FindLot(number), lot));
  return lot;
}

const std::vector<FaultCase>& FaultCases() {
  static const std::vector<FaultCase> cases{
      {"add on a chain, a fifth link and an inline one",
       [](TLotsService& s) {
         TLotRecord lot = NewLot(P(30));
         return s.AddLot(lot, Ring({1, 4, 7}), true, nullptr, 0);
       }},
      {"new number, node inside the chains, a fifth link",
       [](TLotsService& s) {
         const TLotRecord old = Read(s, P(13));
         TLotRecord lot = old;
         lot.Number = P(31);
         return s.ModifyLot(lot, old, true, nullptr, -1, Ring({2, 5, 8}));
       }},
      {"new ring, inline links",
       [](TLotsService& s) {
         const TLotRecord old = Read(s, P(22));
         TLotRecord lot = old;
         return s.ModifyLot(lot, old, true, nullptr, 5, Ring({4, 5, 7}));
       }},
      {"minor change",
       [](TLotsService& s) {
         const TLotRecord old = Read(s, P(12));
         TLotRecord lot = old;
         lot.NumberX += 3;
         return s.ModifyLot(lot, old, true, nullptr, -1, Ring({3, 2, 1}));
       }},
      {"delete, head node", [](TLotsService& s) { return s.DeleteLot(P(16), 2, true, nullptr); }},
      {"delete, inline", [](TLotsService& s) { return s.DeleteLot(P(21), 2, true, nullptr); }},
  };
  return cases;
}

class LotsServiceFaultTest : public ::testing::TestWithParam<const char*> {
protected:
  void SetUp() override { platform::EnsureApplication(); }
};

// Every write of the change fails in turn (the n-th write to the file, until
// the change goes through without the fault striking): the change answers
// 5 and the base is as before, except what the engine cannot take back
// inside the transaction, which the test names.
TEST_P(LotsServiceFaultTest, FailedWriteAtEveryStepIsPutBack) {
  const std::string file = GetParam();
  for (const FaultCase& c : FaultCases()) {
    TBaseDump after;
    {
      ScratchFolder dir;
      auto base = FaultFixture(dir.Path());
      TLotsService lots(*base);
      ASSERT_EQ(c.change(lots), kLotWritten) << c.what;
      after = Dump(*base);
    }
    bool struck = true;
    for (std::uint32_t nth = 1; struck && nth < 60; ++nth) {
      SCOPED_TRACE(std::string(c.what) + ", " + file + " write " + std::to_string(nth));
      ScratchFolder dir;
      auto base = FaultFixture(dir.Path());
      const TBaseDump before = Dump(*base);
      TLotsService lots(*base);
      int result = 0;
      {
        platform::FaultScope fault({platform::FaultOp::Write, nth, false, file});
        result = c.change(lots);
        struck = platform::FaultStruck();
      }
      if (!struck) {
        EXPECT_EQ(result, kLotWritten);
        EXPECT_EQ(Dump(*base), after);
        break;
      }
      EXPECT_EQ(result, kChangeWriteFailed);
      EXPECT_NE(lots.Error, 0);
      const TBaseDump now = Dump(*base);
      // A failure the end of the transaction reports comes after the change
      // was made whole: the base holds it.
      if (now == before) continue;
      // The ring and the links are written before the parcel record: their
      // failures leave nothing at all.
      EXPECT_TRUE(file != "Polaczen" && file != "PunktDz");
      if (now == after) continue;
      const std::string left = Leftover(now, before, after, file);
      EXPECT_EQ(left, "") << "before:\n" << before.Text() << "now:\n" << now.Text()
                          << "after:\n" << after.Text();
    }
    EXPECT_FALSE(struck) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, LotsServiceFaultTest,
                         ::testing::Values("Dzialki", "Punkty", "Polaczen", "PunktDz"));

}  // namespace
