/*
 * Runs TPointsService against the files of a small base in a scratch folder: lookups by key, the
 * parcels of a point, scans, and the add, modify and delete changes, with and without failing
 * reads and writes. A change test takes a Snapshot of the base, makes the change, takes a second
 * one, evens out the differences it expects and hands both to ExpectSame, so that a side effect
 * elsewhere shows as well. Many tests start from the points and parcels that Populate makes.
 * Stamps come from the clock, so they are either bracketed by two clock readings or flattened
 * before two states are compared.
 */
#include "cadbase/services/pointsservice.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cadbase/small_base.h"
#include "common/scratch_folder.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/application.h"

// googletest finds this by argument-dependent lookup on the record's type, so it stands at global
// scope and not in the unnamed namespace below. int{} makes the small fields print as numbers even
// where their type would stream as a character.
static void PrintTo(const TPointRecord& P, std::ostream* Os) {
  *Os << "{" << P.Number << " X " << P.X << " Y " << P.Y << " NX " << P.NumberX << " NY " << P.NumberY
      << " arch " << int{P.Archive} << " stab " << int{P.Stabilised} << " feat " << int{P.Feature}
      << " links " << P.LinkCount << " [" << P.Links[0] << " " << P.Links[1] << " " << P.Links[2] << " "
      << P.Links[3] << "] doc " << P.Document << " cr " << P.Created << "/" << P.CreatedBy << " mod "
      << P.Modified << "/" << P.ModifiedBy << " arch " << P.Archived << "/" << P.ArchivedBy << " chg "
      << P.Changed << "}";
}

// Prints a selection of the fields. When a failed comparison shows two equal texts, the difference
// is in a field left out here, such as Created or Changed.
static void PrintTo(const TLotRecord& L, std::ostream* Os) {
  *Os << "{" << L.Number << " arch " << int{L.Archive} << " ext " << L.Extent.MinX << ".."
      << L.Extent.MaxX << ", " << L.Extent.MinY << ".." << L.Extent.MaxY << " ring " << L.RingOffset
      << "/" << L.RingCount << " doc " << L.Document << " mod " << L.Modified << "/" << L.ModifiedBy
      << "}";
}

