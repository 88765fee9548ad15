#include "cadbase/database.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cadbase/base_peer.h"
#include "common/fake_account.h"
#include "common/file_bytes.h"
#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "common/peer_process.h"
#include "common/scratch_folder.h"
#include "common/unprivileged_child.h"
#include "cadbase/point_index.h"
#include "cadbase/small_base.h"
#include "foundation/storage/bytes.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/forms.h"

namespace {

constexpr TNumberFormat kLotDefault = kDefaultLotNumberFormat;
constexpr TNumberFormat kPointDefault = kDefaultPointNumberFormat;

// Record 0 of a record file just made: empty free list, no root, the record
// size, the user header given and zeros after it.
Bytes FreshHeader(std::uint16_t recSize, const Bytes& user = {}) {
  Bytes b(recSize, 0);
  PutI32(b.data(), -1);
  PutU16(b.data() + 12, recSize);
  std::copy(user.begin(), user.end(), b.begin() + 16);
  return b;
}

// Checksum of a file's bytes, so that a difference is shown short.
std::uint32_t Fnv1aOf(const Bytes& b) {
  std::uint32_t h = 2166136261u;
  for (const std::uint8_t c : b) h = (h ^ c) * 16777619u;
  return h;
}

class DataBaseTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::EnsureApplication(); }

  std::unique_ptr<TDataBase> Open(bool shared = false, bool services = false,
                                  TDataBaseNeighbours neighbours = {}) {
    return std::make_unique<TDataBase>(dir.Path(), 7, shared, true, services, kLotDefault,
                                       kPointDefault, std::move(neighbours));
  }
  std::unique_ptr<TDataBase> Create(const TNumberFormat& lots = kLotDefault,
                                    const TNumberFormat& points = kPointDefault) {
    return std::make_unique<TDataBase>(dir.Path(), 7, false, false, false, lots, points);
  }
  // Appends points numbered by their position; every third one archived.
  static void AddPoints(TDataBase& base, int count) {
    base.LockFiles(true);
    for (int i = 1; i <= count; ++i) {
      TPointRecord r;
      r.Number = std::to_string(i);
      r.Archive = i % 3 == 0 ? RecordArchived : RecordActive;
      std::int32_t recNo = 0;
      ASSERT_TRUE(AddPointRecord(base.Points, r, recNo));
      if (r.Archive == RecordArchived) AddToFreeCount(base.Points, 1);
    }
    base.UnlockFiles(true);
  }
  // The record numbers Punkty.idx holds.
  static std::set<std::int32_t> IndexedPoints(TDataBase& base) {
    const std::vector<std::int32_t> records = PointIndexRecords(base, 100001);
    return {records.begin(), records.end()};
  }
  static std::set<std::int32_t> ActivePoints(int count) {
    std::set<std::int32_t> active;
    for (int i = 1; i <= count; ++i)
      if (i % 3 != 0) active.insert(i);
    return active;
  }
  std::string PathOf(const char* name) const { return dir / name; }

  ScratchFolder dir;
};

TEST_F(DataBaseTest, NewBaseFilesHoldHeadersFormatsAndEmptyLinkFiles) {
  const TNumberFormat lots = MakeNumberFormat(5, 2, 6, 9);
  auto base = Create(lots, kPointDefault);
  ASSERT_EQ(base->Error, 0);
  EXPECT_EQ(base->LotFormat, lots);
  EXPECT_EQ(base->PointFormat, kPointDefault);
  EXPECT_EQ(base->Directory.back(), '/');
  base.reset();

  EXPECT_EQ(ReadBytes(PathOf(LotsDataFileName)), FreshHeader(LotRecSize, {1, 5, 2, 6, 9}));
  EXPECT_EQ(ReadBytes(PathOf(PointsDataFileName)), FreshHeader(PointRecSize));
  EXPECT_EQ(ReadBytes(PathOf(PointsIndexFileName)), FreshHeader(IndexPageSize(19)));
  EXPECT_EQ(ReadBytes(PathOf(LotsIndexFileName)), FreshHeader(IndexPageSize(25)));
  EXPECT_TRUE(ReadBytes(PathOf(RingFileName)).empty());
  EXPECT_TRUE(ReadBytes(PathOf(LinkFileName)).empty());

  auto again = Open();
  ASSERT_EQ(again->Error, 0);
  EXPECT_EQ(again->LotFormat, lots);
  EXPECT_EQ(again->PointFormat, kPointDefault);
  EXPECT_FALSE(again->ReadOnly);
}

