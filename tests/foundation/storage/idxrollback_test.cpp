// The rollback side file of a shared index's writer transaction: a writer
// stopped after any one of its writes (killed, or the disk saying no) leaves
// the old tree for the next holder, a reader meeting the leftover reads the
// old tree without writing, a writer or a lone open puts the old bytes back,
// and a side file that is void or torn counts only as far as it is whole.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foundation/storage/btree.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/idxrollback.h"
#include "foundation/storage/recordfile.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "store_fixture.h"

using platform::FaultOp;
using platform::FaultPlan;

namespace {

constexpr int kRollbackKeyLength = 4;
constexpr int kStoppedExit = 42;  // exit code of a child stopped by the fault switch

std::string PrefixedKey(const char* prefix, int i) {
  char text[8];
  std::snprintf(text, sizeof text, "%s%03d", prefix, i);
  return text;
}

// Both stop at the first operation that fails.
bool AddKeys(TIndexFile& ix, const char* prefix, int from, int to) {
  for (int i = from; i <= to; ++i) {
    std::string k = PrefixedKey(prefix, i);
    AddKey(ix, i, k);
    if (!DBOk) return false;
  }
  return true;
}
bool DeleteKeys(TIndexFile& ix, const char* prefix, int from, int to) {
  for (int i = from; i <= to; ++i) {
    std::int32_t rec = i;
    std::string k = PrefixedKey(prefix, i);
    DeleteKey(ix, rec, k);
    if (!DBOk) return false;
  }
  return true;
}

class IndexRollbackTest : public StoreFileTest {
 protected:
  void TearDown() override {
    platform::DisarmFault();
    StoreFileTest::TearDown();
  }

  void OpenShared(TIndexFile& ix, const std::string& path) {
    OpenIndex(ix, nullptr, path, kRollbackKeyLength, false, true);
    ASSERT_TRUE(ix.IsOpen);
  }
};

// A change made in one writer transaction, on an index made before it.
struct Change {
  const char* name;
  std::function<bool(TIndexFile&)> base;
  std::function<bool(TIndexFile&)> change;
};

const std::vector<Change>& Changes() {
  static const std::vector<Change> changes = {
      {"an insert that splits the root",
       [](TIndexFile& ix) { return AddKeys(ix, "k", 1, 80); },
       [](TIndexFile& ix) { return AddKeys(ix, "k", 81, 81); }},
      {"an insert that splits a leaf under the root",
       [](TIndexFile& ix) { return AddKeys(ix, "k", 1, 160); },
       [](TIndexFile& ix) { return AddKeys(ix, "k", 161, 161); }},
      {"deletes that merge leaves and release pages",
       [](TIndexFile& ix) { return AddKeys(ix, "k", 1, 240); },
       [](TIndexFile& ix) { return DeleteKeys(ix, "k", 1, 100); }},
      {"inserts taking pages off the free list",
       [](TIndexFile& ix) {
         return AddKeys(ix, "k", 1, 240) && DeleteKeys(ix, "k", 1, 100);
       },
       [](TIndexFile& ix) { return AddKeys(ix, "m", 1, 120); }},
  };
  return changes;
}

// The closed index of a change's base, and its keys.
std::string MakeBase(const Change& c, const std::string& path) {
  TIndexFile ix;
  MakeIndex(ix, nullptr, path, kRollbackKeyLength, false, true);
  EXPECT_TRUE(ix.IsOpen);
  EXPECT_TRUE(c.base(ix));
  CloseIndex(ix);
  EXPECT_EQ(DBErrorCode, 0);
  return path;
}

// Runs the change in one writer transaction in a child process whose n-th
// write to the index (or its side file) ends it on the spot, as a kill does.
// True when the write came (the child was stopped), false when the change
// finished with fewer writes.
bool StoppedAtWrite(const Change& c, const std::string& path, std::uint32_t n) {
  const pid_t child = ::fork();
  if (child == 0) {
    TIndexFile ix;
    OpenIndex(ix, nullptr, path, kRollbackKeyLength, false, true);
    if (!ix.IsOpen) ::_exit(1);
    FaultPlan plan{FaultOp::Write, n, false, path};
    plan.ExitCode = kStoppedExit;
    platform::ArmFault(plan);
    LockIndexFile(ix, true, true);
    c.change(ix);
    LockIndexFile(ix, false, true);
    ::_exit(DBErrorCode == 0 ? 0 : 2);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == kStoppedExit) << WEXITSTATUS(status);
  return WEXITSTATUS(status) == kStoppedExit;
}

// Every item of the index, for comparing whole trees.
std::vector<std::string> Keys(const std::string& path) {
  TIndexFile ix;
  OpenIndex(ix, nullptr, path, kRollbackKeyLength, false, true);
  EXPECT_TRUE(ix.IsOpen);
  std::vector<std::string> keys = ScanIndex(ix);
  CloseIndex(ix);
  return keys;
}

}  // namespace

