/*
 * Checks two operations that write a base anew: removing records archived before a limit, and
 * converting a base into another folder through an affine matrix. MakeHistory builds a small base
 * with archived and active versions of the same numbers, and Open opens it with callbacks that
 * collect message boxes and progress captions for the tests to inspect. Successful runs are
 * compared record by record or byte by byte. Runs that fail, are refused or are cancelled must
 * leave the source usable and no new files behind. Byte snapshots of the source need one opening
 * and closing beforehand, because MakeHistory deletes the indexes and the next opening makes them
 * again.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/base_peer.h"
#include "cadbase/database.h"
#include "cadbase/files/links.h"
#include "cadbase/new_file_faults.h"
#include "cadbase/small_base.h"
#include "common/file_bytes.h"
#include "common/peer_process.h"
#include "common/scratch_folder.h"
#include "controls/smallwnd.h"
#include "foundation/errors.h"
#include "foundation/geometry/realgeom.h"
#include "foundation/storage/recordfile.h"
#include "foundation/threads/cancel.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"

namespace {

// The order matters: BaseBytes returns the files in this order, and tests pick them by index, 0
// for parcels, 1 for points, 2 for rings and 3 for links.
const char* const kBaseFiles[] = {LotsDataFileName, PointsDataFileName, RingFileName,
                                  LinkFileName,     LotsIndexFileName,  PointsIndexFileName};

constexpr char kCopyFailed[] = "Błąd podczas tworzenia nowej bazy działek";
constexpr char kArchiveCaption[] = "Usuwanie archiwum";
constexpr char kNoNewBase[] = "Nie można utworzyć nowej bazy działek";

// One message box as the callback in Open received it.
struct Shown {
  std::string Text;
  std::string Caption;
};

// A record file past its engine header (whose change count every writer
// transaction raises).
Bytes Records(const Bytes& File) { return Bytes(File.begin() + std::min<std::size_t>(16, File.size()), File.end()); }

// What a test expects of one record of a rewritten base.
struct LotWant {
  std::string Number;
  std::uint8_t Archive;
  // Point record numbers with the first repeated at the end, as the ring is stored.
  std::vector<std::uint32_t> Ring;
};
struct PointWant {
  std::string Number;
  std::uint8_t Archive;
  // Parcel record numbers in the exact order in which ReadPointLinks gives them; a right set in
  // another order fails.
  std::vector<std::uint32_t> Links;
};

// The members are public because the lambdas of kHostileCases, outside the class, call ChangeLot
// and ChangePoint.
class BaseArchiveTest : public ::testing::Test {
 public:
  void SetUp() override { platform::EnsureApplication(); }
  void TearDown() override { platform::DisarmFault(); }

  // A base with history (record numbers):
  //   points 1 "1-1" (0,0), 2 "1-2" (10,0) archived at 900, 3 "1-3"
  //   (10,10), 4 "1-4" (5,5) archived at 900 and in no ring, 5 "1-4"
  //   (0,10), 6 "1-2" (12,0), the new version of point 2;
  //   parcels 1 "1-1" over 1 2 3 archived at 1000, 2 "1-2" over 1 3 5,
  //   3 "1-1" over 1 6 3 (the new version of parcel 1);
  //   an unreferenced ring before the ring of parcel 2.
  // The indexes are left out: the first opening makes them from the active
  // records. The base passes the check.
  void MakeHistory() {
    {
      auto base = MakeSmallBase(dir.Path(), 7, false);
      ASSERT_EQ(base->Error, 0);
      ASSERT_EQ(PutSmallPoint(*base, "1-1", 0, 0), 1);
      ASSERT_EQ(PutSmallPoint(*base, "1-2", 10, 0), 2);
      ASSERT_EQ(PutSmallPoint(*base, "1-3", 10, 10), 3);
      // Records 4 and 6 start under spare numbers and are renamed further down, as is parcel 3,
      // because the finished history holds "1-4", "1-2" and parcel "1-1" twice each.
      ASSERT_EQ(PutSmallPoint(*base, "1-9", 5, 5), 4);
      ASSERT_EQ(PutSmallPoint(*base, "1-4", 0, 10), 5);
      ASSERT_EQ(PutSmallPoint(*base, "1-8", 12, 0), 6);
      ASSERT_EQ(PutSmallLot(*base, "1-1", {1, 2, 3, 1}), 1);
      base->LockFiles(true);
      std::uint32_t stray = 0;
      // Four point numbers that no parcel refers to. They lie before the rings of parcels 2 and 3,
      // so dropping them moves both of those rings to new offsets.
      ASSERT_TRUE(AppendRing(base->RingFile, std::vector<std::uint32_t>{4, 5, 6, 4}, stray));
      ASSERT_TRUE(base->UnlockFiles(true));
      ASSERT_EQ(PutSmallLot(*base, "1-2", {1, 3, 5, 1}), 2);
      ASSERT_EQ(PutSmallLot(*base, "1-3", {1, 6, 3, 1}), 3);
      base->LockFiles(true);
      // An archived point has no links, so the one to parcel 1 is cleared along with the count.
      // Point 4 needs no such step, since no parcel was ever put over it.
      ChangePoint(*base, 2, [](TPointRecord& p) {
        p.Archive = RecordArchived;
        p.Archived = 900;
        p.LinkCount = 0;
        p.Links = {};
      });
      ChangePoint(*base, 4, [](TPointRecord& p) {
        p.Number = "1-4";
        p.Archive = RecordArchived;
        p.Archived = 900;
      });
      ChangePoint(*base, 6, [](TPointRecord& p) { p.Number = "1-2"; });
      // Points 1 and 3 lie in the rings of parcels 1, 2 and 3. Parcel 1 is about to be archived,
      // and links name active parcels only, so 2 and 3 remain.
      for (const std::int32_t p : {1, 3}) ChangePoint(*base, p, [](TPointRecord& r) { r.Links = {2, 3, 0, 0}; r.LinkCount = 2; });
      ChangeLot(*base, 1, [](TLotRecord& l) {
        l.Archive = RecordArchived;
        l.Archived = 1000;
      });
      ChangeLot(*base, 3, [](TLotRecord& l) { l.Number = "1-1"; });
      // Archived records count as records not in use.
      AddToFreeCount(base->Lots, 1);
      AddToFreeCount(base->Points, 2);
      ASSERT_EQ(DBErrorCode, DBErrNone);
      ASSERT_TRUE(base->UnlockFiles(true));
    }
    for (const char* index : {LotsIndexFileName, PointsIndexFileName}) ASSERT_TRUE(platform::DeleteFile(dir / index));
    // The temporary base closes at the end of this statement. The check guards the tests
    // themselves: if the history were faulty, later failures would say nothing about the operation
    // under test.
    ASSERT_TRUE(Open()->ControlAndRepair(false, false, true, dir / "kontrola.rap", false)) << "a sound base";
    // Tests count the messages shown, so those of the preparation are dropped.
    shown.clear();
  }

  // Rewrites one record in place and touches no index or neighbouring record, which is how the
  // tests make states that the normal writers would not. Call it inside a write transaction. A
  // failed ASSERT here leaves this helper only; the caller goes on.
  static void ChangePoint(TDataBase& Base, std::int32_t RecNo, const std::function<void(TPointRecord&)>& Change) {
    TPointRecord point;
    ASSERT_TRUE(ReadPointRecord(Base.Points, RecNo, point));
    Change(point);
    ASSERT_TRUE(WritePointRecord(Base.Points, RecNo, point));
  }
  static void ChangeLot(TDataBase& Base, std::int32_t RecNo, const std::function<void(TLotRecord&)>& Change) {
    TLotRecord lot;
    ASSERT_TRUE(ReadLotRecord(Base.Lots, RecNo, lot));
    Change(lot);
    ASSERT_TRUE(WriteLotRecord(Base.Lots, RecNo, lot));
  }
  // Runs Change inside a write transaction on a base opened just for it, which is closed again on
  // return.
  void Edit(const std::function<void(TDataBase&)>& Change) {
    auto base = std::make_unique<TDataBase>(dir.Path(), 7, true, true, false, kDefaultLotNumberFormat,
                                            kDefaultPointNumberFormat);
    base->LockFiles(true);
    Change(*base);
    EXPECT_TRUE(base->UnlockFiles(true));
  }

  // An empty Dir means the fixture's own folder. The callbacks capture the fixture, so the
  // returned base must not outlive the test.
  std::unique_ptr<TDataBase> Open(const std::string& Dir = "") {
    TDataBaseNeighbours neighbours;
    // Answers with IDOK at once, so no dialog waits for a user, and keeps the text for the test.
    neighbours.MessageBox = [this](const std::string& Text, const std::string& Caption, unsigned) {
      shown.push_back({Text, Caption});
      return platform::IDOK;
    };
    neighbours.ProgressShown = [this](TProgressWnd& Window) {
      captions.push_back(Window.Caption());
      if (onProgress) onProgress();
    };
    auto base = std::make_unique<TDataBase>(Dir.empty() ? dir.Path() : Dir, 7, true, true, false,
                                            kDefaultLotNumberFormat, kDefaultPointNumberFormat, std::move(neighbours));
    EXPECT_EQ(base->Error, 0);
    return base;
  }

  // Reads the files from the folder, not through a database object; the tests close their own base
  // before they call it.
  std::vector<Bytes> BaseBytes() const {
    std::vector<Bytes> files;
    for (const char* name : kBaseFiles) files.push_back(ReadBytes(dir / name));
    return files;
  }
  std::vector<std::string> FilesLike(const std::string& Folder, const std::string& Mask) const {
    std::vector<platform::FolderEntry> entries;
    platform::ListFolder(Folder, Mask, entries);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
  }

  // The records of the base in Dir against what the test expects.
  void ExpectBase(TDataBase& Base, const std::vector<LotWant>& Lots, const std::vector<PointWant>& Points) {
    Base.LockFiles(false);
    // Records are numbered from 1 and FileLen counts one more than there are records: three
    // parcels give 4.
    ASSERT_EQ(FileLen(Base.Lots), static_cast<std::int32_t>(Lots.size()) + 1);
    ASSERT_EQ(FileLen(Base.Points), static_cast<std::int32_t>(Points.size()) + 1);
    for (std::size_t i = 0; i < Lots.size(); ++i) {
      SCOPED_TRACE("parcel " + std::to_string(i + 1));
      TLotRecord lot;
      ASSERT_TRUE(ReadLotRecord(Base.Lots, static_cast<std::int32_t>(i + 1), lot));
      EXPECT_EQ(lot.Number, Lots[i].Number);
      EXPECT_EQ(lot.Archive, Lots[i].Archive);
      std::vector<std::uint32_t> ring;
      // The ring is fetched through the offset and count in the parcel's record, so a wrong offset
      // is caught as well as a wrong point number.
      EXPECT_EQ(ReadRing(Base.RingFile, lot.RingOffset, lot.RingCount, ring), TRingResult::Ok);
      EXPECT_EQ(ring, Lots[i].Ring);
    }
    for (std::size_t i = 0; i < Points.size(); ++i) {
      SCOPED_TRACE("point " + std::to_string(i + 1));
      TPointRecord point;
      ASSERT_TRUE(ReadPointRecord(Base.Points, static_cast<std::int32_t>(i + 1), point));
      EXPECT_EQ(point.Number, Points[i].Number);
      EXPECT_EQ(point.Archive, Points[i].Archive);
      std::vector<std::uint32_t> links;
      // Gives the links alike whether they fit in the record or run through the link file.
      EXPECT_TRUE(ReadPointLinks(point, Base.LinkFile, links));
      EXPECT_EQ(links, Points[i].Links);
    }
    EXPECT_TRUE(Base.UnlockFiles(false));
  }

  ScratchFolder dir;
  std::vector<Shown> shown;
  std::vector<std::string> captions;
  std::function<void()> onProgress;
};

// --- Archive removal ---------------------------------------------------------------------

struct LimitCase {
  const char* Name;
  // Compared with the archive times of the history, 900 for points 2 and 4 and 1000 for parcel 1.
  TPackedDateTime Limit;
  std::vector<LotWant> Lots;
  std::vector<PointWant> Points;
};

class ArchiveLimit : public BaseArchiveTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ArchiveLimit, KeepsWhatTheLimitAndTheRingsOfKeptParcelsAskAndPassesTheCheck) {
  const LimitCase& c = GetParam();
  MakeHistory();
  auto base = Open();
  const std::int32_t lots = base->LotCount();
  const std::int32_t points = base->PointCount();
  EXPECT_EQ(lots, 2);
  EXPECT_EQ(points, 4);
  // Opening may have shown progress of its own while making the indexes; only the captions of the
  // removal should count.
  captions.clear();
  EXPECT_TRUE(base->DeleteArchive(c.Limit, false));
  // The message after << is evaluated only when the expectation fails, so front() is not called on
  // an empty vector.
  EXPECT_TRUE(shown.empty()) << shown.front().Text;
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ(captions[0], "Usuwanie archiwalnych działek");
  ASSERT_EQ(base->Error, 0) << "open on the new files";
  EXPECT_EQ(base->LotCount(), lots) << "active records all stay";
  EXPECT_EQ(base->PointCount(), points);
  ExpectBase(*base, c.Lots, c.Points);
  EXPECT_TRUE(FilesLike(dir.Path(), "tlk*").empty());
  // The rewritten base must pass the same check as the history it came from, which also covers the
  // indexes that ExpectBase does not look at.
  EXPECT_TRUE(base->ControlAndRepair(false, false, true, dir / "kontrola.rap", false));
  EXPECT_TRUE(shown.empty());
}

// Wanted rings and links use the new record numbers. In Between, point 4 goes, so points 5 and 6
// become 4 and 5 and the ring 1 3 5 1 reads 1 3 4 1. In AfterAll, points 2 and 4 go, so 3, 5 and 6
// become 2, 3 and 4; parcel 3 becomes parcel 2 and its ring 1 6 3 1 reads 1 4 2 1. Links follow
// the parcels in the same way: {2, 3} turns into {1, 2}.
const LimitCase kLimitCases[] = {
    // Earlier than every archived time: everything stays, in its order.
    {"BeforeAll",
     500,
     {{"1-1", 1, {1, 2, 3, 1}}, {"1-2", 0, {1, 3, 5, 1}}, {"1-1", 0, {1, 6, 3, 1}}},
     {{"1-1", 0, {2, 3}}, {"1-2", 1, {}}, {"1-3", 0, {2, 3}}, {"1-4", 1, {}}, {"1-4", 0, {2}}, {"1-2", 0, {3}}}},
    // Between: parcel 1 stays, and with it point 2 that its ring uses,
    // though archived before the limit; point 4 (no ring) goes.
    {"Between",
     950,
     {{"1-1", 1, {1, 2, 3, 1}}, {"1-2", 0, {1, 3, 4, 1}}, {"1-1", 0, {1, 5, 3, 1}}},
     {{"1-1", 0, {2, 3}}, {"1-2", 1, {}}, {"1-3", 0, {2, 3}}, {"1-4", 0, {2}}, {"1-2", 0, {3}}}},
    // Later than all: active records only; the active "1-4" keeps its link,
    // renumbered, while its old version goes.
    {"AfterAll",
     2000,
     {{"1-2", 0, {1, 2, 3, 1}}, {"1-1", 0, {1, 4, 2, 1}}},
     {{"1-1", 0, {1, 2}}, {"1-3", 0, {1, 2}}, {"1-4", 0, {1}}, {"1-2", 0, {2}}}},
};

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Limits, ArchiveLimit, ::testing::ValuesIn(kLimitCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// With nothing left out, the record files hold the same records; only the
// ring file differs (the unreferenced ring is gone).
TEST_F(BaseArchiveTest, LimitBeforeEveryArchivedTimeChangesOnlyTheRingAndLinkFiles) {
  MakeHistory();
  // Makes the index files again before the snapshot, so that all six files exist in it.
  Open().reset();
  const auto before = BaseBytes();
  Open()->DeleteArchive(1, false);
  const auto after = BaseBytes();
  EXPECT_EQ(Records(after[1]), Records(before[1]));
  ASSERT_EQ(after[0].size(), before[0].size());
  // Parcels 2 and 3 name their rings at new offsets; all else is equal.
  Bytes lotsBefore = Records(before[0]);
  Bytes lotsAfter = Records(after[0]);
  // A record starts at rec * LotRecSize in the file, and Records has cut off the first 16 bytes,
  // hence the - 16. Bytes 101 to 104 are the ring offset. Copying them from the new file lets the
  // comparison below cover everything else.
  for (const std::size_t rec : {2u, 3u})
    for (std::size_t k = 101; k < 105; ++k) lotsBefore[rec * LotRecSize - 16 + k] = lotsAfter[rec * LotRecSize - 16 + k];
  EXPECT_EQ(lotsAfter, lotsBefore);
  // The dropped ring {4, 5, 6, 4} is four numbers of 4 bytes, 16 in all.
  EXPECT_EQ(after[2].size() + 16, before[2].size()) << "the unreferenced ring is gone";
  EXPECT_EQ(after[3], before[3]);
}

// A chain of links (more than four) comes out renumbered and whole, made
// anew from the rings as the writers make it: the newest link at the head.
TEST_F(BaseArchiveTest, ChainOfLinksIsRenumbered) {
  MakeHistory();
  // Five more parcels over point 1 and the two of parcel 3, point 1 linked through a chain.
  Edit([](TDataBase& b) {
    for (int k = 0; k < 5; ++k) {
      TLotRecord lot;
      // Each new parcel is a copy of parcel 3 under another number and shares its stored ring.
      // Point 1 then has the links 2 and 3 plus 4 to 8, seven in all, which no longer fit in its
      // record.
      ASSERT_TRUE(ReadLotRecord(b.Lots, 3, lot));
      lot.Number = "2-" + std::to_string(k + 1);
      std::int32_t recNo = 0;
      ASSERT_TRUE(AddLotRecord(b.Lots, lot, recNo));
      for (const std::int32_t p : {1, 6, 3})
        ChangePoint(b, p, [&](TPointRecord& r) { ASSERT_EQ(AddPointLink(r, static_cast<std::uint32_t>(recNo), b.LinkFile), TLinkResult::Done); });
    }
  });
  // The indexes made during MakeHistory do not know the five parcels added by hand; without them
  // the next opening builds new ones from the records.
  for (const char* index : {LotsIndexFileName, PointsIndexFileName}) platform::DeleteFile(dir / index);
  auto base = Open();
  EXPECT_TRUE(base->DeleteArchive(2000, false));
  // Old parcels 2..8 become 1..7, linked in that order.
  base->LockFiles(false);
  TPointRecord point;
  ASSERT_TRUE(ReadPointRecord(base->Points, 1, point));
  std::vector<std::uint32_t> links;
  EXPECT_TRUE(ReadPointLinks(point, base->LinkFile, links));
  EXPECT_EQ(links, (std::vector<std::uint32_t>{7, 6, 5, 4, 3, 2, 1}));
  EXPECT_TRUE(base->UnlockFiles(false));
  EXPECT_TRUE(base->ControlAndRepair(false, false, true, dir / "kontrola.rap", false));
}

struct HostileCase {
  const char* Name;
  // Runs through Edit, so within a write transaction and after the sound history has passed its
  // check.
  std::function<void(TDataBase&)> Break;
};

class ArchiveHostile : public BaseArchiveTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(ArchiveHostile, RingOrLinkOutsideItsFileFailsTheCopyAndKeepsTheBase) {
  MakeHistory();
  Edit(GetParam().Break);
  // The opening has to succeed on the damaged base too, and whatever it writes must be on disk
  // before the snapshot.
  Open().reset();
  const auto before = BaseBytes();
  auto base = Open();
  EXPECT_FALSE(base->DeleteArchive(2000, false));
  // Exactly one message, from the removal itself; opening the damaged base shows none.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, kCopyFailed);
  EXPECT_EQ(shown[0].Caption, kArchiveCaption);
  // The failed copy leaves the old base open and in use, not closed or half replaced.
  EXPECT_EQ(base->Error, 0);
  EXPECT_EQ(base->LotCount(), 2);
  base.reset();
  EXPECT_EQ(BaseBytes(), before);
  EXPECT_TRUE(FilesLike(dir.Path(), "tlk*").empty());
}

// The values lie outside a history of 6 points and 3 parcels: point 99, parcel 50 and a ring of
// 200 entries. The offset 0xFFFFFFF0 is -16 when read as a signed 32-bit number, so a plain upper
// bound on the signed value would let it through.
const HostileCase kHostileCases[] = {
    {"RingBeyondItsFile", [](TDataBase& b) { BaseArchiveTest::ChangeLot(b, 2, [](TLotRecord& l) { l.RingCount = 200; }); }},
    {"RingOffsetNegative", [](TDataBase& b) { BaseArchiveTest::ChangeLot(b, 2, [](TLotRecord& l) { l.RingOffset = 0xFFFFFFF0u; }); }},
    {"RingNamesPointBeyondFile",
     [](TDataBase& b) {
       TLotRecord lot;
       ASSERT_TRUE(ReadLotRecord(b.Lots, 3, lot));
       // The same length as the ring it replaces, so the rings beside it stay intact.
       ASSERT_TRUE(WriteRing(b.RingFile, lot.RingOffset, std::vector<std::uint32_t>{1, 99, 3, 1}));
     }},
    {"LinkNamesParcelBeyondFile",
     [](TDataBase& b) { BaseArchiveTest::ChangePoint(b, 5, [](TPointRecord& p) { p.Links[0] = 50; }); }},
    {"ChainOutsideItsFile",
     [](TDataBase& b) {
       BaseArchiveTest::ChangePoint(b, 5, [](TPointRecord& p) {
         // More than the four links a record holds, so Links[0] is followed into the link file,
         // where 4096 lies past the end.
         p.LinkCount = 6;
         p.Links[0] = 4096;
       });
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveHostile, ::testing::ValuesIn(kHostileCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(BaseArchiveTest, FailedWriteOfANewFileLeavesTheBaseAndNoTemporaryFile) {
  MakeHistory();
  Open().reset();
  const auto before = BaseBytes();
  // Records kept back and written in pieces, rings, link nodes, and the
  // headers at the end.
  std::unique_ptr<TDataBase> base;
  const std::uint32_t struck = FailEachWriteOfNewFiles(
      [&](const platform::FaultPlan& Plan) {
        shown.clear();
        base = Open();
        // Armed after the opening, so that the failing write falls in the removal and not in the
        // making of the base object.
        platform::ArmFault(Plan);
        return base->DeleteArchive(2000, false);
      },
      [&](bool Replaced) {
        EXPECT_FALSE(Replaced);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].Text, kCopyFailed);
        EXPECT_EQ(shown[0].Caption, kArchiveCaption);
        EXPECT_EQ(base->Error, 0);
        // Closed before the files are read; the next round opens the base anew.
        base.reset();
        EXPECT_EQ(BaseBytes(), before);
        EXPECT_TRUE(FilesLike(dir.Path(), "tlk*").empty());
      });
  // Guards against an empty proof: with fewer failures struck, some kinds of write would have gone
  // untested.
  EXPECT_GE(struck, 4u);
}

TEST_F(BaseArchiveTest, RefusedWhileAnotherWorkstationHasTheBaseOpen) {
  MakeHistory();
  Open().reset();
  const auto before = BaseBytes();
  BasePeer peer;
  // The peer is a process of its own and keeps the base open until the end of the test, so
  // exclusive opening must fail throughout.
  ASSERT_EQ(peer.Ask("open " + dir.Path()), "ok 0");
  auto base = Open();
  EXPECT_FALSE(base->DeleteArchive(2000, true));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text,
            "Nie można otworzyć bazy działek w trybie wyłącznym, prawdopodnie z powodu używania bazy przez inną osobę");
  EXPECT_EQ(shown[0].Caption, "Usuwanie archiwum nie jest możliwe");
  EXPECT_EQ(base->Error, 0) << "the base is open again";
  EXPECT_EQ(base->LotCount(), 2);
  base.reset();
  EXPECT_EQ(BaseBytes(), before);
  EXPECT_TRUE(FilesLike(dir.Path(), "tlk*").empty());
  EXPECT_TRUE(FilesLike(dir.Path(), "Kopia*").empty());
}

// --- Conversion ---------------------------------------------------------------------------

// A cancel that calls Step at each of its checks.
class StepCancel : public TCancel {
 public:
  StepCancel() : TCancel(2000, "Konwersja") {}
  void CheckCanceled() override {
    ++Checks;
    // Step runs before the base class looks at the flag, so a cancel set in Step takes effect in
    // the same check. Checks is already raised, so Step sees 1 at the first one.
    if (Step) Step(*this);
    TCancel::CheckCanceled();
  }
  int Checks = 0;
  std::function<void(StepCancel&)> Step;
};

class BaseConvertTest : public BaseArchiveTest {
 public:
  std::string Target(const char* Name) const { return target / Name; }
  // A second folder, apart from the base, so that a test can tell what the conversion wrote from
  // what was there.
  ScratchFolder target;
};

TEST_F(BaseConvertTest, IdentityCopiesEveryRecordAndBothLinkFilesByteForByte) {
  MakeHistory();
  auto base = Open();
  StepCancel cancel;
  base->ConvertBase(TAffineMatrix{}, target.Path(), cancel);
  // One check for each record, 6 points and 3 parcels. The other tests rely on this count to hit a
  // chosen moment.
  EXPECT_EQ(cancel.Checks, 6 + 3);
  base.reset();
  const auto source = BaseBytes();
  EXPECT_EQ(Records(ReadBytes(Target(LotsDataFileName))), Records(source[0]));
  EXPECT_EQ(Records(ReadBytes(Target(PointsDataFileName))), Records(source[1]));
  EXPECT_EQ(ReadBytes(Target(RingFileName)), source[2]);
  EXPECT_EQ(ReadBytes(Target(LinkFileName)), source[3]);
  // The conversion writes no index; the opening below makes it from the copied records.
  EXPECT_FALSE(platform::FileExists(Target(LotsIndexFileName)));
  auto copy = Open(target.Path());
  EXPECT_EQ(copy->LotCount(), 2) << "the counts of archived records came along";
  EXPECT_EQ(copy->PointCount(), 4);
}

TEST_F(BaseConvertTest, ShiftMovesPointsNumberPlacesAndParcelExtents) {
  MakeHistory();
  auto base = Open();
  StepCancel cancel;
  TAffineMatrix shift;
  // The shift sits in c for X and f for Y, and the other members keep their identity defaults.
  // Point 3 at (10,10) lands at (110,210). Two different amounts expose swapped axes.
  shift.c = 100;
  shift.f = 200;
  base->ConvertBase(shift, target.Path(), cancel);
  auto copy = Open(target.Path());
  base->LockFiles(false);
  copy->LockFiles(false);
  for (std::int32_t n = 1; n <= 6; ++n) {
    TPointRecord was, now;
    ASSERT_TRUE(ReadPointRecord(base->Points, n, was));
    ASSERT_TRUE(ReadPointRecord(copy->Points, n, now));
    EXPECT_EQ(now.X, was.X + 100) << n;
    EXPECT_EQ(now.Y, was.Y + 200) << n;
    EXPECT_EQ(now.NumberX, was.NumberX + 100) << n;
    EXPECT_EQ(now.NumberY, was.NumberY + 200) << n;
    // With the moved fields made equal, comparing whole records shows that the conversion changed
    // nothing else.
    was.X = now.X, was.Y = now.Y, was.NumberX = now.NumberX, was.NumberY = now.NumberY;
    EXPECT_EQ(now, was) << n;
  }
  for (std::int32_t n = 1; n <= 3; ++n) {
    TLotRecord was, now;
    ASSERT_TRUE(ReadLotRecord(base->Lots, n, was));
    ASSERT_TRUE(ReadLotRecord(copy->Lots, n, now));
    EXPECT_EQ(now.X, was.X + 100) << n;
    EXPECT_EQ(now.NumberY, was.NumberY + 200) << n;
    // Archived parcel 1 included: its extent follows its ring's points.
    EXPECT_EQ(now.Extent, (TExtent{was.Extent.MinX + 100, was.Extent.MaxX + 100, was.Extent.MinY + 200,
                                   was.Extent.MaxY + 200}))
        << n;
  }
  EXPECT_TRUE(base->UnlockFiles(false));
  EXPECT_TRUE(copy->UnlockFiles(false));
}

TEST_F(BaseConvertTest, CancelDuringThePointsLeavesNoneOfTheFourFiles) {
  MakeHistory();
  // Files of an earlier base in the target are replaced and, on a cancel, gone.
  target.Put(RingFileName, "old");
  auto base = Open();
  StepCancel cancel;
  std::string message;
  cancel.Step = [&](StepCancel& C) {
    // The third check falls among the six points, before the first parcel is reached.
    if (C.Checks == 3) {
      message = C.Message();
      C.SetCanceled();
    }
  };
  EXPECT_THROW(base->ConvertBase(TAffineMatrix{}, target.Path(), cancel), ECanceled);
  EXPECT_EQ(message, "Punkty graniczne");
  for (const char* name : {LotsDataFileName, PointsDataFileName, RingFileName, LinkFileName})
    EXPECT_FALSE(platform::FileExists(Target(name))) << name;
  // The base is still in use: a write transaction is granted.
  base->LockFiles(true);
  EXPECT_TRUE(base->UnlockFiles(true));
}

TEST_F(BaseConvertTest, BaseOwnFolderIsRefusedHoweverWritten) {
  MakeHistory();
  Open().reset();
  const auto before = BaseBytes();
  // The folder must exist for "sub/../" to lead back to the base.
  ASSERT_TRUE(platform::CreateDirectory(dir / "sub"));
  const std::string linked = target / "link";
  ASSERT_EQ(::symlink(dir.Path().c_str(), linked.c_str()), 0);
  const std::string relative =
      std::filesystem::relative(std::filesystem::path(dir.Path()), std::filesystem::current_path()).string();
  // Four spellings of the same folder: a trailing slash, a detour through a subfolder, a relative
  // path and a symbolic link. Comparing the text would miss them. The / binds tighter than the +,
  // so "/../" is added to the finished path of the subfolder.
  for (const std::string& written : {dir.Path() + "/", dir / "sub" + "/../", relative, linked + "/"}) {
    SCOPED_TRACE(written);
    auto base = Open();
    StepCancel cancel;
    try {
      base->ConvertBase(TAffineMatrix{}, written, cancel);
      ADD_FAILURE() << "converted into the base itself";
    } catch (const ECanceled&) {
      ADD_FAILURE() << "cancelled";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), kNoNewBase);
    }
    // The refusal has to come before the first record, since opening the target files for writing
    // would already destroy the base.
    EXPECT_EQ(cancel.Checks, 0) << "nothing was read";
    EXPECT_EQ(base->LotCount(), 2);
    base.reset();
    EXPECT_EQ(BaseBytes(), before);
  }
}

TEST_F(BaseConvertTest, FailedWriteOfTheNewPointsRaisesAndLeavesNoFile) {
  MakeHistory();
  Open().reset();
  const auto before = BaseBytes();
  auto base = Open();
  StepCancel cancel;
  platform::FaultPlan plan;
  plan.Op = platform::FaultOp::Write;
  // The disk stays broken from the moment of arming, so cleaning up must work without another
  // successful write. The path limits the fault to the target and leaves the source alone.
  plan.Persistent = true;
  plan.PathContains = target.Path();
  // From the first point on, nothing more reaches the target.
  cancel.Step = [&](StepCancel& C) {
    if (C.Checks == 1) platform::ArmFault(plan);
  };
  try {
    base->ConvertBase(TAffineMatrix{}, target.Path(), cancel);
    ADD_FAILURE() << "no failure";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Błąd zapisu nowych punktów");
  }
  // Asked before the fault is disarmed, to be sure that it was the injected failure that raised.
  EXPECT_TRUE(platform::FaultStruck());
  platform::DisarmFault();
  for (const char* name : {LotsDataFileName, PointsDataFileName, RingFileName, LinkFileName})
    EXPECT_FALSE(platform::FileExists(Target(name))) << name;
  // Looks at the whole folder, which catches temporary files besides the four named above. The
  // listing may include the two dot entries.
  for (const std::string& name : FilesLike(target.Path(), "*"))
    EXPECT_TRUE(name == "." || name == "..") << "left in the target: " << name;
  base.reset();
  EXPECT_EQ(BaseBytes(), before);
}

// The conversion reads under a read transaction: another workstation's
// writer waits until it ends.
TEST_F(BaseConvertTest, ReadTransactionMakesAnotherWorkstationsWriterWait) {
  MakeHistory();
  BasePeer peer;
  ASSERT_EQ(peer.Ask("open " + dir.Path()), "ok 0");
  auto base = Open();
  StepCancel cancel;
  std::string whileConverting;
  cancel.Step = [&](StepCancel& C) {
    if (C.Checks != 1) return;
    // Sent without waiting for the answer: the conversion stands still inside this callback, so
    // its read transaction cannot end and the peer cannot answer yet. Ask would wait here for a
    // reply that cannot come.
    peer.Send("hold 1 0");
    whileConverting = peer.Read(500);
  };
  base->ConvertBase(TAffineMatrix{}, target.Path(), cancel);
  EXPECT_EQ(whileConverting, "timeout");
  // With the read transaction over, the waiting writer is granted and then lets go, which gives
  // the two lines in this order.
  EXPECT_EQ(peer.Read(), "ok");
  EXPECT_EQ(peer.Read(), "released");
}

}  // namespace