TEST_F(DataBaseTest, CreatingOverAnExistingBaseReplacesItsSixFiles) {
  auto base = Create();
  ASSERT_EQ(base->Error, 0);
  AddPoints(*base, 5);
  std::uint32_t offset = 0;
  const std::vector<std::uint32_t> ring{1, 2, 3, 1};
  ASSERT_TRUE(AppendRing(base->RingFile, ring, offset));
  ASSERT_TRUE(AppendLinkNode(base->LinkFile, TLinkNode{1, LinkChainEnd}, offset));
  base.reset();
  ASSERT_GT(ReadBytes(PathOf(PointsDataFileName)).size(), PointRecSize);

  auto fresh = Create(kLotDefault, MakeNumberFormat(4, 4, 5, 3));
  ASSERT_EQ(fresh->Error, 0);
  EXPECT_EQ(fresh->PointCount(), 0);
  fresh.reset();
  EXPECT_EQ(ReadBytes(PathOf(LotsDataFileName)), FreshHeader(LotRecSize));
  EXPECT_EQ(ReadBytes(PathOf(PointsDataFileName)), FreshHeader(PointRecSize, {1, 4, 4, 5, 3}));
  EXPECT_EQ(ReadBytes(PathOf(PointsIndexFileName)), FreshHeader(IndexPageSize(19)));
  EXPECT_TRUE(ReadBytes(PathOf(RingFileName)).empty());
  EXPECT_TRUE(ReadBytes(PathOf(LinkFileName)).empty());
}

TEST_F(DataBaseTest, CreatingWithWidthsOfAnotherSumFailsWith10009) {
  auto base = Create(MakeNumberFormat(4, 2, 6, 11), kPointDefault);
  EXPECT_EQ(base->Error, kBaseErrFormat);
}

TEST_F(DataBaseTest, UserHeadersThatAreNoFormatFailWith10009) {
  struct Case {
    const char* file;
    std::uint16_t recSize;
    Bytes user;
  };
  const std::vector<Case> cases{
      {LotsDataFileName, LotRecSize, {1, 4, 2, 6, 11}},
      {LotsDataFileName, LotRecSize, {2, 4, 2, 6, 10}},
      {PointsDataFileName, PointRecSize, {1, 4, 4, 6, 3}},
      {PointsDataFileName, PointRecSize, {255, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " kind " + std::to_string(c.user[0]));
    Create().reset();
    WriteBytes(PathOf(c.file), FreshHeader(c.recSize, c.user));
    EXPECT_EQ(Open()->Error, kBaseErrFormat);
  }
}

// Widths that add up to the file's sum with a field of width 0 (or one
// wider than the new-base dialog allows) are no format either: the base is
// refused when it opens, shared or not, and none of its files changes.
TEST_F(DataBaseTest, FormatsWithZeroWidthFieldsAreRefusedAtOpeningAndLeaveTheFiles) {
  struct Case {
    const char* file;
    Bytes user;
  };
  const std::vector<Case> cases{
      {PointsDataFileName, {1, 0, 0, 16, 0}},
      {LotsDataFileName, {1, 22, 0, 0, 0}},
      {PointsDataFileName, {1, 14, 1, 1, 0}},
      {LotsDataFileName, {1, 20, 1, 1, 0}},
  };
  const char* const files[] = {LotsDataFileName, PointsDataFileName, LotsIndexFileName,
                               PointsIndexFileName, RingFileName, LinkFileName};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " widths " + std::to_string(c.user[1]) + "-" + std::to_string(c.user[2]) +
                 "-" + std::to_string(c.user[3]) + "-" + std::to_string(c.user[4]));
    auto made = Create();
    ASSERT_EQ(made->Error, 0);
    AddPoints(*made, 5);
    made.reset();
    Bytes bytes = ReadBytes(PathOf(c.file));
    std::copy(c.user.begin(), c.user.end(), bytes.begin() + 16);
    WriteBytes(PathOf(c.file), bytes);
    std::vector<Bytes> before;
    for (const char* f : files) before.push_back(ReadBytes(PathOf(f)));
    for (const bool shared : {false, true}) {
      EXPECT_EQ(Open(shared)->Error, kBaseErrFormat) << (shared ? "shared" : "not shared");
      for (std::size_t i = 0; i < std::size(files); ++i)
        EXPECT_EQ(Fnv1aOf(ReadBytes(PathOf(files[i]))), Fnv1aOf(before[i])) << files[i];
    }
  }
  // Nor is a new base made with such widths.
  EXPECT_EQ(Create(MakeNumberFormat(22, 0, 0, 0), kPointDefault)->Error, kBaseErrFormat);
  EXPECT_EQ(Create(kLotDefault, MakeNumberFormat(0, 0, 16, 0))->Error, kBaseErrFormat);
}