// A worker killed among the writes that end its writer transaction (a page
// split: the parent naming the new page written, the new page not yet) left
// a tree naming a page past the end of the file. Now, stopped after any one
// of its writes: a reader sees the old tree whole, without writing; the next
// writer puts the old bytes back and removes the side file.
TEST_F(IndexRollbackTest, WriterStoppedAfterAnyWriteLeavesTheOldTree) {
  DBMultiUser = true;
  for (const Change& c : Changes()) {
    SCOPED_TRACE(c.name);
    const std::string path = MakeBase(c, PathOf("stopped.idx"));
    const std::string side = IndexRollbackPath(path);
    const Bytes oldImage = ReadBytes(path);
    const std::vector<std::string> oldKeys = Keys(path);
    std::uint32_t n = 1;
    for (; StoppedAtWrite(c, path, n); ++n) {
      SCOPED_TRACE("stopped at write " + std::to_string(n));
      // A reader: the old tree, every page in the tree or on the list, and
      // nothing written.
      const Bytes left = ReadBytes(path);
      {
        TIndexFile ix;
        OpenShared(ix, path);
        EXPECT_EQ(CheckInvariants(ix), "");
        EXPECT_EQ(ScanIndex(ix), oldKeys);
        CloseIndex(ix);
      }
      EXPECT_EQ(ReadBytes(path), left);
      // A writer: the old bytes back, the side file gone.
      {
        TIndexFile ix;
        OpenShared(ix, path);
        LockIndexFile(ix, true, true);
        EXPECT_EQ(DBErrorCode, 0);
        LockIndexFile(ix, false, true);
        EXPECT_EQ(DBErrorCode, 0);
        CloseIndex(ix);
      }
      EXPECT_FALSE(platform::FileExists(side));
      EXPECT_EQ(Masked(ReadBytes(path)), Masked(oldImage));
      WriteBytes(path, oldImage);
    }
    // Every write was tried: the side file's head and entries, the pages,
    // the header.
    EXPECT_GE(n, 4u);
    EXPECT_FALSE(platform::FileExists(side));
    EXPECT_NE(Keys(path), oldKeys);
    TIndexFile ix;
    OpenShared(ix, path);
    EXPECT_EQ(CheckInvariants(ix), "");
    CloseIndex(ix);
  }
}

