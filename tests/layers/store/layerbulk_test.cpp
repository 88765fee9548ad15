// The bulk-add scope of a layer file: records added inside it give the
// file the bytes single adds give (time stamps aside), a scan inside the
// scope reads what was added, the header on disk never counts a record the
// file does not hold, and a write that fails leaves a consistent file with
// exactly the records the scope did not report dropped.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "foundation/errors.h"
#include "foundation/text/datetime.h"
#include "layer_fixture.h"
#include "layers/store/dberrors.h"
#include "platform/files/faultinject.h"

using namespace layerfmt;
using platform::FaultOp;
using platform::FaultPlan;
using platform::FaultScope;

namespace {

// The file's bytes with the time stamps of its records in use cleared: two
// files written at different seconds compare equal otherwise.
Bytes Unstamped(const std::string& path) {
  Bytes b = ReadWhole(path);
  if (b.size() < 512) return b;
  const int slots = b[159];
  const int packets = GetU16(&b[72]);
  for (int p = 0; p < packets; ++p) {
    const std::int64_t start = DataStart(slots) + p * PacketSize(kLineRecordSize);
    if (start + kPacketOverhead > static_cast<std::int64_t>(b.size())) break;
    const int count = GetU16(&b[static_cast<std::size_t>(start + 2)]);
    for (int i = 0; i < count && i < kRecordsPerPacket; ++i) {
      const std::size_t at = static_cast<std::size_t>(start + kPacketOverhead + i * kLineRecordSize);
      if (at + kLineRecordSize > b.size()) break;
      if (GetU32(&b[at]) & kRecInUse) std::fill(b.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                               b.begin() + static_cast<std::ptrdiff_t>(at + 16), 0);
    }
  }
  return b;
}

ObjectSaveRecord Nth(int i) { return LineRec(i % 97, i / 97.0, i % 97 + 1, i / 97.0 + 1, 0, i % 2); }

// A year far ahead: every archived record was modified before it.
std::uint32_t FarFuture() {
  TDateTimeRec r;
  r.Year = 2100;
  r.Month = 1;
  r.Day = 1;
  TPackedDateTime d = 0;
  PackDateTime(d, r);
  return d;
}

}  // namespace

// Held bytes are written from 4 KiB on: a write every 55 line records.
constexpr std::size_t kWriteSize = 4096;

class LayerBulkTest : public LayerTest {
protected:
  // A line file of before records in sublayers 0 and 1; with freed, the
  // records 10 to 20 archived and purged into the free list; with indexed,
  // the index rebuilt on the closed file.
  std::unique_ptr<TNewLinWarstwaFile> Start(const std::string& name, int before, bool indexed, bool freed) {
    auto f = NewLine(name);
    OpenRW(*f);
    f->WritePodwarstwaHeader(TWarstwaHeader{}, 1);
    for (int i = 0; i < before; ++i) f->AddRecord(Nth(100000 + i));
    if (freed) {
      for (int n = 10; n <= 20; ++n) f->MoveToArch(n, 5);
      f->DeleteOldArch(FarFuture());
    }
    EXPECT_EQ(f->Close(), 0);
    if (indexed) f->UpdateIndex();
    return f;
  }
  // A copy of from's file under name, closed, with the small write size.
  std::unique_ptr<TNewLinWarstwaFile> Copy(const TNewLinWarstwaFile& from, const std::string& name) {
    std::filesystem::copy_file(from.Path(), PathOf(name), std::filesystem::copy_options::overwrite_existing);
    auto f = std::make_unique<TNewLinWarstwaFile>(&base_, Dir(), name);
    f->SetBulkWriteSize(kWriteSize);
    return f;
  }
};