namespace {

// The client number the bases are opened with, expected back in CreatedBy, ModifiedBy and
// ArchivedBy. It differs from the 99 of the competing client in the lock test, so the two cannot
// be mixed up.
constexpr std::uint16_t kClient = 7;

// Everything of a base a change may touch: every record, both indexes, the
// header counts of records not in use, the ring and link files.
struct Snapshot {
  // Record n is at index n - 1, because Take starts reading at record 1.
  std::vector<TPointRecord> Points;
  std::vector<TLotRecord> Lots;
  // Key and record number in the order in which the index gives them, so two indexes compare equal
  // only with the same keys in the same order.
  std::vector<std::pair<std::string, std::int32_t>> PointKeys;
  std::vector<std::pair<std::string, std::int32_t>> LotKeys;
  // Goes up by one when a version is archived, so a change that archives has to account for it in
  // the comparison.
  std::int32_t PointFree = 0;
  std::int32_t LotFree = 0;
  // The raw bytes of the file and not decoded rings, so a change is seen even in a part that no
  // parcel refers to.
  std::string Rings;
  std::string Links;
};

// SearchKey sets key and recNo to the place where the walk starts, and each NextKey goes on from
// the values the call before it left there. DBOk holds the outcome of the latest index call, so no
// other index call may come between a step and the loop's test.
std::vector<std::pair<std::string, std::int32_t>> WalkKeys(TIndexFile& Index) {
  std::vector<std::pair<std::string, std::int32_t>> keys;
  std::string key;
  std::int32_t recNo = 0;
  SearchKey(Index, recNo, key);
  // The bound ends the walk if a damaged index leads back to earlier keys; the bases walked here
  // hold a handful of keys.
  for (int i = 0; DBOk && i < 10000; ++i) {
    keys.emplace_back(key, recNo);
    NextKey(Index, recNo, key);
  }
  return keys;
}

// Reads the counts, the records and both indexes inside one read transaction, so that they belong
// to the same state. The ring and link files are then read whole from the disk, after the
// transaction has ended.
Snapshot Take(TDataBase& Base) {
  Snapshot s;
  Base.LockFiles(false);
  s.PointFree = Base.Points.Header.FreeCount;
  s.LotFree = Base.Lots.Header.FreeCount;
  // FileLen counts record 0 as well, so the last record is FileLen - 1: with the five points of
  // Populate it is 6 and the loop reads 1 to 5.
  for (std::int32_t n = 1; n < FileLen(Base.Points); ++n) {
    TPointRecord p;
    EXPECT_TRUE(ReadPointRecord(Base.Points, n, p)) << n;
    s.Points.push_back(p);
  }
  for (std::int32_t n = 1; n < FileLen(Base.Lots); ++n) {
    TLotRecord l;
    EXPECT_TRUE(ReadLotRecord(Base.Lots, n, l)) << n;
    s.Lots.push_back(l);
  }
  s.PointKeys = WalkKeys(Base.PointIndex);
  s.LotKeys = WalkKeys(Base.LotIndex);
  EXPECT_TRUE(Base.UnlockFiles(false));
  s.Rings = ScratchFolder::Get(Base.Directory + RingFileName);
  s.Links = ScratchFolder::Get(Base.Directory + LinkFileName);
  return s;
}

// Every date set (by a change: a small base writes none) becomes 1, so that
// states made in different seconds compare.
TPackedDateTime Flat(TPackedDateTime D) { return D == 0 ? 0 : 1; }

// Works on its own copy, so the caller's snapshot keeps the real dates. A date of 0 stays 0, so a
// stamp that is missing, or set where none belongs, still shows in the comparison.
Snapshot Flattened(Snapshot s) {
  for (TPointRecord& p : s.Points) {
    p.Created = Flat(p.Created);
    p.Modified = Flat(p.Modified);
    p.Archived = Flat(p.Archived);
    p.Changed = Flat(p.Changed);
  }
  for (TLotRecord& l : s.Lots) {
    l.Created = Flat(l.Created);
    l.Modified = Flat(l.Modified);
    l.Archived = Flat(l.Archived);
    l.Changed = Flat(l.Changed);
  }
  return s;
}

// The two size checks are fatal because the loops index Got by the size of Want. A fatal failure
// leaves this function alone and the calling test runs on; the other checks are not fatal, so one
// run reports every part that differs.
void ExpectSame(const Snapshot& Want, const Snapshot& Got) {
  ASSERT_EQ(Got.Points.size(), Want.Points.size()) << "point records";
  for (std::size_t i = 0; i < Want.Points.size(); ++i) EXPECT_EQ(Got.Points[i], Want.Points[i]) << "point " << i + 1;
  ASSERT_EQ(Got.Lots.size(), Want.Lots.size()) << "parcel records";
  for (std::size_t i = 0; i < Want.Lots.size(); ++i) EXPECT_EQ(Got.Lots[i], Want.Lots[i]) << "parcel " << i + 1;
  EXPECT_EQ(Got.PointKeys, Want.PointKeys);
  EXPECT_EQ(Got.LotKeys, Want.LotKeys);
  EXPECT_EQ(Got.PointFree, Want.PointFree);
  EXPECT_EQ(Got.LotFree, Want.LotFree);
  EXPECT_EQ(Got.Rings, Want.Rings) << "ring file";
  EXPECT_EQ(Got.Links, Want.Links) << "link file";
}

// The form in which a number stands in the point index, which FindPoint and NextFreePointNumber
// expect in place of the typed text.
std::string PointKeyOf(const std::string& Number) {
  std::string key;
  EXPECT_TRUE(FormatNumberFieldEx(Number, kDefaultPointNumberFormat, key)) << Number;
  return key;
}

// Opens a read transaction of its own. A failed read is reported as a test failure, yet the
// function still returns a record, so later checks in the same test may fail as a consequence.
TPointRecord ReadBack(TDataBase& Base, std::int32_t RecNo) {
  TPointRecord p;
  Base.LockFiles(false);
  EXPECT_TRUE(ReadPointRecord(Base.Points, RecNo, p)) << RecNo;
  Base.UnlockFiles(false);
  return p;
}

TLotRecord ReadLotBack(TDataBase& Base, std::int32_t RecNo) {
  TLotRecord l;
  Base.LockFiles(false);
  EXPECT_TRUE(ReadLotRecord(Base.Lots, RecNo, l)) << RecNo;
  Base.UnlockFiles(false);
  return l;
}

// Offset and count are taken from the parcel record as stored now, so the ring is read where the
// base itself would look for it.
std::vector<std::uint32_t> RingOf(TDataBase& Base, std::int32_t LotRec) {
  const TLotRecord lot = ReadLotBack(Base, LotRec);
  std::vector<std::uint32_t> ring;
  EXPECT_EQ(ReadRing(Base.RingFile, lot.RingOffset, lot.RingCount, ring), TRingResult::Ok);
  return ring;
}

// Writes the record alone and leaves the index as it is, so P must keep its number. Tests use it
// to plant link data that the service would not write.
void WritePointByHand(TDataBase& Base, std::int32_t RecNo, const TPointRecord& P) {
  Base.LockFiles(true);
  EXPECT_TRUE(WritePointRecord(Base.Points, RecNo, P));
  EXPECT_TRUE(Base.UnlockFiles(true));
}

// A parcel record with no ring and no key, for links made by hand.
std::int32_t PutBareLot(TDataBase& Base, const std::string& Number) {
  // RingOffset and RingCount keep their defaults and no key is added: the parcel can be reached by
  // its record number but not by its number.
  TLotRecord lot;
  lot.Number = Number;
  std::int32_t recNo = 0;
  Base.LockFiles(true);
  EXPECT_TRUE(AddLotRecord(Base.Lots, lot, recNo));
  EXPECT_TRUE(Base.UnlockFiles(true));
  return recNo;
}

// Archives a parcel of a small base in place, as a parcel change would.
void ArchiveLotByHand(TDataBase& Base, std::int32_t RecNo) {
  // Takes the key out, marks the record and raises the free count in one write transaction. The
  // ring and the links at its points are left alone, which is why point A of Populate still counts
  // three links with two active parcels.
  Base.LockFiles(true);
  TLotRecord lot;
  ASSERT_TRUE(ReadLotRecord(Base.Lots, RecNo, lot));
  std::string key;
  ASSERT_TRUE(FormatNumberField(lot.Number, Base.LotFormat, key));
  std::int32_t found = 0;
  // The record stays in the file under its number; without its key, a search by number no longer
  // leads to it.
  DeleteKey(Base.LotIndex, found, key);
  ASSERT_TRUE(DBOk);
  lot.Archive = RecordArchived;
  ASSERT_TRUE(WriteLotRecord(Base.Lots, RecNo, lot));
  AddToFreeCount(Base.Lots, 1);
  ASSERT_TRUE(Base.UnlockFiles(true));
}

// The small base most tests use: points A to E (E isolated), parcels L1
// (A, B, C) and L2 (A, C, D) active, L3 (A, B, D) archived. A is the western
// corner of every parcel, so moving it east changes every extent.
struct Parcels {
  // Record numbers, usable in rings and links directly and, less 1, as indexes into
  // Snapshot::Points and Snapshot::Lots.
  std::int32_t A = 0, B = 0, C = 0, D = 0, E = 0;
  std::int32_t L1 = 0, L2 = 0, L3 = 0;
};

// The points go in first because the rings are made of their record numbers. A ring is closed by
// repeating its first point, so L1 has four entries, A, B, C, A, and a change of A has to replace
// two of them. A ends with three links, few enough to stand in the record itself without a chain.
Parcels Populate(TDataBase& Base) {
  Parcels p;
  p.A = PutSmallPoint(Base, "1.1-1", 100.0, 200.0);
  p.B = PutSmallPoint(Base, "1.1-2", 110.0, 200.0);
  p.C = PutSmallPoint(Base, "1.1-3", 110.0, 210.0);
  p.D = PutSmallPoint(Base, "1.1-4", 105.0, 220.0);
  p.E = PutSmallPoint(Base, "1.1-5", 120.0, 230.0);
  auto u = [](std::int32_t n) { return static_cast<std::uint32_t>(n); };
  p.L1 = PutSmallLot(Base, "1.1-1", {u(p.A), u(p.B), u(p.C), u(p.A)});
  p.L2 = PutSmallLot(Base, "1.1-2", {u(p.A), u(p.C), u(p.D), u(p.A)});
  p.L3 = PutSmallLot(Base, "1.1-3", {u(p.A), u(p.B), u(p.D), u(p.A)});
  ArchiveLotByHand(Base, p.L3);
  return p;
}

// A packed date between two taken around a change.
void ExpectNow(TPackedDateTime Stamp, TPackedDateTime Before, TPackedDateTime After) {
  // If the stamp and both clock readings were 0, the two bounds would hold, so an unset date needs
  // the third check.
  EXPECT_GE(Stamp, Before);
  EXPECT_LE(Stamp, After);
  EXPECT_NE(Stamp, 0u);
}

class PointsServiceTest : public ::testing::Test {
 protected:
  // googletest calls this after the members below are built, so making the base happens before the
  // application is ensured.
  void SetUp() override { platform::EnsureApplication(); }
  // Also runs when a fatal check ended the test early, so a fault left armed cannot strike the
  // next test.
  void TearDown() override { platform::DisarmFault(); }

