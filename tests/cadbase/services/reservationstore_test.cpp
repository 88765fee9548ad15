#include "cadbase/services/reservationstore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cadbase/small_base.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/pointsservice.h"
#include "common/file_bytes.h"
#include "common/peer_process.h"
#include "common/scratch_folder.h"
#include "foundation/storage/bytes.h"
#include "foundation/users/users.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"

namespace reservationstore_test {
namespace {

// --- Files written by hand against the layouts ------------------------------------

Bytes HeaderRecord(std::uint16_t RecSize) {
  Bytes b(RecSize, 0);
  PutI32(b.data(), -1);
  PutU16(b.data() + 12, RecSize);
  return b;
}

void PutText(Bytes& b, std::size_t At, const std::string& Cp1250) {
  b[At] = static_cast<std::uint8_t>(Cp1250.size());
  std::copy(Cp1250.begin(), Cp1250.end(), b.begin() + static_cast<std::ptrdiff_t>(At) + 1);
}

struct HandJob {
  std::uint8_t Status;
  std::string Sek;  // code page 1250, as stored
  std::uint16_t Nr, Year, Lp, Count;
  std::string Description;
};

struct HandPoint {
  std::uint8_t Status;
  std::string Number;
  std::uint32_t Job;
};

Bytes JobRecord(const HandJob& J) {
  Bytes b(62, 0);
  b[0] = J.Status;
  PutText(b, 1, J.Sek);
  PutU16(b.data() + 6, J.Nr);
  PutU16(b.data() + 8, J.Year);
  PutU16(b.data() + 10, J.Lp);
  PutU16(b.data() + 12, J.Count);
  PutText(b, 14, J.Description);
  return b;
}

Bytes PointRecord(const HandPoint& P) {
  Bytes b(25, 0);
  b[0] = P.Status;
  PutText(b, 1, P.Number);
  PutU32(b.data() + 21, P.Job);
  return b;
}

// A data file: its header record, then the records. Deleted records form
// the engine's free list (most recent first).
template <typename R, typename F>
Bytes DataFile(std::uint16_t RecSize, const std::vector<R>& Records, F&& Image) {
  Bytes file = HeaderRecord(RecSize);
  std::int32_t head = -1;
  std::int32_t freeCount = 0;
  for (std::size_t i = 0; i < Records.size(); ++i) {
    Bytes rec = Image(Records[i]);
    if (rec[0] == 1) {
      PutI32(rec.data() + 1, head);
      head = static_cast<std::int32_t>(i + 1);
      ++freeCount;
    }
    file.insert(file.end(), rec.begin(), rec.end());
  }
  PutI32(file.data(), head);
  PutI32(file.data() + 4, freeCount);
  return file;
}

// The job key by hand: 4 prefix characters, then year, number and sequence
// number, high byte first; in the engine's in-memory form.
std::string HandJobKey(const std::string& Sek4, std::uint16_t Nr, std::uint16_t Year, std::uint16_t Lp) {
  std::string k = Sek4;
  for (std::uint16_t v : {Year, Nr, Lp}) {
    k.push_back(static_cast<char>(v >> 8));
    k.push_back(static_cast<char>(v & 0xFF));
  }
  return platform::Cp1250ToUtf8(k);
}

std::string HandJobPointKey(std::uint32_t Job, const std::string& Field) {
  std::string k;
  for (int shift = 24; shift >= 0; shift -= 8) k.push_back(static_cast<char>((Job >> shift) & 0xFF));
  return platform::Cp1250ToUtf8(k + platform::Utf8ToCp1250(Field));
}

std::string Field(const std::string& Number) {
  std::string key;
  EXPECT_TRUE(FormatNumberFieldEx(Number, kDefaultPointNumberFormat, key)) << Number;
  return key;
}

// Every (key, record number) of an index, in key order.
std::vector<std::pair<std::string, std::int32_t>> IndexItems(TIndexFile& Index) {
  std::vector<std::pair<std::string, std::int32_t>> items;
  Index.PathDepth = 0;
  std::string key;
  std::int32_t recNo = 0;
  for (int guard = 0; guard < 100000; ++guard) {
    NextKey(Index, recNo, key);
    if (!DBOk || DBErrorCode != DBErrNone) break;
    items.emplace_back(key, recNo);
  }
  return items;
}

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

struct Shown {
  std::string Text;
  std::string Caption;
  unsigned Flags;
};

constexpr std::uint16_t kEditor = 7;   // holds right 0x0100
constexpr std::uint16_t kReader = 8;   // does not

// Jobs: 1 "AB" 5/2020 live (points 1-10, 1-11), 2 deleted, 3 "XY" 7/2021
// live (point 1-20), 4 "AB" 12/2001 live (no points). Points: 1 "1-10" of
// 1, 2 "1-11" of 1, 3 deleted, 4 "1-20" of 3, 5 a number that makes no key.
const std::vector<HandJob> kJobs = {
    {0, "  AB", 5, 2020, 1, 2, "Podzia\xb3 dzia\xb3ki"},
    {1, "  QQ", 9, 2020, 1, 0, ""},
    {0, "  XY", 7, 2021, 2, 1, "Wznowienie"},
    {0, "  AB", 12, 2001, 1, 0, ""},
};
const std::vector<HandPoint> kPoints = {
    {0, "1-10", 1}, {0, "1-11", 1}, {1, "1-12", 1}, {0, "1-20", 3}, {0, "1.2.3", 3},
};

class ReservationStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureApplication();
    TUsersFileEditor editor;
    editor.New();
    editor.AddUser(kEditor, "geodeta", "Geodeta");
    editor.AddUser(kReader, "czytelnik", "Czytelnik");
    editor.SetRights(kEditor, kResRightModifyBase);
    editor.SetRights(kReader, 0x1000);
    ASSERT_EQ(editor.Save(dir / "users.dat"), kUsersOk);
    UserManager().Clear();
    ASSERT_EQ(UserManager().Load(dir / "users.dat"), kUsersOk);
    base = MakeSmallBase(dir.Path(), kEditor, false);
    ASSERT_EQ(base->Error, 0);
  }
  void TearDown() override {
    platform::DisarmFault();
    UserManager().Clear();
    UserManager().Loaded = false;
  }