TEST_F(DataBaseTest, OpenErrorsFollowTheOpenOrder) {
  struct Case {
    const char* name;
    std::function<void(const std::string& dir)> damage;
    std::int32_t error;
    const char* failed;  // the file OpenFailure names ("" none)
  };
  const std::vector<Case> cases{
      {"Dzialki.dat of points", [](const std::string& d) {
         WriteBytes(platform::JoinPath(d, LotsDataFileName), FreshHeader(PointRecSize));
       }, DBErrRecSizeDiffers, ""},
      {"no Dzialki.dat", [](const std::string& d) {
         platform::DeleteFile(platform::JoinPath(d, LotsDataFileName));
       }, DBErrOpen, LotsDataFileName},
      {"no Punkty.dat", [](const std::string& d) {
         platform::DeleteFile(platform::JoinPath(d, PointsDataFileName));
       }, DBErrOpen, PointsDataFileName},
      {"no Polaczen.dat", [](const std::string& d) {
         platform::DeleteFile(platform::JoinPath(d, RingFileName));
       }, kBaseErrLinkFile, RingFileName},
      {"no PunktDz.dat", [](const std::string& d) {
         platform::DeleteFile(platform::JoinPath(d, LinkFileName));
       }, kBaseErrLinkFile, LinkFileName},
      // The record files come before the link files.
      {"no Punkty.dat nor Polaczen.dat", [](const std::string& d) {
         platform::DeleteFile(platform::JoinPath(d, PointsDataFileName));
         platform::DeleteFile(platform::JoinPath(d, RingFileName));
       }, DBErrOpen, PointsDataFileName},
      // An index that cannot be opened is made anew.
      {"indexes of another page size", [](const std::string& d) {
         WriteBytes(platform::JoinPath(d, PointsIndexFileName), FreshHeader(IndexPageSize(20)));
         WriteBytes(platform::JoinPath(d, LotsIndexFileName), FreshHeader(IndexPageSize(26)));
       }, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Create().reset();
    c.damage(dir.Path());
    const auto base = Open();
    EXPECT_EQ(base->Error, c.error);
    EXPECT_EQ(base->OpenFailure, *c.failed == '\0' ? std::string()
                                                   : "nie można otworzyć pliku " + PathOf(c.failed) +
                                                         ": Nie znaleziono pliku");
  }
}

TEST_F(DataBaseTest, ReadOnlyRingFileGivesAReadOnlyBaseWithoutLockManager) {
  Create().reset();
  // Another handle that denies writing keeps this client to reading.
  platform::File holder;
  ASSERT_TRUE(holder.Open(PathOf(RingFileName), platform::FileAccess::Read,
                          platform::FileShare::DenyWrite));
  auto base = Open(true, true);
  ASSERT_EQ(base->Error, 0);
  EXPECT_TRUE(base->ReadOnly);
  EXPECT_EQ(base->LockManager, nullptr);
  ASSERT_NE(base->Reservations, nullptr);
  EXPECT_TRUE(base->RingFile.IsOpen());
  EXPECT_TRUE(base->LinkFile.IsOpen());
  EXPECT_FALSE(platform::FileExists(PathOf("tolvika.loc")));
}

TEST_F(DataBaseTest, NestedWriteTransactionsFlushTheLinkFilesOnceAtTheOutermostEnd) {
  Create().reset();
  auto base = Open(true, true);
  ASSERT_EQ(base->Error, 0);
  ASSERT_NE(base->LockManager, nullptr);
  EXPECT_GE(base->LockManager->CurrentSlot(), 0);
  // Counts the flushes of Polaczen.dat without making any of them fail.
  platform::FaultScope count({platform::FaultOp::Flush, 1000000, false, RingFileName});
  base->LockFiles(true);
  base->LockFiles(true);
  base->UnlockFiles(true);
  EXPECT_EQ(platform::FaultCalls(), 0u);
  base->UnlockFiles(true);
  EXPECT_EQ(platform::FaultCalls(), 1u);
  // A reader's end flushes nothing.
  base->LockFiles(false);
  base->UnlockFiles(false);
  EXPECT_EQ(platform::FaultCalls(), 1u);
}

TEST_F(DataBaseTest, FailedFlushOfALinkFileReachesTheCallerOfTheOutermostUnlock) {
  Create().reset();
  auto base = Open(true, true);
  ASSERT_EQ(base->Error, 0);
  for (const char* file : {RingFileName, LinkFileName}) {
    SCOPED_TRACE(file);
    base->Error = 0;
    platform::FaultScope fail({platform::FaultOp::Flush, 1, false, file});
    base->LockFiles(true);
    base->LockFiles(true);
    EXPECT_TRUE(base->UnlockFiles(true));
    EXPECT_FALSE(base->UnlockFiles(true));
    EXPECT_TRUE(platform::FaultStruck());
    EXPECT_EQ(base->Error, DBErrWrite);
    // The transaction is released all the same: the next one is granted.
    base->LockFiles(true);
    EXPECT_TRUE(base->UnlockFiles(true));
  }
}

// A record the write transaction kept back and could not write at its end
// is a failure of the unlock that ended it, whichever pair took it; the
// record is not in the file and the next transaction is granted.
TEST_F(DataBaseTest, WriteKeptBackByATransactionThatFailsAtItsEndReachesTheUnlock) {
  const struct {
    const char* Name;
    std::function<void(TDataBase&)> Lock;
    std::function<bool(TDataBase&)> Unlock;
  } pairs[] = {
      {"all", [](TDataBase& b) { b.LockFiles(true); }, [](TDataBase& b) { return b.UnlockFiles(true); }},
      {"data", [](TDataBase& b) { b.LockDataFiles(true); }, [](TDataBase& b) { return b.UnlockDataFiles(true); }},
      {"points", [](TDataBase& b) { b.LockPointFiles(true); }, [](TDataBase& b) { return b.UnlockPointFiles(true); }},
  };
  for (const bool shared : {false, true}) {
    for (const auto& pair : pairs) {
      SCOPED_TRACE(std::string(pair.Name) + (shared ? " shared" : ""));
      Create().reset();
      auto base = Open(shared);
      ASSERT_EQ(base->Error, 0);
      TPointRecord point;
      point.Number = "1-1";
      std::int32_t recNo = 0;
      pair.Lock(*base);
      ASSERT_TRUE(AddPointRecord(base->Points, point, recNo));
      {
        platform::FaultScope fail({platform::FaultOp::Write, 1, false, PointsDataFileName});
        EXPECT_FALSE(pair.Unlock(*base));
        EXPECT_TRUE(platform::FaultStruck());
      }
      EXPECT_EQ(base->Error, DBErrWrite);
      base->Error = 0;
      pair.Lock(*base);
      EXPECT_EQ(FileLen(base->Points), 1) << "the record kept back is not in the file";
      EXPECT_TRUE(pair.Unlock(*base));
    }
  }
}

TEST_F(DataBaseTest, MissingPointIndexIsRebuiltWithExactlyTheActivePoints) {
  {
    auto base = Create();
    ASSERT_EQ(base->Error, 0);
    AddPoints(*base, 250);
    // A number that no format can take stays out of the index.
    base->LockFiles(true);
    TPointRecord odd;
    odd.Number = "1.2.3";
    std::int32_t recNo = 0;
    ASSERT_TRUE(AddPointRecord(base->Points, odd, recNo));
    base->UnlockFiles(true);
  }
  ASSERT_TRUE(platform::DeleteFile(PathOf(PointsIndexFileName)));

  std::vector<std::string> shown;
  TDataBaseNeighbours neighbours;
  neighbours.ProgressShown = [&shown](TProgressWnd& wnd) {
    const auto visible = platform::VisibleForms();
    const bool onScreen = std::find(visible.begin(), visible.end(), &wnd) != visible.end();
    shown.push_back(wnd.Caption() + " " + std::to_string(wnd.Bar->Max()) + (onScreen ? " shown" : ""));
  };
  auto base = Open(false, false, std::move(neighbours));
  ASSERT_EQ(base->Error, 0);
  // Header record included in the maximum; Dzialki.idx was there.
  EXPECT_EQ(shown, std::vector<std::string>{"Indeksowanie bazy punktów 252 shown"});
  EXPECT_TRUE(platform::VisibleForms().empty());

  EXPECT_EQ(IndexedPoints(*base), ActivePoints(250));
  EXPECT_EQ(base->PointCount(), 250 - 83 + 1);
}

class FakeReservations : public TReservationService {
 public:
  explicit FakeReservations(std::vector<std::string>& log) : log_(log) {}
  void OpenFiles(bool exclusive) override {
    log_.push_back(exclusive ? "open exclusive" : "open");
    open_ = true;
  }
  bool IsOpen() const override { return open_; }
  bool IsReservedForOther(const std::string& key, bool) override { return key == "R"; }
  bool IsNumberAvailable(const std::string& key) override { return key != "R"; }

 private:
  std::vector<std::string>& log_;
  bool open_ = false;
};

TEST_F(DataBaseTest, ServicesAreMadeOnlyWhenAskedFor) {
  Create().reset();
  {
    auto base = Open(true, false);
    ASSERT_EQ(base->Error, 0);
    EXPECT_EQ(base->LockManager, nullptr);
    EXPECT_EQ(base->Reservations, nullptr);
  }
  std::vector<std::string> log;
  TDataBaseNeighbours neighbours;
  neighbours.Reservations = [&log](const std::string& directory, TDataBase& base, bool shared,
                                   bool readOnly) -> std::unique_ptr<TReservationService> {
    log.push_back(directory + (shared ? " shared" : "") + (readOnly ? " read-only" : "") +
                  " client " + std::to_string(base.ClientId));
    return std::make_unique<FakeReservations>(log);
  };
  auto base = Open(true, true, std::move(neighbours));
  ASSERT_EQ(base->Error, 0);
  EXPECT_EQ(log, (std::vector<std::string>{base->Directory + " shared client 7", "open"}));
  EXPECT_TRUE(base->Reservations->IsReservedForOther("R", false));
}

TEST_F(DataBaseTest, NullReservationsAnswerFromThePointIndex) {
  Create().reset();
  auto base = Open(false, true);
  ASSERT_EQ(base->Error, 0);
  ASSERT_NE(base->Reservations, nullptr);
  EXPECT_TRUE(base->Reservations->IsOpen());
  std::string key;
  ASSERT_TRUE(FormatNumberFieldEx("12", base->PointFormat, key));
  EXPECT_FALSE(base->Reservations->IsReservedForOther(key, true));
  EXPECT_TRUE(base->Reservations->IsNumberAvailable(key));
  base->LockPointFiles(true);
  std::string added = key;
  AddKey(base->PointIndex, 1, added);
  base->UnlockPointFiles(true);
  EXPECT_FALSE(base->Reservations->IsNumberAvailable(key));
}

TEST_F(DataBaseTest, FeatureNamesAndControlClassesAreRead) {
  Create().reset();
  dir.Put("cechy.cnf", "; uwagi\n5 Slup graniczny\n");
  dir.Put("osnowy.cnf", "5 2\n6 x\n");
  auto base = Open();
  ASSERT_EQ(base->Error, 0);
  EXPECT_EQ(base->FeatureNames[5], "Slup graniczny");
  EXPECT_EQ(base->ControlClasses, nullptr);
  dir.Put("osnowy.cnf", "5 2\n");
  base->ReadControlClasses();
  ASSERT_NE(base->ControlClasses, nullptr);
  EXPECT_EQ((*base->ControlClasses)[5].Class, 2);
}

// --- Two workstations -----------------------------------------------------------

TEST_F(DataBaseTest, AWriterElsewhereHoldsWritersReadersAndFormatReadsWhileReadersShare) {
  Create().reset();
  auto base = Open(true);
  ASSERT_EQ(base->Error, 0);
  BasePeer peer;
  ASSERT_EQ(peer.Ask("open " + dir.Path()), "ok 0");

  for (const bool write : {true, false}) {
    SCOPED_TRACE(write ? "writer" : "reader");
    ASSERT_EQ(peer.Ask("hold 1 400"), "ok");
    const auto start = std::chrono::steady_clock::now();
    base->LockFiles(write);
    EXPECT_GE(MsSince(start), 250);
    EXPECT_EQ(peer.Read(), "released");
    base->UnlockFiles(write);
  }

  ASSERT_EQ(peer.Ask("hold 1 400"), "ok");
  const auto start = std::chrono::steady_clock::now();
  TNumberFormat format{};
  EXPECT_EQ(ReadNumberFormat(base->Lots, TBaseFileKind::Lots, format), TFormatResult::Ok);
  EXPECT_GE(MsSince(start), 250);
  EXPECT_EQ(format, kLotDefault);
  EXPECT_EQ(peer.Read(), "released");

  ASSERT_EQ(peer.Ask("hold 0 2000"), "ok");
  const auto readerStart = std::chrono::steady_clock::now();
  base->LockFiles(false);
  EXPECT_LT(MsSince(readerStart), 1000);
  base->UnlockFiles(false);
  EXPECT_EQ(peer.Read(), "released");
}

// The first workstation makes the missing index and is slow to fill it;
// the second opens the base meanwhile. It must not take the index being
// filled for a whole one, nor make it again over the first's work.
TEST_F(DataBaseTest, WorkstationOpeningWhileAnotherMakesTheIndexGetsTheWholeIndex) {
  {
    auto base = Create();
    ASSERT_EQ(base->Error, 0);
    AddPoints(*base, 3000);
  }
  ASSERT_TRUE(platform::DeleteFile(PathOf(PointsIndexFileName)));
  const std::string whole = "ok " + std::to_string(ActivePoints(3000).size());
  {
    BasePeer first;
    BasePeer second;
    first.Send("open " + dir.Path() + " 1500");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!platform::FileExists(PathOf(PointsIndexFileName)) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(platform::FileExists(PathOf(PointsIndexFileName))) << "the first made no index";
    EXPECT_EQ(second.Ask("open " + dir.Path()), "ok 0");
    EXPECT_EQ(second.Ask("keys"), whole);
    EXPECT_EQ(first.Read(60000), "ok 0");
    EXPECT_EQ(first.Ask("keys"), whole);
  }
  auto base = Open(true);
  ASSERT_EQ(base->Error, 0);
  EXPECT_EQ(IndexedPoints(*base), ActivePoints(3000));
}

// A base in a folder marked for the bound account opens, reads, is edited
// and takes locks with every file reached through the opener under the
// account; a user without an account opens nothing of it (never under the
// program's own identity).
TEST_F(DataBaseTest, MarkedBaseIsUsedWholeUnderTheBoundAccount) {
  Create().reset();
  FakeAccountScope account;
  const std::string marked = AddAccountMark(dir.Path());
  std::vector<std::uint32_t> ring;
  {
    auto base = std::make_unique<TDataBase>(marked, 1, true, true, true, kLotDefault, kPointDefault);
    ASSERT_EQ(base->Error, 0) << base->OpenFailure;
    EXPECT_FALSE(base->ReadOnly);
    ASSERT_NE(base->LockManager, nullptr);
    EXPECT_TRUE(platform::FileExists(PathOf("tolvika.loc")));
    for (const char* number : {"1", "2", "3"})
      ring.push_back(static_cast<std::uint32_t>(PutSmallPoint(*base, number, 10, 20)));
    ring.push_back(ring.front());
    ASSERT_GT(PutSmallLot(*base, "1", ring), 0);
    std::vector<std::string> names{"1"};
    ASSERT_TRUE(base->LockManager->LockPointNames(names));

    // A second workstation on the marked base reads what the first wrote
    // and sees its lock.
    TDataBase other(marked, 2, true, true, true, kLotDefault, kPointDefault);
    ASSERT_EQ(other.Error, 0) << other.OpenFailure;
    EXPECT_EQ(other.PointCount(), 3);
    EXPECT_EQ(other.LotCount(), 1);
    TLotRecord lot;
    other.LockFiles(false);
    ASSERT_TRUE(ReadLotRecord(other.Lots, 1, lot));
    std::vector<std::uint32_t> read;
    EXPECT_EQ(ReadRing(other.RingFile, lot.RingOffset, lot.RingCount, read), TRingResult::Ok);
    EXPECT_TRUE(other.UnlockFiles(false));
    EXPECT_EQ(read, ring);
    TObjList held;
    ASSERT_TRUE(other.LockManager->FindLockedPoints({"1"}, held));
    EXPECT_EQ(held.Count(), 1);
  }
  EXPECT_GT(account.Switches(), 0);

  account.LogOn(FakeAccountScope::kUnboundUser);
  const int before = account.Switches();
  TDataBase refused(marked, 3, true, true, true, kLotDefault, kPointDefault);
  EXPECT_NE(refused.Error, 0);
  EXPECT_EQ(refused.OpenFailure,
            "nie można otworzyć pliku " + PathOf(LotsDataFileName) + ": Odmowa dostępu");
  EXPECT_EQ(account.Switches(), before);
}

// --- A base shared by two people of one office group ---------------------------

// Two people (numeric ids, no accounts) with groups of their own, both in
// the office group that shares the base folder.
const ChildIdentity kPersonA{61001, 61601, {61500}, 022};
const ChildIdentity kPersonB{61002, 61602, {61500}, 022};
constexpr gid_t kOffice = 61500;

// A lock file of no slots, as a workstation leaves it.
std::string EmptyLockFile() {
  Bytes b(kLockHeaderSize, 0);
  b[0] = 'T';
  b[1] = 'V';
  PutU32(b.data() + 4, kLockSlotDataSize);
  return std::string(b.begin(), b.end());
}

class SharedBaseTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "two identities need root";
    platform::EnsureApplication();
    // The people pass through the scratch folder to the base folder: of the
    // office group, set-group-ID or not.
    ASSERT_EQ(::chmod(scratch.Path().c_str(), 0711), 0);
    ASSERT_EQ(::mkdir(Dir().c_str(), 0700), 0);
    ASSERT_EQ(::chown(Dir().c_str(), 0, kOffice), 0);
    ASSERT_EQ(::chmod(Dir().c_str(), SetGroupId() ? 02770 : 0770), 0);
    // A's base, its data files open to the group.
    TDataBase(Dir(), 1, true, false, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    for (const char* name : {LotsDataFileName, LotsIndexFileName, PointsDataFileName, PointsIndexFileName,
                             RingFileName, LinkFileName}) {
      ASSERT_EQ(::chown((Dir() + name).c_str(), kPersonA.Uid, kOffice), 0) << name;
      ASSERT_EQ(::chmod((Dir() + name).c_str(), 0660), 0) << name;
    }
  }
  bool SetGroupId() const { return GetParam(); }
  std::string Dir() const { return scratch / "baza/"; }
  std::string LockPath() const { return Dir() + "tolvika.loc"; }
  // A lock file of A's from before, with that mode and group.
  void PlantLockFile(mode_t Mode, gid_t Group) const {
    scratch.Put("baza/tolvika.loc", EmptyLockFile());
    ASSERT_EQ(::chown(LockPath().c_str(), kPersonA.Uid, Group), 0);
    ASSERT_EQ(::chmod(LockPath().c_str(), Mode), 0);
  }
  struct stat LockStat() const {
    struct stat st{};
    EXPECT_EQ(::stat(LockPath().c_str(), &st), 0);
    return st;
  }
  // Who opens the base read-write as a workstation does and publishes a
  // point: 0, else which step failed.
  int OpenAndLock(const ChildIdentity& Who) const {
    return RunAs(Who, [this] {
      TDataBase base(Dir(), static_cast<std::uint16_t>(::getuid() % 100), true, true, true,
                     kDefaultLotNumberFormat, kDefaultPointNumberFormat);
      if (base.Error != 0) {
        std::fprintf(stderr, "error %d: %s\n", base.Error, base.OpenFailure.c_str());
        return 1;
      }
      if (base.ReadOnly || base.LockManager == nullptr) return 2;
      std::vector<std::string> names{"1-1"};
      return base.LockManager->LockPointNames(names) ? 0 : 3;
    });
  }

  ScratchFolder scratch;
};