// A write the disk refused among the transaction's writes: the close
// reports 101 and writes no header, and the side file stays. Another
// workstation reads the old tree through it; the next holder rolls the file
// back. When that is the failed writer itself, nobody having written since,
// it writes its change again, whole; when another writer came first, the
// failed change is dropped. (The changes whose operations write nothing
// before the close: an operation that fails is undone alone.)
TEST_F(IndexRollbackTest, FailedWriteIsRolledBackAndWrittenAgainWhole) {
  DBMultiUser = true;
  for (std::size_t i = 0; i < 3; ++i) {
    const Change& c = Changes()[i];
    SCOPED_TRACE(c.name);
    const std::string path = MakeBase(c, PathOf("failed.idx"));
    const Bytes oldImage = ReadBytes(path);
    const std::vector<std::string> oldKeys = Keys(path);
    std::vector<std::string> newKeys;
    for (std::uint32_t n = 1;; ++n) {
      SCOPED_TRACE("write " + std::to_string(n) + " failed");
      WriteBytes(path, oldImage);
      TIndexFile ix;
      OpenShared(ix, path);
      bool struck = false;
      std::uint16_t error = 0;
      {
        platform::FaultScope fault(FaultPlan{FaultOp::Write, n, false, path});
        LockIndexFile(ix, true, true);
        EXPECT_TRUE(c.change(ix));
        LockIndexFile(ix, false, true);
        error = DBErrorCode;
        struck = platform::FaultStruck();
      }
      if (!struck) {
        EXPECT_EQ(error, 0);
        CloseIndex(ix);
        EXPECT_NE(Keys(path), oldKeys);
        break;
      }
      EXPECT_EQ(error, DBErrWrite);
      {
        TIndexFile other;
        OpenShared(other, path);
        EXPECT_EQ(CheckInvariants(other), "");
        EXPECT_EQ(ScanIndex(other), oldKeys);
        if (n % 2 == 0) {
          // Another writer first: the old bytes back.
          LockIndexFile(other, true, true);
          LockIndexFile(other, false, true);
          EXPECT_EQ(DBErrorCode, 0);
          EXPECT_FALSE(platform::FileExists(IndexRollbackPath(path)));
          EXPECT_EQ(Masked(ReadBytes(path)), Masked(oldImage));
        }
        CloseIndex(other);
      }
      // The failed writer's next hold (its close here).
      CloseIndex(ix);
      EXPECT_EQ(DBErrorCode, 0);
      EXPECT_FALSE(platform::FileExists(IndexRollbackPath(path)));
      const std::vector<std::string> keys = Keys(path);
      if (n % 2 == 0) {
        EXPECT_EQ(keys, oldKeys);
      } else {
        EXPECT_NE(keys, oldKeys);
        if (newKeys.empty()) newKeys = keys;
        EXPECT_EQ(keys, newKeys);
      }
      TIndexFile again;
      OpenShared(again, path);
      EXPECT_EQ(CheckInvariants(again), "");
      CloseIndex(again);
    }
  }
}

// The reader's hold may lie inside a caller's reader hold on the lock
// anchor (as the databases hold their data file and indexes together), where
// it cannot become a writer: it reads through the side file all the same,
// and its cached pages stay good once a writer has rolled the file back.
TEST_F(IndexRollbackTest, ReaderInsideAnAnchorHoldReadsThroughTheLeftover) {
  DBMultiUser = true;
  const Change& c = Changes()[1];
  const std::string path = MakeBase(c, PathOf("anchored.idx"));
  const std::vector<std::string> oldKeys = Keys(path);
  const Bytes oldImage = ReadBytes(path);
  // Stopped at its fourth write, the writer has written a page of the
  // split into the index.
  ASSERT_TRUE(StoppedAtWrite(c, path, 4));
  ASSERT_NE(ReadBytes(path), oldImage);
  ASSERT_TRUE(platform::FileExists(IndexRollbackPath(path)));

  TDataFile anchor;
  MakeFile(anchor, nullptr, PathOf("anchor.dat"), 40, true, false);
  ASSERT_TRUE(anchor.IsOpen);
  TIndexFile ix;
  OpenIndex(ix, &anchor, path, kRollbackKeyLength, false, true);
  ASSERT_TRUE(ix.IsOpen);
  LockDataFile(anchor, true, false);
  EXPECT_EQ(ScanIndex(ix), oldKeys);
  std::int32_t rec = 0;
  std::string key = "k161";
  FindKey(ix, rec, key);
  EXPECT_FALSE(DBOk);
  LockDataFile(anchor, false, false);
  EXPECT_TRUE(platform::FileExists(IndexRollbackPath(path)));

  // A writer rolls back, and the change made again goes through.
  EXPECT_TRUE(c.change(ix));
  EXPECT_FALSE(platform::FileExists(IndexRollbackPath(path)));
  key = "k161";
  FindKey(ix, rec, key);
  EXPECT_TRUE(DBOk);
  EXPECT_EQ(rec, 161);
  EXPECT_EQ(CheckInvariants(ix), "");
  CloseIndex(ix);
  CloseFile(anchor);
}