  std::unique_ptr<TReservationStore> Store(bool ReadOnly = false) {
    return std::make_unique<TReservationStore>(
        dir.Path(), *base, true, ReadOnly,
        [this](const std::string& Text, const std::string& Caption, unsigned Flags) {
          shown.push_back({Text, Caption, Flags});
          return answer;
        },
        [this](TProgressWnd&) { ++progress; });
  }
  void WriteHandFiles() {
    WriteBytes(dir / "RezKERG.dat", DataFile(62, kJobs, JobRecord));
    WriteBytes(dir / "RezPunkt.dat", DataFile(25, kPoints, PointRecord));
  }
  bool Exists(const char* Name) const { return std::filesystem::exists(dir / Name); }

  ScratchFolder dir;
  std::unique_ptr<TDataBase> base;
  std::vector<Shown> shown;
  int answer = platform::IDYES;
  int progress = 0;
};

// --- Records and keys ---------------------------------------------------------------

// Hand-made images read field by field, and written back byte for byte.
TEST_F(ReservationStoreTest, RecordsFollowTheirLayouts) {
  const Bytes job = JobRecord(kJobs[0]);
  TResJobRecord j;
  DecodeResJobRecord(job.data(), j);
  EXPECT_EQ(j.Status, 0);
  EXPECT_EQ(j.Sek, "  AB");
  EXPECT_EQ(j.Nr, 5);
  EXPECT_EQ(j.Year, 2020);
  EXPECT_EQ(j.Lp, 1);
  EXPECT_EQ(j.PointCount, 2);
  EXPECT_EQ(j.Description, "Podział działki");
  Bytes again(62, 0xEE);
  EncodeResJobRecord(j, again.data());
  EXPECT_EQ(again, job);

  const Bytes point = PointRecord({0, "12-345/6", 0x01020304});
  TResPointRecord p;
  DecodeResPointRecord(point.data(), p);
  EXPECT_EQ(p.PointNumber, "12-345/6");
  EXPECT_EQ(p.Job, 0x01020304u);
  Bytes pointAgain(25, 0xEE);
  EncodeResPointRecord(p, pointAgain.data());
  EXPECT_EQ(pointAgain, point);

  // A length byte beyond the field reads as the whole field; texts too long
  // for their field are cut.
  Bytes wide = job;
  wide[1] = 200;
  DecodeResJobRecord(wide.data(), j);
  EXPECT_EQ(j.Sek.size(), 4u);
  j.Description = std::string(60, 'x');
  EncodeResJobRecord(j, again.data());
  EXPECT_EQ(again[14], 47);
}