// A's lock file, made with A's umask of 022, is as open to the office as
// the data files and of the office group, so that B opens the base for
// writing and takes locks.
TEST_P(SharedBaseTest, LockFileMadeByOnePersonLetsTheOtherWork) {
  ASSERT_EQ(OpenAndLock(kPersonA), 0);
  const struct stat st = LockStat();
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(st.st_uid, kPersonA.Uid);
  EXPECT_EQ(st.st_gid, kOffice);
  EXPECT_EQ(OpenAndLock(kPersonB), 0);
}

// A lock file left by a version before, 0644 and (outside a set-group-ID
// folder) of A's own group, is put right when A opens the base; B then
// works.
TEST_P(SharedBaseTest, OldLockFileIsRepairedWhenItsOwnerOpens) {
  PlantLockFile(0644, SetGroupId() ? kOffice : kPersonA.Gid);
  EXPECT_EQ(OpenAndLock(kPersonB), 1);
  ASSERT_EQ(OpenAndLock(kPersonA), 0);
  const struct stat st = LockStat();
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(st.st_gid, kOffice);
  EXPECT_EQ(OpenAndLock(kPersonB), 0);
}

// A lock file B may not open: the base does not open for B, and the
// failure names the file and the system's reason.
TEST_P(SharedBaseTest, LockFileTheOtherCannotOpenIsNamedWithTheReason) {
  PlantLockFile(0600, kOffice);
  const std::string expected = "nie można otworzyć pliku " + LockPath() + ": Odmowa dostępu";
  const int code = RunAs(kPersonB, [this, &expected] {
    TDataBase base(Dir(), 2, true, true, true, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    if (base.Error != kLockErrFile) return 1;
    if (base.OpenFailure != expected) {
      std::fprintf(stderr, "failure: %s\n", base.OpenFailure.c_str());
      return 2;
    }
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(LockStat().st_mode & 07777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(Folders, SharedBaseTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                           return Info.param ? std::string("SetGroupId") : std::string("Plain");
                         });

}  // namespace