// An index opened alone (not shared) rolls a leftover back at its open.
TEST_F(IndexRollbackTest, LoneOpenRollsTheLeftoverBack) {
  DBMultiUser = true;
  const Change& c = Changes()[1];
  const std::string path = MakeBase(c, PathOf("alone.idx"));
  const Bytes oldImage = ReadBytes(path);
  ASSERT_TRUE(StoppedAtWrite(c, path, 4));
  ASSERT_NE(ReadBytes(path), oldImage);
  TIndexFile ix;
  OpenIndex(ix, nullptr, path, kRollbackKeyLength, false, false);
  ASSERT_TRUE(ix.IsOpen);
  EXPECT_EQ(Masked(ReadBytes(path)), Masked(oldImage));
  EXPECT_FALSE(platform::FileExists(IndexRollbackPath(path)));
  EXPECT_EQ(CheckInvariants(ix), "");
  CloseIndex(ix);
}

// A void side file (the writer died while starting it, before it wrote the
// index) is ignored by readers and removed by the next writer; an index
// made or erased under a name removes a side file another index left there.
TEST_F(IndexRollbackTest, VoidOrForeignSideFileChangesNothing) {
  DBMultiUser = true;
  const Change& c = Changes()[1];
  const std::string path = MakeBase(c, PathOf("void.idx"));
  const std::string side = IndexRollbackPath(path);
  const Bytes image = ReadBytes(path);
  const std::vector<std::string> keys = Keys(path);
  // A whole head naming an older, shorter file, with one page image.
  const std::uint16_t p = IndexPageSize(kRollbackKeyLength);
  Bytes head(IndexRollbackHeadSize);
  const std::uint32_t crc = EncodeRollbackHead(p, p, image.data(), head.data());
  Bytes entry(RollbackEntrySize(p), 0);
  PutI32(entry.data(), 1);
  SealRollbackEntry(crc, p, entry.data());
  Bytes whole = head;
  whole.insert(whole.end(), entry.begin(), entry.end());

  // A head naming a longer file than the index: another file's.
  Bytes longer(IndexRollbackHeadSize);
  EncodeRollbackHead(p, static_cast<std::int64_t>(image.size()) + p, image.data(), longer.data());
  std::vector<Bytes> voids;
  for (std::size_t cut : {std::size_t{0}, std::size_t{20}, IndexRollbackHeadSize - 1})
    voids.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
  voids.push_back(longer);
  for (const Bytes& v : voids) {
    SCOPED_TRACE("void side file of " + std::to_string(v.size()) + " bytes");
    WriteBytes(side, v);
    EXPECT_EQ(Keys(path), keys);
    TIndexFile ix;
    OpenShared(ix, path);
    LockIndexFile(ix, true, true);
    EXPECT_EQ(DBErrorCode, 0);
    LockIndexFile(ix, false, true);
    CloseIndex(ix);
    EXPECT_FALSE(platform::FileExists(side));
    EXPECT_EQ(Masked(ReadBytes(path)), Masked(image));
  }

  // MakeIndex under the name of an index whose writer died removes its
  // leftover, which would otherwise roll the new index back.
  WriteBytes(side, whole);
  {
    TIndexFile ix;
    MakeIndex(ix, nullptr, path, kRollbackKeyLength, false, true);
    ASSERT_TRUE(ix.IsOpen);
    EXPECT_FALSE(platform::FileExists(side));
    EXPECT_TRUE(AddKeys(ix, "n", 1, 3));
    CloseIndex(ix);
    EXPECT_EQ(Keys(path), (std::vector<std::string>{"n001/1", "n002/2", "n003/3"}));
  }
  // So does the open that finds no index of that name (before a rebuild
  // renames a new one there), and EraseIndex.
  WriteBytes(side, whole);
  const std::string missing = PathOf("missing.idx");
  WriteBytes(IndexRollbackPath(missing), whole);
  {
    TIndexFile ix;
    OpenIndex(ix, nullptr, missing, kRollbackKeyLength, false, true);
    EXPECT_FALSE(ix.IsOpen);
    EXPECT_FALSE(platform::FileExists(IndexRollbackPath(missing)));
    OpenShared(ix, path);
    EraseIndex(ix);
    EXPECT_EQ(DBErrorCode, 0);
    EXPECT_FALSE(platform::FileExists(side));
  }
}