// Keys: prefix, year, number, sequence, high bytes first; the job-point
// key is the record number (high byte first) and the point key field.
TEST_F(ReservationStoreTest, KeysAndKergText) {
  TResJobRecord j;
  j.Sek = TReservationStore::SekField("AB");
  j.Nr = 12;
  j.Year = 2001;
  j.Lp = 3;
  EXPECT_EQ(j.Sek, "  AB");
  EXPECT_EQ(TReservationStore::SekField("ABCDEF"), "ABCD");
  EXPECT_EQ(TReservationStore::JobKey(j), HandJobKey("  AB", 12, 2001, 3));
  EXPECT_EQ(TReservationStore::FormatKERG(j), "  AB-  12/2001   3");
  EXPECT_EQ(TReservationStore::JobPointKey(0x00010203, Field("1-10")), HandJobPointKey(0x00010203, Field("1-10")));
  EXPECT_EQ(platform::Utf8ToCp1250(TReservationStore::JobPointKey(300, Field("1-10"))).size(), 23u);
  // Number 12 of 2001 sorts before number 1 of 2002 (code-page bytes).
  TResJobRecord later = j;
  later.Nr = 1;
  later.Year = 2002;
  EXPECT_LT(platform::Utf8ToCp1250(TReservationStore::JobKey(j)),
            platform::Utf8ToCp1250(TReservationStore::JobKey(later)));
  const std::string first = platform::Utf8ToCp1250(TReservationStore::FirstJobPointKey(7));
  const std::string last = platform::Utf8ToCp1250(TReservationStore::LastJobPointKey(7));
  const std::string some = platform::Utf8ToCp1250(TReservationStore::JobPointKey(7, Field("99-999")));
  EXPECT_LT(first, some);
  EXPECT_LT(some, last);
}

// --- Opening ------------------------------------------------------------------------

// A base without both data files has no reservations: nothing is asked
// unless both are missing and asking is allowed; the free-number test asks
// the points alone.
TEST_F(ReservationStoreTest, WithoutBothDataFilesNothingIsReserved) {
  PutSmallPoint(*base, "1-10", 0, 0);
  const struct {
    const char* name;
    bool jobs, points, ask;
    std::size_t questions;
  } cases[] = {
      {"no files", false, false, false, 0},
      {"no files, asked and refused", false, false, true, 1},
      {"only RezPunkt.dat, asking", false, true, true, 0},
      {"only RezKERG.dat, asking", true, false, true, 0},
  };
  answer = platform::IDNO;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "RezKERG.dat");
    std::filesystem::remove(dir / "RezPunkt.dat");
    if (c.jobs) WriteBytes(dir / "RezKERG.dat", DataFile(62, kJobs, JobRecord));
    if (c.points) WriteBytes(dir / "RezPunkt.dat", DataFile(25, kPoints, PointRecord));
    shown.clear();
    auto store = Store();
    store->OpenFiles(c.ask);
    EXPECT_FALSE(store->IsOpen());
    EXPECT_FALSE(store->Failed());
    EXPECT_EQ(shown.size(), c.questions);
    EXPECT_FALSE(store->IsReservedForOther(Field("1-10"), true));
    EXPECT_FALSE(store->IsNumberAvailable(Field("1-10")));
    EXPECT_TRUE(store->IsNumberAvailable(Field("1-11")));
    EXPECT_FALSE(store->CannotCheck());
    EXPECT_FALSE(Exists("RezKERG.idx"));
  }
}