  // The order of the members matters: the base needs the folder's path and the service needs the
  // base. They are destroyed in reverse, so the base is gone before its folder.
  ScratchFolder dir;
  std::unique_ptr<TDataBase> base = MakeSmallBase(dir.Path(), kClient);
  TPointsService service{*base};
};

// --- Lookups ---------------------------------------------------------------------

TEST_F(PointsServiceTest, LookupsFindKeysNotTexts) {
  ASSERT_EQ(base->Error, 0);
  TPointGClass point;
  // An empty index: nothing anywhere.
  EXPECT_FALSE(service.FindPointEx("1.1-1", point, false));
  EXPECT_FALSE(service.FirstPoint(point));
  EXPECT_FALSE(service.LastPoint(point));
  EXPECT_FALSE(service.StepPoint("1.1-1", 0, point));
  EXPECT_FALSE(service.HasNextPoint("1.1-1"));
  EXPECT_FALSE(service.HasPreviousPoint("1.1-1"));
  EXPECT_EQ(service.NextFreePointNumber(PointKeyOf("1.1-1")), 1);

  // In key order these are a, b, c, d. The gap between 1.1-2 and 1.1-10 lets 1.1-3 stand for a
  // missing number with neighbours on both sides.
  const std::int32_t a = PutSmallPoint(*base, "1.1-1", 1, 1);
  const std::int32_t b = PutSmallPoint(*base, "1.1-2", 2, 2);
  const std::int32_t c = PutSmallPoint(*base, "1.1-10", 3, 3);
  const std::int32_t d = PutSmallPoint(*base, "1.2-5", 4, 4);

  // FindPoint takes a key: the typed text finds nothing, its key does.
  EXPECT_EQ(service.FindPoint("1.1-10"), -1);
  EXPECT_EQ(service.FindPoint(PointKeyOf("1.1-10")), c);
  EXPECT_EQ(service.FindPoint(PointKeyOf("1.1-10") + "tail"), c) << "cut to 19 characters";
  EXPECT_EQ(service.FindPoint(PointKeyOf("1.1-3")), -1);

  const struct {
    const char* Number;
    bool Exact;
    std::int32_t Want;  // 0: none
  } finds[] = {
      {"1.1-10", true, c},  {"1.1-3", true, 0},
      {"1.1-3", false, c},  // keys order the running number as a number
      {"1.1-1", false, a},  {"9.9-9", false, d},  // past the last key: the last
      {"0.0-0", false, a},  {"bad text!", false, 0},
  };
  // Without Exact the answer is the first key not below the one asked for, so 1.1-3 gives 1.1-10.
  // A text that cannot be made into a key finds nothing even then.
  for (const auto& f : finds) {
    SCOPED_TRACE(std::string(f.Number) + (f.Exact ? " exact" : ""));
    TPointGClass found;
    EXPECT_EQ(service.FindPointEx(f.Number, found, f.Exact), f.Want != 0);
    if (f.Want != 0) {
      EXPECT_EQ(found.RecNo, f.Want);
      // A right record number is not enough: the record itself must have been loaded too.
      EXPECT_EQ(found.Rec, ReadBack(*base, f.Want));
    }
  }
  ASSERT_TRUE(service.FirstPoint(point));
  EXPECT_EQ(point.RecNo, a);
  ASSERT_TRUE(service.LastPoint(point));
  EXPECT_EQ(point.RecNo, d);

  // The count starts at the point that an inexact search would give. From 1.1-1 two steps lead to
  // 1.1-10 and three to 1.2-5; a fourth runs off the end and gives nothing instead of stopping at
  // the last point. 9.9-9 starts at 1.2-5, so one step back is 1.1-10.
  const struct {
    const char* Number;
    std::int32_t Steps;
    std::int32_t Want;
  } steps[] = {
      {"1.1-1", 0, a},  {"1.1-3", 0, c},  {"1.1-1", 2, c},   {"1.1-1", 3, d},
      {"1.1-1", 4, 0},  {"1.1-1", -1, 0}, {"1.2-5", -3, a},  {"1.2-5", -4, 0},
      {"9.9-9", 0, d},  {"9.9-9", -1, c}, {"9.9-9", 1, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.Number) + " " + std::to_string(s.Steps));
    TPointGClass found;
    EXPECT_EQ(service.StepPoint(s.Number, s.Steps, found), s.Want != 0);
    if (s.Want != 0) {
      EXPECT_EQ(found.RecNo, s.Want);
    }
  }

  // The number need not exist. 1.1-3 lies between 1.1-2 and 1.1-10 and has both neighbours, while
  // 9.9-9 lies past the last key and has only a previous one.
  const struct {
    const char* Number;
    bool Next;
    bool Previous;
  } neighbours[] = {
      {"1.1-1", true, false}, {"1.1-2", true, true}, {"1.2-5", false, true},
      {"1.1-3", true, true},  {"0.0-1", true, false}, {"9.9-9", false, true},
  };
  for (const auto& n : neighbours) {
    SCOPED_TRACE(n.Number);
    EXPECT_EQ(service.HasNextPoint(n.Number), n.Next);
    EXPECT_EQ(service.HasPreviousPoint(n.Number), n.Previous);
  }

  // Only the part of the key before the running number counts. 1.1-1 and 1.1-777 both give 11, one
  // more than the greatest number present; the gap from 3 to 9 is not filled.
  const struct {
    const char* Number;
    std::int32_t Want;
  } frees[] = {
      {"1.1-1", 11},  // the greatest running number of 1.1 is 10
      {"1.1-777", 11}, {"1.2-1", 6},
      {"1.3-1", 1},  // no point in 1.3; the key before it belongs to 1.2
      {"0.9-1", 1},  {"9.9-1", 1},
  };
  for (const auto& f : frees) {
    SCOPED_TRACE(f.Number);
    EXPECT_EQ(service.NextFreePointNumber(PointKeyOf(f.Number)), f.Want);
  }
  (void)b;
}

TEST_F(PointsServiceTest, ReadingOutsideTheFileFailsQuietly) {
  const std::int32_t a = PutSmallPoint(*base, "1.1-1", 1, 2);
  TPointRecord point;
  EXPECT_TRUE(service.ReadPoint(a, point));
  EXPECT_EQ(point.Number, "1.1-1");
  EXPECT_EQ(service.ReadPointNumber(a), "1.1-1");
  // Record 0 belongs to the file and not to a point, and a + 1 is the first number past the end;
  // both are refused like the plainly wrong ones.
  for (const std::int32_t bad : {0, -1, a + 1, 1000000}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(service.ReadPoint(bad, point));
    EXPECT_EQ(service.ReadPointNumber(bad), "");
  }
}

// --- Parcels of a point ------------------------------------------------------------

TEST_F(PointsServiceTest, ReadPointLotsReadsFourInlineLinksAndAChainOfFive) {
  std::vector<std::int32_t> lots;
  for (int i = 1; i <= 5; ++i) lots.push_back(PutBareLot(*base, "2.1-" + std::to_string(i)));
  const std::int32_t p = PutSmallPoint(*base, "1.1-1", 1, 1);

  TPointRecord four = ReadBack(*base, p);
  // The record is changed in memory only. ReadPointLots works from the record it is given, so the
  // stored point can stay without links.
  four.LinkCount = 4;
  for (int i = 0; i < 4; ++i) four.Links[i] = static_cast<std::uint32_t>(lots[i]);
  TObjList found;
  ASSERT_TRUE(service.ReadPointLots(four, found));
  ASSERT_EQ(found.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(found.ItemAs<TLotClass>(i)->RecNo, lots[i]);
    EXPECT_EQ(found.ItemAs<TLotClass>(i)->Rec, ReadLotBack(*base, lots[i]));
  }

  // Five links: the chain, built as the link writer builds it, newest first.
  std::uint32_t next = LinkChainEnd;
  // Each new node points to the one appended before it, and the first holds the end mark. After
  // the loop next is the node of the fifth parcel, so the chain reads 2.1-5, 2.1-4 and so on down
  // to 2.1-1.
  for (int i = 0; i < 5; ++i) {
    std::uint32_t at = 0;
    ASSERT_TRUE(AppendLinkNode(base->LinkFile, {static_cast<std::uint32_t>(lots[i]), next}, at));
    next = at;
  }
  TPointRecord five = four;
  five.LinkCount = 5;
  // With more than four links, Links[0] is no parcel number but the offset of the chain's first
  // node in the link file.
  five.Links = {next, 0, 0, 0};
  // found still holds the four entries of the first read. The count of five below shows that the
  // list is emptied first, unlike the one given to ListIsolatedPoints.
  ASSERT_TRUE(service.ReadPointLots(five, found));
  ASSERT_EQ(found.Count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(found.ItemAs<TLotClass>(i)->RecNo, lots[4 - i]);
    EXPECT_EQ(found.ItemAs<TLotClass>(i)->Rec.Number, "2.1-" + std::to_string(5 - i));
  }
}