// The side file's bytes are hostile: the head's checks, and the entries up
// to the first short or failed one.
TEST(IndexRollbackParse, HeadAndEntriesAreChecked) {
  const std::uint16_t p = 100;
  Bytes header(DBHeaderSize, 7);
  PutU16(header.data() + 12, p);
  Bytes head(IndexRollbackHeadSize);
  const std::uint32_t crc = EncodeRollbackHead(p, 5 * p, header.data(), head.data());
  auto entry = [&](std::int32_t n, std::uint8_t fill) {
    Bytes e(RollbackEntrySize(p), fill);
    PutI32(e.data(), n);
    SealRollbackEntry(crc, p, e.data());
    return e;
  };
  auto join = [](std::vector<Bytes> parts) {
    Bytes all;
    for (const Bytes& b : parts) all.insert(all.end(), b.begin(), b.end());
    return all;
  };
  auto flip = [](Bytes b, std::size_t at) {
    b[at] ^= 1;
    return b;
  };
  const Bytes e1 = entry(1, 0x11), e4 = entry(4, 0x44);
  struct Case {
    const char* name;
    Bytes bytes;
    bool valid;
    std::vector<std::int32_t> pages;
  };
  const Case cases[] = {
      {"head and two entries", join({head, e1, e4}), true, {1, 4}},
      {"head alone", head, true, {}},
      {"short head", Bytes(head.begin(), head.end() - 1), false, {}},
      {"bad magic", flip(head, 0), false, {}},
      {"other page size", flip(head, 8), false, {}},
      {"old size changed", flip(head, 12), false, {}},
      {"old size below a page", [&] {
         Bytes h(IndexRollbackHeadSize);
         EncodeRollbackHead(p, p - 1, header.data(), h.data());
         return h;
       }(), false, {}},
      {"torn second entry", join({head, e1, Bytes(e4.begin(), e4.end() - 1)}), true, {1}},
      {"second entry's image changed", join({head, e1, flip(e4, 50)}), true, {1}},
      {"entries after a failed one", join({head, flip(e1, 50), e4}), true, {}},
      {"old header of another page size", [&] {
         Bytes other = header;
         PutU16(other.data() + 12, p + 1);
         Bytes h(IndexRollbackHeadSize);
         EncodeRollbackHead(p, 5 * p, other.data(), h.data());
         return h;
       }(), false, {}},
      {"page 0 (the header)", join({head, entry(0, 0)}), true, {}},
      {"page past the old file", join({head, entry(5, 0)}), true, {}},
      {"entry of another head", [&] {
         Bytes other(IndexRollbackHeadSize);
         const std::uint32_t otherCrc = EncodeRollbackHead(p, 6 * p, header.data(), other.data());
         Bytes e(RollbackEntrySize(p), 0x11);
         PutI32(e.data(), 1);
         SealRollbackEntry(otherCrc, p, e.data());
         return join({head, e});
       }(), true, {}},
      {"a page twice: the first image", join({head, e1, entry(1, 0x99)}), true, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIndexRollback out;
    ASSERT_EQ(ParseIndexRollback(c.bytes.data(), c.bytes.size(), p, out), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(out.OldSize, 5 * p);
    EXPECT_EQ(Bytes(out.OldHeader.begin(), out.OldHeader.end()), header);
    EXPECT_EQ(out.Pages, c.pages);
    ASSERT_EQ(out.Images.size(), c.pages.size() * p);
    if (!c.pages.empty()) {
      EXPECT_EQ(out.Images[0], c.pages[0] == 1 ? 0x11 : 0x44);
    }
  }
}