TEST_F(ReservationStoreTest, CreatesTheFilesOnRequest) {
  const struct {
    const char* name;
    int answer;
    std::uint16_t user;
    bool readOnly;
    bool made;
    std::vector<std::pair<std::string, std::string>> messages;  // after the question
  } cases[] = {
      {"yes", platform::IDYES, kEditor, false, true, {}},
      {"no", platform::IDNO, kEditor, false, false, {}},
      {"cancel", platform::IDCANCEL, kEditor, false, false, {}},
      {"no right", platform::IDYES, kReader, false, false, {{kResNoRightText, ""}}},
      {"read-only", platform::IDYES, kEditor, true, false, {{kResReadOnlyCreateText, "Rezerwacja"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"RezKERG.dat", "RezPunkt.dat", "RezKERG.idx", "RezKP.idx", "RezPunkt.idx"})
      std::filesystem::remove(dir / name);
    shown.clear();
    answer = c.answer;
    base->ClientId = c.user;
    auto store = Store(c.readOnly);
    store->OpenFiles(true);
    EXPECT_EQ(store->IsOpen(), c.made);
    ASSERT_EQ(shown.size(), 1 + c.messages.size());
    EXPECT_EQ(shown[0].Text, kResCreateQuestion);
    EXPECT_EQ(shown[0].Caption, "Rezerwacja");
    EXPECT_EQ(shown[0].Flags, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_EQ(shown[i + 1].Text, c.messages[i].first);
      EXPECT_EQ(shown[i + 1].Caption, c.messages[i].second);
      EXPECT_EQ(shown[i + 1].Flags, platform::MB_OK | platform::MB_ICONERROR);
    }
    for (const char* name : {"RezKERG.dat", "RezPunkt.dat", "RezKERG.idx", "RezKP.idx", "RezPunkt.idx"})
      EXPECT_EQ(Exists(name), c.made) << name;
    if (c.made) {
      // Empty files of their record sizes (the change count aside, which the
      // writer holds of the indexing raise).
      for (const auto& [name, size] : {std::pair{"RezKERG.dat", 62}, std::pair{"RezPunkt.dat", 25}}) {
        Bytes made = ReadBytes(dir / name);
        ASSERT_EQ(made.size(), static_cast<std::size_t>(size)) << name;
        made[14] = made[15] = 0;
        EXPECT_EQ(made, HeaderRecord(static_cast<std::uint16_t>(size))) << name;
      }
    }
    // No temporary file is left behind.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
      if (e.path().filename().string().rfind("Rez", 0) == 0) ++files;
    EXPECT_EQ(files, c.made ? 5 : 0);
  }
  base->ClientId = kEditor;
}

// A data file that appeared meanwhile (another workstation made it) is kept
// as it is: the files are made exclusively.
TEST_F(ReservationStoreTest, MakingTheFilesKeepsOneMadeMeanwhile) {
  const Bytes jobs = DataFile(62, kJobs, JobRecord);
  WriteBytes(dir / "RezKERG.dat", jobs);
  auto store = Store();
  EXPECT_TRUE(store->CreateFiles());
  EXPECT_EQ(ReadBytes(dir / "RezKERG.dat"), jobs);
  EXPECT_EQ(ReadBytes(dir / "RezPunkt.dat"), HeaderRecord(25));
}

// Each missing index is made from the live records only, under its record
// numbers; a point whose number makes no key is left out.
TEST_F(ReservationStoreTest, RebuildsEachMissingIndexFromTheLiveRecords) {
  WriteHandFiles();
  const std::vector<std::pair<std::string, std::int32_t>> jobs = {
      {HandJobKey("  AB", 12, 2001, 1), 4},  // 12/2001 before 5/2020
      {HandJobKey("  AB", 5, 2020, 1), 1},
      {HandJobKey("  XY", 7, 2021, 2), 3},
  };
  const std::vector<std::pair<std::string, std::int32_t>> jobPoints = {
      {HandJobPointKey(1, Field("1-10")), 1},
      {HandJobPointKey(1, Field("1-11")), 2},
      {HandJobPointKey(3, Field("1-20")), 4},
  };
  const std::vector<std::pair<std::string, std::int32_t>> points = {
      {Field("1-10"), 1}, {Field("1-11"), 2}, {Field("1-20"), 4}};
  const struct {
    const char* missing;  // nullptr: all three
    int windows;
  } cases[] = {{nullptr, 3}, {"RezKERG.idx", 1}, {"RezKP.idx", 1}, {"RezPunkt.idx", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing ? c.missing : "all");
    if (c.missing) std::filesystem::remove(dir / c.missing);
    progress = 0;
    shown.clear();
    auto store = Store();
    store->OpenFiles(false);
    ASSERT_TRUE(store->IsOpen());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(progress, c.windows);
    EXPECT_EQ(IndexItems(store->JobIndex()), jobs);
    EXPECT_EQ(IndexItems(store->JobPointIndex()), jobPoints);
    EXPECT_EQ(IndexItems(store->PointIndex()), points);
    EXPECT_EQ(CheckInvariants(store->PointIndex()), "");
  }
}

// A rebuild that fails to write leaves no index behind and fails the
// opening; the next opening builds it whole.
TEST_F(ReservationStoreTest, FailedRebuildRemovesThePartialIndex) {
  WriteHandFiles();
  {
    platform::FaultScope fault({platform::FaultOp::Write, 1, true, "RezPunkt.idx"});
    auto store = Store();
    store->OpenFiles(false);
    EXPECT_FALSE(store->IsOpen());
    EXPECT_TRUE(store->Failed());
    EXPECT_TRUE(store->CannotCheck());
    EXPECT_NE(store->KeptError(), 0);
    EXPECT_TRUE(store->IsReservedForOther(Field("5-5"), false));
    EXPECT_FALSE(Exists("RezPunkt.idx"));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().Text, kResWriteErrorText);
    EXPECT_EQ(shown.back().Caption, "");
  }
  auto store = Store();
  store->OpenFiles(false);
  ASSERT_TRUE(store->IsOpen());
  EXPECT_EQ(IndexItems(store->PointIndex()).size(), 3u);
}