TEST_F(LayerBulkTest, BulkAddsGiveTheBytesOfSingleAdds) {
  struct Case {
    const char* name;
    int before;
    bool indexed, freed;
    int adds;
    bool between;  // a read, a rewrite, an archive and a scan halfway
  };
  const Case cases[] = {
      {"an empty file, into a second packet", 0, false, false, 4200, false},
      {"a last packet begun before, filled", 4000, false, false, 300, false},
      {"a last indexed packet, full", 4096, true, false, 300, false},
      {"a last indexed packet, begun", 4000, true, false, 60, false},
      {"a last indexed packet, filled", 4000, true, false, 300, false},
      {"free slots first", 60, false, true, 300, false},
      {"other operations inside the scope", 10, true, false, 500, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto start = Start("start---.--l", c.before, c.indexed, c.freed);
    auto single = Copy(*start, "single--.--l");
    auto bulk = Copy(*start, "bulk----.--l");
    auto run = [&](TNewLinWarstwaFile& f, bool scope) {
      OpenRW(f);
      if (scope) f.BeginBulkAdd();
      for (int i = 0; i < c.adds; ++i) {
        const std::int64_t n = f.AddRecord(Nth(i));
        if (c.between && i == c.adds / 2) {
          // What was added is read back inside the scope.
          ObjectSaveRecord rec;
          ASSERT_EQ(f.ReadRecordAt(n, rec), 0);
          EXPECT_EQ(rec.GetDouble(kRecP1X), Nth(i).GetDouble(kRecP1X));
          f.WriteRecord(n - 1, Nth(200000));
          f.MoveToArch(3, 9);
          std::size_t live = 0;
          for (int rc = f.ReadCurrent(rec); rc == 0; rc = f.ReadRecord(rec)) ++live;
          EXPECT_EQ(live, static_cast<std::size_t>(c.before + i));
        }
      }
      if (scope) {
        EXPECT_GT(f.BulkHeld(), 0);
        f.EndBulkAdd();
        EXPECT_EQ(f.BulkHeld(), 0);
        EXPECT_EQ(f.BulkDropped(), 0);
      }
      EXPECT_EQ(f.Close(), 0);
    };
    run(*single, false);
    TPackedDateTime from = 0, to = 0;
    NowPackedDateTime(from);
    run(*bulk, true);
    NowPackedDateTime(to);
    // Each record held carries the time of its add.
    OpenR(*bulk);
    // (The first record added and the last: with free slots the first
    // goes to slot 10.)
    for (const std::int64_t n : {std::int64_t{c.freed ? 10 : c.before + 1}, std::int64_t{c.before + c.adds - (c.freed ? 11 : 0)}}) {
      TUserIDs ids;
      bulk->GetUserIDs(n, ids);
      EXPECT_EQ(ids.Creator, 7);
      EXPECT_GE(ids.Created, from);
      EXPECT_LE(ids.Created, to);
      EXPECT_EQ(ids.Modified, ids.Created);
    }
    EXPECT_EQ(bulk->Close(), 0);
    const Bytes a = Unstamped(single->Path()), b = Unstamped(bulk->Path());
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
    EXPECT_EQ(CheckLineFile(bulk->Path()).size(),
              static_cast<std::size_t>(c.before + c.adds - (c.freed ? 11 : 0) - (c.between ? 1 : 0)));
    for (const auto* f : {start.get(), single.get(), bulk.get()}) std::filesystem::remove(f->Path());
  }
}

TEST_F(LayerBulkTest, TheFileOnDiskNeverCountsHeldRecordsAndPeersWait) {
  auto start = Start("start---.--l", 50, false, false);
  auto f = Copy(*start, "dysk----.--l");
  OpenRW(*f);
  f->BeginBulkAdd();
  for (int i = 0; i < 4200; ++i) f->AddRecord(Nth(i));
  ASSERT_GT(f->BulkHeld(), 0);
  // Held records were written in part: every packet header on disk counts
  // only records the file holds, and the descriptor and the counters still
  // say what they said at Open.
  const Bytes b = ReadWhole(f->Path());
  const int slots = b[159];
  EXPECT_EQ(GetU16(&b[72]), 1);
  EXPECT_EQ(GetI32(&b[static_cast<std::size_t>(SlotOffset(0) + kCountersOffset)]), 25);
  for (std::int64_t start = DataStart(slots); start + kPacketOverhead <= static_cast<std::int64_t>(b.size());
       start += PacketSize(kLineRecordSize)) {
    const int count = GetU16(&b[static_cast<std::size_t>(start)] + 2);
    EXPECT_LE(start + kPacketOverhead + count * kLineRecordSize, static_cast<std::int64_t>(b.size()));
  }
  // Another opener waits for the writer's lock.
  TNewLinWarstwaFile peer(&base_, Dir(), "dysk----.--l");
  peer.SetLockWait([](const std::string&) {
    struct Refuse : ICancelCheck {
      void CheckCanceled() override { throw ECanceled(); }
    };
    return std::unique_ptr<ICancelCheck>(new Refuse);
  });
  std::uint8_t mode = kOpenRead;
  EXPECT_THROW(peer.Open(mode), ECanceled);
  EXPECT_EQ(f->Close(), 0);
  EXPECT_EQ(CheckLineFile(f->Path()).size(), 4250u);
}

TEST_F(LayerBulkTest, AFailedWriteLeavesExactlyTheRecordsNotDropped) {
  // Each write of the scope fails in turn (held bytes, a packet header
  // after them; from a full buffer, at EndBulkAdd or at Close), on a file
  // whose last packet fills in the scope, on an indexed one, and with one
  // write of held bytes that fills three packets (their headers written one
  // after another behind it).
  struct Case {
    int before;
    bool indexed;
    std::size_t writeSize;
    int adds;
  };
  bool partial = false;
  for (const Case c : {Case{4000, false, kWriteSize, 400}, Case{4096, true, kWriteSize, 400},
                       Case{4050, false, std::size_t{1} << 20, 8300}}) {
    const int before = c.before, adds = c.adds;
    auto start = Start("start---.--l", before, c.indexed, false);
    // The writes of the scope, counted in a run that none fails.
    std::uint32_t writes = 0;
    {
      auto f = Copy(*start, "awaria--.--l");
      f->SetBulkWriteSize(c.writeSize);
      OpenRW(*f);
      FaultScope count(FaultPlan{FaultOp::Write, 1u << 30, false, "awaria"});
      f->BeginBulkAdd();
      for (int i = 0; i < adds; ++i) f->AddRecord(Nth(i));
      f->EndBulkAdd();
      writes = platform::FaultCalls();
      EXPECT_EQ(f->Close(), 0);
      std::filesystem::remove(f->Path());
    }
    ASSERT_GT(writes, 3u);
    for (const bool viaClose : {false, true}) {
      for (std::uint32_t nth = 1; nth <= writes; ++nth) {
        SCOPED_TRACE(testing::Message() << before << " before, by Close " << viaClose << ", write " << nth);
        auto f = Copy(*start, "awaria--.--l");
        f->SetBulkWriteSize(c.writeSize);
        auto ref = Copy(*start, "wzor----.--l");
        OpenRW(*f);
        f->BeginBulkAdd();
        int returned = 0;
        bool raised = false;
        {
          FaultScope fault(FaultPlan{FaultOp::Write, nth, false, "awaria"});
          try {
            for (; returned < adds; ++returned) f->AddRecord(Nth(returned));
            if (!viaClose) f->EndBulkAdd();
          } catch (const EDBError&) {
            raised = true;
          }
          try {
            f->Close();
          } catch (const EDBError&) {
            EXPECT_FALSE(raised) << "one failure, reported once";
            raised = true;
          }
          EXPECT_TRUE(platform::FaultStruck());
        }
        EXPECT_TRUE(raised);
        const std::int64_t kept = returned - f->BulkDropped();
        ASSERT_GE(kept, 0);
        if (kept > 0 && kept < returned) partial = true;
        // The file holds exactly the kept records: the bytes single adds of
        // them give, packet headers, counters and cells included.
        OpenRW(*ref);
        for (int i = 0; i < kept; ++i) ref->AddRecord(Nth(i));
        EXPECT_EQ(ref->Close(), 0);
        const Bytes a = Unstamped(ref->Path()), b = Unstamped(f->Path());
        ASSERT_EQ(a.size(), b.size());
        EXPECT_TRUE(a == b);
        EXPECT_EQ(CheckLineFile(f->Path()).size(), static_cast<std::size_t>(before + kept));
        // And it takes records again.
        OpenRW(*f);
        f->AddRecord(Nth(300000));
        EXPECT_EQ(f->Close(), 0);
        EXPECT_EQ(CheckLineFile(f->Path()).size(), static_cast<std::size_t>(before + kept + 1));
        std::filesystem::remove(f->Path());
        std::filesystem::remove(ref->Path());
      }
    }
    std::filesystem::remove(start->Path());
  }
  EXPECT_TRUE(partial) << "no write failed after earlier held records were written";
}