TEST_F(PointsServiceTest, DamagedLinksEndTheReadWithoutACrash) {
  const std::int32_t lot = PutBareLot(*base, "2.1-1");
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  // Its next offset, 4096, lies outside the small file, and the second node leads here. A walk
  // from the second node therefore gives two parcels before it breaks off.
  ASSERT_TRUE(AppendLinkNode(base->LinkFile, {static_cast<std::uint32_t>(lot), 4096}, first));
  ASSERT_TRUE(AppendLinkNode(base->LinkFile, {static_cast<std::uint32_t>(lot), first}, second));
  std::uint32_t loop = 0;
  // Appended third, this node lands at offset 16, which is also the next offset it carries: it
  // points to itself. The check below makes sure of that, as the case would otherwise test
  // something else.
  ASSERT_TRUE(AppendLinkNode(base->LinkFile, {static_cast<std::uint32_t>(lot), 16}, loop));
  ASSERT_EQ(loop, 16u);

  const struct {
    const char* Name;
    std::uint16_t Count;
    std::array<std::uint32_t, 4> Links;
    // The expected answer of ReadPointLots: true when all links could be followed, even if one
    // names a parcel that has no record.
    bool Whole;
    // The parcels expected in the list, also when the answer is false: what was read before the
    // damage stays there.
    std::vector<std::int32_t> Lots;
  } cases[] = {
      {"head outside the file", 5, {800, 0, 0, 0}, false, {}},
      {"a next outside the file", 6, {second, 0, 0, 0}, false, {lot, lot}},
      {"a chain that comes back", 7, {loop, 0, 0, 0}, false, {lot}},
      {"the greatest count", 65535, {0xFFFFFFF8u, 0, 0, 0}, false, {}},
      // A link beyond Dzialki.dat still gives its entry, with an empty record.
      {"parcel beyond the file", 2, {static_cast<std::uint32_t>(lot), 999, 0, 0}, true, {lot, 999}},
      {"parcel number beyond the signed range", 1, {0x80000001u, 0, 0, 0}, true,
       {static_cast<std::int32_t>(0x80000001u)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPointRecord point;
    point.LinkCount = c.Count;
    point.Links = c.Links;
    TObjList found;
    EXPECT_EQ(service.ReadPointLots(point, found), c.Whole);
    ASSERT_EQ(found.Count(), static_cast<std::int32_t>(c.Lots.size()));
    for (std::size_t i = 0; i < c.Lots.size(); ++i) {
      const TLotClass* item = found.ItemAs<TLotClass>(static_cast<std::int32_t>(i));
      EXPECT_EQ(item->RecNo, c.Lots[i]);
      EXPECT_EQ(item->Rec.Number, c.Lots[i] == lot ? "2.1-1" : "");
    }
  }
}

// --- Scans ---------------------------------------------------------------------------

TEST_F(PointsServiceTest, IsolatedPointsAreTheActiveOnesWithoutLinks) {
  const Parcels p = Populate(*base);
  const std::int32_t f = PutSmallPoint(*base, "1.1-6", 1, 1);
  // 1.1-6 has no links either, so its archive mark is the one thing that keeps it out of the list.
  ASSERT_EQ(service.DeletePoint("1.1-6", 0, false, nullptr), 0);
  TIntList isolated;
  isolated.Add(-5);  // the list is appended to
  ASSERT_TRUE(service.ListIsolatedPoints(isolated));
  ASSERT_EQ(isolated.Count(), 2);
  EXPECT_EQ(isolated.Get(0), -5);
  EXPECT_EQ(isolated.Get(1), p.E);
  (void)f;
}

// Blocks of 1000 records: a file of exactly one block, and one more record.
TEST_F(PointsServiceTest, ScansReadEveryRecordAcrossBlockEnds) {
  // Record 0 takes a place in the first block, so 999 points fill a block of 1000 exactly and the
  // 1000th point opens the next one; 2001 points reach into a third.
  for (const int count : {999, 1000, 1001, 2001}) {
    SCOPED_TRACE(count);
    ScratchFolder folder;
    auto big = MakeSmallBase(folder.Path(), kClient, false);
    big->LockFiles(true);
    // Odd records are active and even ones archived, so both scans find something on either side
    // of a block end. The same number can repeat because AddPointRecord is called directly, past
    // the service's check of numbers.
    for (int i = 1; i <= count; ++i) {
      TPointRecord r;
      r.Number = "1.1-1";
      r.Archive = i % 2 == 0 ? RecordArchived : RecordActive;
      std::int32_t recNo = 0;
      ASSERT_TRUE(AddPointRecord(big->Points, r, recNo));
    }
    ASSERT_TRUE(big->UnlockFiles(true));
    TPointsService scan(*big);
    TIntList isolated;
    ASSERT_TRUE(scan.ListIsolatedPoints(isolated));
    // For 1001 points the active ones are 1, 3, up to 1001: (1001 + 1) / 2 = 501, the last being
    // 1001, and 500 are archived. For 1000 points there are 500 of each and the last active one is
    // 999.
    EXPECT_EQ(isolated.Count(), (count + 1) / 2);
    EXPECT_EQ(isolated.Get(isolated.Count() - 1), count % 2 == 1 ? count : count - 1);
    TObjList history;
    ASSERT_TRUE(scan.ReadPointHistory("1.1-1", history));
    EXPECT_EQ(history.Count(), count / 2);
    EXPECT_EQ(history.ItemAs<TPointGClass>(0)->RecNo, 2);
  }
}

TEST_F(PointsServiceTest, ScanThatCannotReadItsBlockFails) {
  Populate(*base);
  // Armed after Populate, so that the setup is not hit. The one scope covers both scans, and each
  // of them has to report the failed read.
  platform::FaultScope fault({platform::FaultOp::Read, 1, true, PointsDataFileName});
  TIntList isolated;
  EXPECT_FALSE(service.ListIsolatedPoints(isolated));
  TObjList history;
  EXPECT_FALSE(service.ReadPointHistory("1.1-1", history));
}

TEST_F(PointsServiceTest, HistoryHoldsTheArchivedVersionsOfExactlyThisNumber) {
  const Parcels p = Populate(*base);
  TObjList history;
  ASSERT_TRUE(service.ReadPointHistory("1.1-1", history));
  EXPECT_EQ(history.Count(), 0) << "never changed";

  TPointRecord old = ReadBack(*base, p.A);
  TPointRecord first = old;
  // Moving X makes a new version. ModifyPoint writes the stored values back into first, which is
  // why first can serve as the old record of the second change.
  first.X += 1;
  ASSERT_EQ(service.ModifyPoint(first, old, true, nullptr, 1000, -1), 0);
  TPointRecord second = first;
  second.Y += 1;
  ASSERT_EQ(service.ModifyPoint(second, first, true, nullptr, 1000, -1), 0);
  const std::int32_t current = service.FindPoint(PointKeyOf("1.1-1"));

  ASSERT_TRUE(service.ReadPointHistory("1.1-1", history));
  ASSERT_EQ(history.Count(), 2);
  // Versions come in record order, oldest first: p.A with X 100, then the one with X 101 and Y
  // 200. The current version, with Y 201, is not part of the history.
  EXPECT_EQ(history.ItemAs<TPointGClass>(0)->RecNo, p.A);
  EXPECT_EQ(history.ItemAs<TPointGClass>(0)->Rec.X, 100.0);
  EXPECT_EQ(history.ItemAs<TPointGClass>(1)->Rec.X, 101.0);
  EXPECT_EQ(history.ItemAs<TPointGClass>(1)->Rec.Y, 200.0);
  for (int i = 0; i < 2; ++i) {
    const TPointGClass* version = history.ItemAs<TPointGClass>(i);
    EXPECT_EQ(version->Rec, ReadBack(*base, version->RecNo));
    EXPECT_NE(version->RecNo, current);
  }
  // Another spelling of the same number is another number field.
  TObjList other;
  ASSERT_TRUE(service.ReadPointHistory("0001.1-1", other));
  EXPECT_EQ(other.Count(), 0);
}

// --- Add -------------------------------------------------------------------------------

TEST_F(PointsServiceTest, AddPointStampsRoundsAndIndexesTheNewRecord) {
  Populate(*base);
  const Snapshot before = Take(*base);
  TPointRecord point;
  point.Number = "1.1-9";
  // With the factor 1000 a value is rounded to the nearest thousandth: 1.23456 becomes 1.235 and
  // -1.23451 becomes -1.235. The values are chosen so that cutting off the decimals would give
  // -1.234 and rounding down 1.234.
  point.X = 1.23456;
  point.Y = -1.23451;
  point.NumberX = 2.0006;
  point.NumberY = -2.0006;
  point.Stabilised = 3;
  point.Feature = 4;
  point.LinkCount = 2;   // the caller's links are not taken
  point.Archived = 99;
  point.Created = 99;
  TPackedDateTime t0 = 0;
  NowPackedDateTime(t0);
  ASSERT_EQ(service.AddPoint(point, 42, true, nullptr, 1000), kPointWritten);
  TPackedDateTime t1 = 0;
  NowPackedDateTime(t1);
  EXPECT_EQ(service.Error, 0);

  // Records are appended, so the new one follows the last of the snapshot: with five points it is
  // number 6.
  const std::int32_t recNo = static_cast<std::int32_t>(before.Points.size()) + 1;
  EXPECT_EQ(service.FindPoint(PointKeyOf("1.1-9")), recNo);
  const TPointRecord stored = ReadBack(*base, recNo);
  EXPECT_EQ(stored, point) << "the caller's record is what was written";
  EXPECT_EQ(stored.X, 1.235);
  EXPECT_EQ(stored.Y, -1.235);
  EXPECT_EQ(stored.NumberX, 2.001);
  EXPECT_EQ(stored.NumberY, -2.001);
  EXPECT_EQ(stored.Stabilised, 3);
  EXPECT_EQ(stored.Feature, 4);
  EXPECT_EQ(stored.Archive, RecordActive);
  EXPECT_EQ(stored.LinkCount, 0);
  EXPECT_EQ(stored.Document, 42u);
  EXPECT_EQ(stored.CreatedBy, kClient);
  EXPECT_EQ(stored.ModifiedBy, kClient);
  // A new point gets one stamp for Created, Modified and Changed, and the caller's 99 in Created
  // and Archived must be gone.
  ExpectNow(stored.Created, t0, t1);
  EXPECT_EQ(stored.Modified, stored.Created);
  EXPECT_EQ(stored.Changed, stored.Created);
  EXPECT_EQ(stored.Archived, 0u);

  Snapshot after = Take(*base);
  // With the new record and its key taken out, the base must equal the one before, including the
  // free counts and the parcels.
  after.Points.pop_back();
  std::erase_if(after.PointKeys, [&](const auto& k) { return k.second == recNo; });
  ExpectSame(before, after);
}

TEST_F(PointsServiceTest, AddPointOfAnExistingOrBadNumberWritesNothing) {
  Populate(*base);
  const Snapshot before = Take(*base);
  const struct {
    const char* Number;
    bool Check;
    int Want;
  } cases[] = {
      {"1.1-1", true, kPointNumberExists},
      {" 1.1-1", false, kPointNumberExists},  // another spelling, and without Check
      {"1.2.3", true, kPointNumberInvalid},
      {"1.1-12345678", true, kPointNumberInvalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Number);
    TPointRecord point;
    point.Number = c.Number;
    EXPECT_EQ(service.AddPoint(point, 1, c.Check, nullptr, 1000), c.Want);
    // One snapshot serves all the cases because a refused add leaves the base as it was; a case
    // that did write would show in the later ones too.
    ExpectSame(before, Take(*base));
  }
}

TEST_F(PointsServiceTest, NumberHeldInTheLockFileGives2AndWritesNothing) {
  const Parcels p = Populate(*base);
  // A second client on the same folder reserves 1.1-9 without writing a point. The refusal
  // therefore comes from the lock file and not from the index.
  TLockManager other(base->Directory, 99);
  ASSERT_TRUE(other.Register());
  std::vector<std::string> held{"1.1-9"};
  ASSERT_TRUE(other.LockPointNames(held));
  const Snapshot before = Take(*base);

  TObjList conflicts;
  TPointRecord point;
  point.Number = "1.1-9";
  EXPECT_EQ(service.AddPoint(point, 1, true, &conflicts, 1000), kPointNumberLocked);
  ASSERT_EQ(conflicts.Count(), 1);
  EXPECT_EQ(conflicts.ItemAs<TErrorElem>(0)->ClientId, 99);
  EXPECT_EQ(conflicts.ItemAs<TErrorElem>(0)->Index, 0);
  ExpectSame(before, Take(*base));

  TPointRecord old = ReadBack(*base, p.A);
  TPointRecord renamed = old;
  renamed.Number = "1.1-9";
  EXPECT_EQ(service.ModifyPoint(renamed, old, true, &conflicts, 1000, -1), kPointNumberLocked);
  // Still one entry after the second refusal: the list is filled anew for each call and does not
  // grow.
  EXPECT_EQ(conflicts.Count(), 1);
  ExpectSame(before, Take(*base));

  // Delete: the conflict is told through the list only.
  std::vector<std::string> alsoHeld{"1.1-2"};
  ASSERT_TRUE(other.LockPointNames(alsoHeld));
  EXPECT_EQ(service.DeletePoint("1.1-2", 1, true, &conflicts), 0);
  EXPECT_EQ(conflicts.Count(), 1);
  ExpectSame(before, Take(*base));
}

// --- Modify ------------------------------------------------------------------------------

TEST_F(PointsServiceTest, MovingOnlyTheNumberRewritesTheSameRecord) {
  const Parcels p = Populate(*base);
  const Snapshot before = Take(*base);
  const TPointRecord old = ReadBack(*base, p.A);
  TPointRecord moved = old;
  // A change of NumberX, NumberY and Justification alone is a minor one: the record is written
  // over in place, without an archived version or a new record number.
  moved.NumberX = 101.5;
  moved.NumberY = 201.25;
  moved.Justification = -3;
  moved.Created = 77;  // the caller's stamps are not taken
  moved.LinkCount = 0;
  TPackedDateTime t0 = 0;
  NowPackedDateTime(t0);
  ASSERT_EQ(service.ModifyPoint(moved, old, true, nullptr, 1000, 15), kPointWritten);
  TPackedDateTime t1 = 0;
  NowPackedDateTime(t1);

  EXPECT_EQ(service.FindPoint(PointKeyOf("1.1-1")), p.A);
  const TPointRecord stored = ReadBack(*base, p.A);
  // ModifyPoint brings the caller's record up to what was stored, so the made-up Created and
  // LinkCount in moved have been replaced as well.
  EXPECT_EQ(stored, moved);
  TPointRecord want = old;
  want.NumberX = 101.5;
  want.NumberY = 201.25;
  want.Justification = -3;
  want.Document = 15;
  want.ModifiedBy = kClient;
  want.Modified = stored.Modified;
  ExpectNow(stored.Modified, t0, t1);
  EXPECT_EQ(stored, want);
  EXPECT_EQ(stored.LinkCount, 3);
  EXPECT_EQ(stored.Changed, 0u) << "a minor change keeps the last significant change";

  Snapshot after = Take(*base);
  // Puts the old record back into the second snapshot, so that the comparison covers the rest of
  // the base.
  after.Points[p.A - 1] = old;
  ExpectSame(before, after);

  // Document below 0 keeps the stored one; a factor below 0 rounds nothing,
  // one of 0 leaves the value too.
  for (const std::int32_t factor : {-1, 0}) {
    SCOPED_TRACE(factor);
    const TPointRecord current = ReadBack(*base, p.A);
    TPointRecord again = current;
    // Gives 101.00049 and then 102.00049, a new value in each pass, so a write that did not happen
    // would show. Rounding to thousandths would have dropped the last digits.
    again.NumberX = 102.00049 + factor;
    ASSERT_EQ(service.ModifyPoint(again, current, false, nullptr, factor, -1), kPointWritten);
    const TPointRecord written = ReadBack(*base, p.A);
    EXPECT_EQ(written.NumberX, 102.00049 + factor);
    EXPECT_EQ(written.Document, 15u);
  }
  EXPECT_EQ(service.FindPoint(PointKeyOf("1.1-1")), p.A);
}

TEST_F(PointsServiceTest, MinorChangeOfANumberNotInTheIndexWritesNothing) {
  const Parcels p = Populate(*base);
  const Snapshot before = Take(*base);
  TPointRecord ghost = ReadBack(*base, p.A);
  // The stored point is found through the key of the old number. With no such key there is nothing
  // to write over, and the answer is the same as after a successful write, so the caller cannot
  // tell the two apart.
  ghost.Number = "7.7-7";
  TPointRecord moved = ghost;
  moved.NumberX = 5;
  EXPECT_EQ(service.ModifyPoint(moved, ghost, true, nullptr, 1000, 1), kPointWritten);
  ExpectSame(before, Take(*base));
}

TEST_F(PointsServiceTest, MovedPointGetsANewRecordAndEveryActiveRingNamesIt) {
  const Parcels p = Populate(*base);
  const Snapshot before = Take(*base);
  const TPointRecord old = ReadBack(*base, p.A);
  TPointRecord moved = old;
  moved.X = 100.0009;  // rounds to 100.001: a change the rounding keeps
  moved.Created = 5;
  TPackedDateTime t0 = 0;
  NowPackedDateTime(t0);
  ASSERT_EQ(service.ModifyPoint(moved, old, true, nullptr, 1000, 31), kPointWritten);
  TPackedDateTime t1 = 0;
  NowPackedDateTime(t1);
  EXPECT_EQ(service.Error, 0);

  // A moved point is appended as a new record and the index now leads to it; the old record stays
  // behind as the archived version.
  const std::int32_t fresh = static_cast<std::int32_t>(before.Points.size()) + 1;
  EXPECT_EQ(service.FindPoint(PointKeyOf("1.1-1")), fresh);
  const TPointRecord stored = ReadBack(*base, fresh);
  EXPECT_EQ(stored, moved);
  TPointRecord want = old;
  want.X = 100.001;
  want.Document = 31;
  want.ModifiedBy = kClient;
  want.Modified = stored.Modified;
  want.Changed = stored.Modified;
  ExpectNow(stored.Modified, t0, t1);
  EXPECT_EQ(stored, want) << "links and creation stamps carried over";
  EXPECT_EQ(stored.LinkCount, 3);

  const TPointRecord archived = ReadBack(*base, p.A);
  // The archived version keeps its own Document; 31 goes to the new version only. Its Archived
  // stamp equals the new version's Modified, so the two can be matched.
  TPointRecord wantOld = old;
  wantOld.Archive = RecordArchived;
  wantOld.ArchivedBy = kClient;
  wantOld.Archived = stored.Modified;
  wantOld.LinkCount = 0;
  EXPECT_EQ(archived, wantOld) << "the link bytes stay, the count is 0";

  auto u = [](std::int32_t n) { return static_cast<std::uint32_t>(n); };
  EXPECT_EQ(RingOf(*base, p.L1), (std::vector<std::uint32_t>{u(fresh), u(p.B), u(p.C), u(fresh)}));
  EXPECT_EQ(RingOf(*base, p.L2), (std::vector<std::uint32_t>{u(fresh), u(p.C), u(p.D), u(fresh)}));
  // L1 spanned X from 100 to 110 with A as its western corner, so MinX follows A to 100.001 while
  // MaxX, given by B and C, stays.
  TLotRecord l1 = before.Lots[p.L1 - 1];
  l1.Extent.MinX = 100.001;
  EXPECT_EQ(ReadLotBack(*base, p.L1), l1) << "only the extent changes; no stamps";
  TLotRecord l2 = before.Lots[p.L2 - 1];
  l2.Extent.MinX = 100.001;
  EXPECT_EQ(ReadLotBack(*base, p.L2), l2);

  Snapshot after = Take(*base);
  EXPECT_EQ(after.PointFree, before.PointFree + 1);
  EXPECT_EQ(after.Rings.size(), before.Rings.size()) << "rings rewritten in place";
  // The archived parcel keeps the old record number in its ring.
  EXPECT_EQ(RingOf(*base, p.L3), (std::vector<std::uint32_t>{u(p.A), u(p.B), u(p.D), u(p.A)}));
  // Its extent stays too: an archived parcel goes on describing the point as it was.
  EXPECT_EQ(after.Lots[p.L3 - 1], before.Lots[p.L3 - 1]);
  EXPECT_EQ(after.LotKeys, before.LotKeys);
}

TEST_F(PointsServiceTest, SignificantChangeTakesTheLinksAsStoredNotTheCallersCopy) {
  const Parcels p = Populate(*base);
  TPointRecord stale = ReadBack(*base, p.A);
  // The stored record has three links. If this copy's count were trusted, the new version would
  // lose two links and the ring of L2 would go on naming the old record.
  stale.LinkCount = 1;  // read before two parcels were added to the point
  stale.Created = 1234;
  TPointRecord renamed = stale;
  renamed.Number = "1.1-20";
  ASSERT_EQ(service.ModifyPoint(renamed, stale, true, nullptr, 1000, -1), kPointWritten);
  const std::int32_t fresh = service.FindPoint(PointKeyOf("1.1-20"));
  ASSERT_GT(fresh, 0);
  EXPECT_EQ(service.FindPoint(PointKeyOf("1.1-1")), -1);
  const TPointRecord stored = ReadBack(*base, fresh);
  EXPECT_EQ(stored.LinkCount, 3);
  EXPECT_EQ(stored.Created, 0u);
  // A document below 0 keeps the stored one, which is 0 for a point of Populate.
  EXPECT_EQ(stored.Document, 0u);
  // A new number with the same coordinates gives the same extents: no parcel
  // record is written, every active ring names the new record.
  EXPECT_EQ(RingOf(*base, p.L1)[0], static_cast<std::uint32_t>(fresh));
  EXPECT_EQ(RingOf(*base, p.L2)[3], static_cast<std::uint32_t>(fresh));
}

TEST_F(PointsServiceTest, NewNumberThatExistsGives1AndWritesNothing) {
  const Parcels p = Populate(*base);
  const Snapshot before = Take(*base);
  const TPointRecord old = ReadBack(*base, p.A);
  TPointRecord renamed = old;
  renamed.Number = "1.1-2";
  renamed.X += 5;
  EXPECT_EQ(service.ModifyPoint(renamed, old, true, nullptr, 1000, -1), kPointNumberExists);
  // Switching Check off does not let a duplicate number through.
  EXPECT_EQ(service.ModifyPoint(renamed, old, false, nullptr, 1000, -1), kPointNumberExists);
  renamed.Number = "1.2.3";
  EXPECT_EQ(service.ModifyPoint(renamed, old, true, nullptr, 1000, -1), kPointNumberInvalid);
  ExpectSame(before, Take(*base));

  // Another spelling of its own number is no other point: a significant change.
  renamed = old;
  renamed.Number = " 1.1-1";
  ASSERT_EQ(service.ModifyPoint(renamed, old, true, nullptr, 1000, -1), kPointWritten);
  EXPECT_EQ(service.FindPoint(PointKeyOf("1.1-1")), static_cast<std::int32_t>(before.Points.size()) + 1);
}

TEST_F(PointsServiceTest, SignificantChangeOfANumberNotInTheIndexAddsAPoint) {
  Populate(*base);
  TPointRecord ghost;
  ghost.Number = "7.7-7";
  ghost.Document = 8;
  ghost.LinkCount = 2;
  TPointRecord placed = ghost;
  placed.X = 3;
  ASSERT_EQ(service.ModifyPoint(placed, ghost, true, nullptr, 1000, -1), kPointWritten);
  const std::int32_t recNo = service.FindPoint(PointKeyOf("7.7-7"));
  ASSERT_GT(recNo, 0);
  const TPointRecord stored = ReadBack(*base, recNo);
  // There is no stored version to carry links or a document over from, so the caller's LinkCount
  // of 2 and Document of 8 are dropped. The creation stamps are those of a new point.
  EXPECT_EQ(stored.LinkCount, 0);
  EXPECT_EQ(stored.Document, 0u);
  EXPECT_EQ(stored.CreatedBy, kClient);
  EXPECT_NE(stored.Created, 0u);
  EXPECT_EQ(stored.Changed, stored.Created);
}

// Links naming no parcel record and a ring beyond Polaczen.dat are passed
// over; the other parcels are rewritten.
TEST_F(PointsServiceTest, SignificantChangeSkipsLinksAndRingsOutsideTheirFiles) {
  const Parcels p = Populate(*base);
  TLotRecord lost = ReadLotBack(*base, p.L2);
  // An offset far past the end of the ring file: the ring of L2 cannot be read, and the parcel
  // record is expected to stay exactly as written here.
  lost.RingOffset = 1u << 20;
  base->LockFiles(true);
  ASSERT_TRUE(WriteLotRecord(base->Lots, p.L2, lost));
  ASSERT_TRUE(base->UnlockFiles(true));
  // L1's ring names a point beyond Punkty.dat in place of C.
  const TLotRecord l1 = ReadLotBack(*base, p.L1);
  const std::vector<std::uint32_t> odd{static_cast<std::uint32_t>(p.A), static_cast<std::uint32_t>(p.B),
                                       5000, static_cast<std::uint32_t>(p.A)};
  // Four entries over four, so RingCount in the parcel record stays right.
  ASSERT_TRUE(WriteRing(base->RingFile, l1.RingOffset, odd));
  TPointRecord old = ReadBack(*base, p.A);
  // Four is the most that stands in the record itself. With five, Links[0] would be taken as the
  // offset of a chain.
  old.LinkCount = 4;
  old.Links[3] = 999;  // beyond Dzialki.dat
  WritePointByHand(*base, p.A, old);

  TPointRecord moved = old;
  moved.X = 99;
  ASSERT_EQ(service.ModifyPoint(moved, old, true, nullptr, 1000, -1), kPointWritten);
  const std::int32_t fresh = service.FindPoint(PointKeyOf("1.1-1"));
  EXPECT_EQ(RingOf(*base, p.L1),
            (std::vector<std::uint32_t>{static_cast<std::uint32_t>(fresh), static_cast<std::uint32_t>(p.B),
                                        5000, static_cast<std::uint32_t>(fresh)}));
  // C is no longer in the ring and 5000 has no record, so only A at (99, 200) and B at (110, 200)
  // count. The extent has no height: Y runs from 200 to 200.
  EXPECT_EQ(ReadLotBack(*base, p.L1).Extent, MakeExtent(99, 200, 110, 200)) << "point 5000 passed over";
  EXPECT_EQ(ReadLotBack(*base, p.L2), lost);
  // The link is passed over but not cleaned up; the new version carries it on as it was.
  EXPECT_EQ(ReadBack(*base, fresh).Links[3], 999u);
}

// A chain that cannot be walked whole hides parcels whose rings would go on
// naming the archived version: the change is refused as a failed read.
TEST_F(PointsServiceTest, SignificantChangeOfAPointWithADamagedChainIsRefused) {
  const Parcels p = Populate(*base);
  TPointRecord old = ReadBack(*base, p.A);
  // Above four, so Links[0], set next, is read as an offset into the link file.
  old.LinkCount = 6;
  old.Links[0] = 1u << 20;  // beyond PunktDz.dat
  WritePointByHand(*base, p.A, old);
  const std::int32_t records = FileLen(base->Points);

  TPointRecord moved = old;
  moved.X = 99;
  // The answer is the same as for a failed write; Error tells the two apart. The checks below show
  // that the refusal came before anything was written.
  EXPECT_EQ(service.ModifyPoint(moved, old, true, nullptr, 1000, -1), kChangeWriteFailed);
  EXPECT_EQ(service.Error, DBErrRead);
  EXPECT_EQ(service.FindPoint(PointKeyOf("1.1-1")), p.A);
  EXPECT_EQ(ReadBack(*base, p.A), old);
  EXPECT_EQ(base->Points.Header.FreeCount, 0);
  EXPECT_EQ(RingOf(*base, p.L1).front(), static_cast<std::uint32_t>(p.A));
  EXPECT_EQ(FileLen(base->Points), records) << "nothing appended";
}

// --- Delete -----------------------------------------------------------------------------

TEST_F(PointsServiceTest, DeletePointArchivesInPlaceAndLeavesTheParcels) {
  const Parcels p = Populate(*base);
  const Snapshot before = Take(*base);
  // An unknown number and a malformed one both give 0 with nothing written, so 0 does not prove
  // that a point was archived.
  EXPECT_EQ(service.DeletePoint("7.7-7", 3, true, nullptr), 0);
  EXPECT_EQ(service.DeletePoint("1.2.3", 3, true, nullptr), 0);
  ExpectSame(before, Take(*base));

  const TPointRecord old = ReadBack(*base, p.A);
  TPackedDateTime t0 = 0;
  NowPackedDateTime(t0);
  // The number is looked up by its key, so the spelling with a leading blank finds the same point.
  ASSERT_EQ(service.DeletePoint(" 1.1-1", 3, true, nullptr), 0);
  TPackedDateTime t1 = 0;
  NowPackedDateTime(t1);
  const TPointRecord archived = ReadBack(*base, p.A);
  TPointRecord want = old;
  want.Archive = RecordArchived;
  want.ArchivedBy = kClient;
  want.Archived = archived.Archived;
  want.LinkCount = 0;
  want.Document = 3;
  ExpectNow(archived.Archived, t0, t1);
  EXPECT_EQ(archived, want);

  Snapshot after = Take(*base);
  EXPECT_EQ(after.PointFree, before.PointFree + 1);
  // The free count and the record were checked above and are set back here; the key is taken out
  // of the expected state instead. What remains proves that parcels and rings are untouched and
  // still name the archived record.
  after.PointFree = before.PointFree;
  after.Points[p.A - 1] = old;
  Snapshot wantState = before;
  std::erase_if(wantState.PointKeys, [&](const auto& k) { return k.second == p.A; });
  ExpectSame(wantState, after);
}

// --- Failures -----------------------------------------------------------------------------

// A write of the n-th step failing: the change answers 5 and puts back what
// it did. Steps inside the transaction are the record writes, each made to
// reach its file at once; the writes of the transaction's end (headers,
// index pages) come after the change is complete and leave it made.
// Inside a write transaction of the caller's own, the records of the
// changes are kept back and written by the end of that transaction (one
// write for many changes); a failure of that write is the end's to report.
TEST_F(PointsServiceTest, ChangesInsideTheCallersTransactionAreWrittenAndReportedByItsEnd) {
  const std::string file = base->Directory + "Punkty.dat";
  const auto before = std::filesystem::file_size(file);
  // The service's own transaction is nested in this one, so the end of a change does not yet write
  // its records.
  base->LockFiles(true);
  for (const char* number : {"1.1-9", "1.1-10"}) {
    TPointRecord point;
    point.Number = number;
    EXPECT_EQ(service.AddPoint(point, 1, true, nullptr, 1000), kPointWritten) << number;
  }
  // The answers above say written, yet the file has not grown: until the outer transaction ends,
  // the new records exist in memory only.
  EXPECT_EQ(std::filesystem::file_size(file), before);
  EXPECT_TRUE(base->UnlockFiles(true));
  EXPECT_EQ(std::filesystem::file_size(file), before + 2 * PointRecSize);
  TPointGClass found;
  EXPECT_TRUE(service.FindPointEx("1.1-10", found, true));

  base->LockFiles(true);
  TPointRecord point;
  point.Number = "1.1-11";
  EXPECT_EQ(service.AddPoint(point, 1, true, nullptr, 1000), kPointWritten);
  {
    // Armed after AddPoint has answered. The first write it can strike is the one made by the end
    // of the transaction.
    platform::FaultScope fault({platform::FaultOp::Write, 1, false, "Punkty.dat"});
    EXPECT_FALSE(base->UnlockFiles(true));
    EXPECT_TRUE(platform::FaultStruck());
  }
  // The failure is kept by the base and not by the service, whose change had already been reported
  // as made.
  EXPECT_EQ(base->Error, DBErrWrite);
  // Nothing of the record reached the file.
  EXPECT_EQ(std::filesystem::file_size(file), before + 2 * PointRecSize);
}

TEST_F(PointsServiceTest, FailedWriteAtEachStepAnswers5AndPutsTheBaseBack) {
  struct Case {
    const char* Name;
    // Makes the change on the base it is given, so that the same change can be repeated on a fresh
    // base for each failing write.
    std::function<int(TPointsService&, TDataBase&, const Parcels&)> Change;
    // What stays of the change when the Nth write of Filter failed inside
    // the transaction; false when that write belongs to the transaction's
    // end (the change then stays made).
    std::function<bool(const std::string& Filter, std::uint32_t Nth, const Snapshot& Done,
                       Snapshot& Want)>
        Remains;
  };
  auto modify = [](double dx, double dnx) {
    // dx and dnx are captured by value because the lambda is called after modify has returned.
    return [dx, dnx](TPointsService& s, TDataBase& b, const Parcels& p) {
      const TPointRecord old = ReadBack(b, p.A);
      TPointRecord moved = old;
      moved.X += dx;
      moved.NumberX += dnx;
      return s.ModifyPoint(moved, old, true, nullptr, 1000, 9);
    };
  };
  auto onlyFirst = [](const std::string& Filter, std::uint32_t Nth, const Snapshot&, Snapshot&) {
    // These changes write one point record inside the transaction, so only the first write to
    // Punkty can be undone. Want is left as it is: the state before the change.
    return Filter == "Punkty" && Nth == 1;
  };
  const Case cases[] = {
      {"add",
       [](TPointsService& s, TDataBase&, const Parcels&) {
         TPointRecord point;
         point.Number = "1.1-9";
         return s.AddPoint(point, 1, true, nullptr, 1000);
       },
       onlyFirst},
      {"delete", [](TPointsService& s, TDataBase&, const Parcels&) { return s.DeletePoint("1.1-1", 2, true, nullptr); },
       onlyFirst},
      {"minor", modify(0, 0.5), onlyFirst},
      {"significant", modify(0.001, 0),
       [](const std::string& Filter, std::uint32_t Nth, const Snapshot& Done, Snapshot& Want) {
         // A significant change writes two records to each file inside the transaction: the new
         // version and the archived old one, then the rings and the records of L1 and L2. A third
         // write is part of the transaction's end.
         if (Nth > 2) return false;
         // The new version, appended first, cannot be taken out of Punkty.dat.
         TPointRecord appended = Done.Points.back();
         if (Filter == "Punkty") {
           // Its own write failed: nothing stays. The old version's archive
           // failed: the engine refuses to write the new one over as archived.
           if (Nth == 2) Want.Points.push_back(appended);
           return true;
         }
         // When a parcel file fails, both point records are already written. The old version is
         // restored and the appended one is turned into an archived record without links, which
         // raises the free count by one. The date is 1 because the states compared are flattened.
         appended.Archive = RecordArchived;
         appended.Archived = 1;
         appended.ArchivedBy = kClient;
         appended.LinkCount = 0;
         Want.Points.push_back(appended);
         ++Want.PointFree;
         // The second parcel record failed: the first keeps its new extent.
         if (Filter == "Dzialki" && Nth == 2) Want.Lots[0] = Done.Lots[0];
         return true;
       }},
  };
  for (const Case& c : cases) {
    // The change made without a fault, with its dates flattened.
    Snapshot done;
    {
      ScratchFolder folder;
      auto twin = MakeSmallBase(folder.Path(), kClient);
      const Parcels p = Populate(*twin);
      TPointsService s(*twin);
      ASSERT_EQ(c.Change(s, *twin, p), 0) << c.Name;
      done = Flattened(Take(*twin));
    }
    for (const std::string filter : {"Punkty", "Dzialki", "Polaczen"}) {
      // Fails the first matching write, then the second, and so on, each time on a fresh base.
      // Once the fault no longer strikes, the change makes fewer writes than nth; the result must
      // then equal the twin's, and the loop ends. A change that does not write to a file ends at
      // 1.
      for (std::uint32_t nth = 1; nth < 40; ++nth) {
        SCOPED_TRACE(std::string(c.Name) + " " + filter + " write " + std::to_string(nth));
        ScratchFolder folder;
        auto b = MakeSmallBase(folder.Path(), kClient);
        const Parcels p = Populate(*b);
        const Snapshot before = Take(*b);
        TPointsService s(*b);
        int result = 0;
        bool struck = false;
        {
          // The scope encloses the change alone, so the writes of Populate are not counted.
          // FaultStruck is asked before the scope ends.
          platform::FaultScope fault({platform::FaultOp::Write, nth, false, filter});
          result = c.Change(s, *b, p);
          struck = platform::FaultStruck();
        }
        if (!struck) {
          EXPECT_EQ(result, 0);
          EXPECT_EQ(s.Error, 0);
          ExpectSame(done, Flattened(Take(*b)));
          break;
        }
        // A failure at the transaction's end is answered with the same code, although the change
        // then stays made; Want tells the two outcomes apart.
        EXPECT_EQ(result, kChangeWriteFailed);
        EXPECT_EQ(s.Error, DBErrWrite);
        Snapshot want = Flattened(before);
        // A false from Remains means that the change was complete when the write failed, so the
        // full result is expected.
        if (!c.Remains(filter, nth, done, want)) want = done;
        ExpectSame(want, Flattened(Take(*b)));
        EXPECT_EQ(CheckInvariants(b->PointIndex), "");
        // The base goes on: the next change is written.
        TPointRecord next;
        next.Number = "3.3-3";
        EXPECT_EQ(s.AddPoint(next, 0, true, nullptr, 1000), 0);
        EXPECT_GT(s.FindPoint(PointKeyOf("3.3-3")), 0);
        // Fails the test if the loop would run out with the fault still striking; otherwise it
        // would end without the run that succeeds.
        ASSERT_LT(nth, 39u) << "the change never succeeded";
      }
    }
  }
}

}  // namespace