// Both data files present, RezPunkt.idx missing and no way to make it: the
// rebuild says why, and every number then reads as reserved and unchecked.
TEST_F(ReservationStoreTest, IndexThatCannotBeMadeLeavesEveryNumberUnchecked) {
  const struct {
    const char* name;
    std::uint16_t user;
    bool readOnly;
    const char* message;
  } cases[] = {
      {"no right", kReader, false, kResNoRightText},
      {"read-only", kEditor, true, "Baza otwarta tylko do odczytu. Nie można utworzyć pliku RezPunkt.idx"},
  };
  WriteHandFiles();
  {
    auto store = Store();
    store->OpenFiles(false);
    ASSERT_TRUE(store->IsOpen());
  }
  std::filesystem::remove(dir / "RezPunkt.idx");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shown.clear();
    base->ClientId = c.user;
    const int before = OpenDescriptors();
    auto store = Store(c.readOnly);
    store->OpenFiles(false);
    EXPECT_FALSE(store->IsOpen());
    EXPECT_TRUE(store->Failed());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, c.message);
    EXPECT_EQ(shown[0].Caption, "Rezerwacja");
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_TRUE(store->IsReservedForOther(Field("77-1"), false));
    EXPECT_TRUE(store->CannotCheck());
    EXPECT_FALSE(store->IsNumberAvailable(Field("77-1")));
    EXPECT_FALSE(Exists("RezPunkt.idx"));
  }
  base->ClientId = kEditor;
}

// A file that cannot be opened at any step: whatever was opened before it is
// closed again, and the service answers "reserved".
TEST_F(ReservationStoreTest, FailedOpenLeavesNoDescriptorOpen) {
  const char* files[] = {"RezKERG.dat", "RezKERG.idx", "RezPunkt.dat", "RezKP.idx", "RezPunkt.idx"};
  for (const char* broken : files) {
    SCOPED_TRACE(broken);
    WriteHandFiles();
    for (const char* index : {"RezKERG.idx", "RezKP.idx", "RezPunkt.idx"}) std::filesystem::remove(dir / index);
    {
      auto store = Store();
      store->OpenFiles(false);
      ASSERT_TRUE(store->IsOpen());
    }
    // A record size in the header that is not the file's.
    Bytes bytes = ReadBytes(dir / broken);
    ASSERT_GE(bytes.size(), 16u);
    PutU16(bytes.data() + 12, 30);
    WriteBytes(dir / broken, bytes);
    const int before = OpenDescriptors();
    auto store = Store();
    store->OpenFiles(false);
    EXPECT_FALSE(store->IsOpen());
    EXPECT_TRUE(store->Failed());
    EXPECT_NE(store->KeptError(), 0);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_TRUE(store->IsReservedForOther(Field("1-99"), false));
    store.reset();
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

// --- The tests ----------------------------------------------------------------------

TEST_F(ReservationStoreTest, SuspensionAndTheTwoTests) {
  WriteHandFiles();
  PutSmallPoint(*base, "1-30", 0, 0);
  auto store = Store();
  store->OpenFiles(false);
  ASSERT_TRUE(store->IsOpen());
  TResJobRecord j1;
  TResJobRecord j3;
  DecodeResJobRecord(JobRecord(kJobs[0]).data(), j1);
  DecodeResJobRecord(JobRecord(kJobs[2]).data(), j3);
  const std::string n = Field("1-10");   // reserved for job 1
  const std::string m = Field("1-20");   // reserved for job 3
  struct Row {
    const char* state;
    bool nOther, nAny, nFree, mOther;
  };
  auto check = [&](const Row& r) {
    SCOPED_TRACE(r.state);
    EXPECT_EQ(store->IsReservedForOther(n, false), r.nOther);
    EXPECT_EQ(store->IsReservedForOther(n, true), r.nAny);
    EXPECT_EQ(store->IsNumberAvailable(n), r.nFree);
    EXPECT_EQ(store->IsReservedForOther(m, false), r.mOther);
    EXPECT_FALSE(store->CannotCheck());
  };
  check({"none suspended", true, true, false, true});
  ASSERT_TRUE(store->ToggleSuspension(j1));
  EXPECT_EQ(store->SuspendedJob(), 1);
  EXPECT_EQ(store->SuspendedRecord(), j1);
  check({"job 1 suspended", false, true, false, true});
  ASSERT_TRUE(store->ToggleSuspension(j3));
  EXPECT_EQ(store->SuspendedJob(), 3);
  check({"job 3 suspended", true, true, false, false});
  TResJobRecord unknown = j1;
  unknown.Nr = 999;
  ASSERT_TRUE(store->ToggleSuspension(unknown));
  EXPECT_EQ(store->SuspendedJob(), 3);
  ASSERT_TRUE(store->ToggleSuspension(j3));
  EXPECT_EQ(store->SuspendedJob(), 0);
  check({"suspension ended", true, true, false, true});

  // Free numbers: neither reserved nor a point of the base.
  EXPECT_FALSE(store->IsNumberAvailable(Field("1-30")));
  EXPECT_TRUE(store->IsNumberAvailable(Field("1-31")));
  // The deleted reservation of 1-12 is not one.
  EXPECT_TRUE(store->IsNumberAvailable(Field("1-12")));
  // Only the first 19 characters count.
  EXPECT_TRUE(store->IsReservedForOther(n + "XYZ", false));
  EXPECT_FALSE(store->IsReservedForOther(n.substr(0, 18) + "9", false));
}

// An engine failure while searching does not read as "free": the answer is
// "reserved", the error is kept, and a loop stepping through numbers stops.
TEST_F(ReservationStoreTest, EngineFailureAnswersReserved) {
  WriteHandFiles();
  auto store = Store();
  store->OpenFiles(false);
  ASSERT_TRUE(store->IsOpen());
  const std::string free = Field("8-1");
  ASSERT_TRUE(store->IsNumberAvailable(free));
  {
    platform::FaultScope fault({platform::FaultOp::Read, 1, true, "RezPunkt.idx"});
    EXPECT_TRUE(store->IsReservedForOther(free, false));
    EXPECT_TRUE(store->CannotCheck());
    EXPECT_NE(store->KeptError(), 0);
    // The generator of the point window: steps on only while the answer is
    // "taken" and checked.
    int steps = 0;
    std::string found;
    for (int k = 1; k <= 50; ++k, ++steps) {
      const std::string key = Field("8-" + std::to_string(k));
      if (store->IsNumberAvailable(key)) {
        found = key;
        break;
      }
      if (store->CannotCheck()) break;
    }
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(found, "");
    EXPECT_TRUE(platform::FaultStruck());
  }
  EXPECT_FALSE(store->IsReservedForOther(free, false));
  EXPECT_FALSE(store->CannotCheck());
  EXPECT_TRUE(store->IsNumberAvailable(free));
}

// The lock pairs report a hold that could not be opened soundly, and are
// released all the same.
TEST_F(ReservationStoreTest, LockPairsReportTheirResults) {
  WriteHandFiles();
  auto store = Store();
  EXPECT_FALSE(store->LockJobs(false));  // closed
  store->OpenFiles(false);
  ASSERT_TRUE(store->IsOpen());
  EXPECT_TRUE(store->LockJobPoints(true));
  EXPECT_TRUE(store->LockPoints(true));
  EXPECT_TRUE(store->UnlockPoints(true));
  EXPECT_TRUE(store->UnlockJobPoints(true));
  {
    platform::FaultScope fault({platform::FaultOp::Read, 1, true, "RezKERG"});
    EXPECT_FALSE(store->LockJobs(false));
    store->UnlockJobs(false);
  }
  EXPECT_TRUE(store->LockJobs(false));
  EXPECT_TRUE(store->UnlockJobs(false));
}

// --- Lock order between two workstations ------------------------------------------

// One workstation reserves runs of numbers (base read transaction, then the
// job-point and point pairs for writing) while this one imports points (the
// guard and the base's write transaction, then the reservation test per
// line). Both must finish; the watchdog fails the test only on a hang.
TEST_F(ReservationStoreTest, ReservingAndImportingTogetherBothFinish) {
  WriteHandFiles();
  {
    auto store = Store();
    store->OpenFiles(false);
    ASSERT_TRUE(store->IsOpen());
  }
  base.reset();
  TDataBaseNeighbours neighbours;
  neighbours.Reservations = ReservationStoreFactory(
      [](const std::string&, const std::string&, unsigned) { return platform::IDNO; });
  base = std::make_unique<TDataBase>(dir.Path(), kEditor, true, true, true, kDefaultLotNumberFormat,
                                     kDefaultPointNumberFormat, std::move(neighbours));
  ASSERT_EQ(base->Error, 0);
  ASSERT_TRUE(base->LockManager);
  ASSERT_TRUE(base->Reservations->IsOpen());

  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(m);
    if (!cv.wait_for(lock, std::chrono::minutes(3), [&] { return done; })) {
      std::fprintf(stderr, "reservation and import hang: lock order broken\n");
      std::_Exit(3);
    }
  });

  PeerProcess peer(HELPER_RESPEER);
  EXPECT_EQ(peer.Ask("open " + dir.Path()), "ok 1");
  peer.Send("reserve 3 9 40 25");  // job 3, precinct 9, 25 runs of 40
  int reserved = 0;
  int lines = 0;
  for (int line = 1; line <= 600; ++line) {
    TChangeScope scope(*base, TChangeScope::TFiles::Points);
    ASSERT_TRUE(scope.Held());
    if (base->Reservations->IsReservedForOther(Field("9-" + std::to_string(line)), false)) ++reserved;
    EXPECT_FALSE(base->Reservations->CannotCheck());
    EXPECT_TRUE(scope.End());
    ++lines;
  }
  const std::string answer = peer.Read(180000);
  {
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_all();
  watchdog.join();
  EXPECT_EQ(answer, "ok 1000 0");
  EXPECT_EQ(lines, 600);
  EXPECT_LE(reserved, 600);
  // Every number the peer reserved reads as reserved here now.
  for (int k = 1; k <= 1000; k += 37)
    EXPECT_TRUE(base->Reservations->IsReservedForOther(Field("9-" + std::to_string(k)), false)) << k;
}

}  // namespace
}  // namespace reservationstore_test
