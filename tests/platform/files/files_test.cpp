/*
 * Tests the platform file layer: opens with access, share and creation modes, transfers at
 * offsets, byte-range locks, operations by name, mask matching, folder listing, temp files and
 * error texts. The fixture tests start from a 256-byte file in a scratch folder and judge a call
 * by its result and, for many failures, by platform::LastError() read straight after it. Where a
 * second process matters, PeerProcess drives the helper with one text command per Ask, and the
 * helper answers "ok", "yes", "no" or "fail" with the error code. Share modes and locks last as
 * long as the handle that holds them, so the order of opens, closes and kills is part of what is
 * tested.
 */
#include "platform/files/files.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/peer_process.h"
#include "common/scratch_folder.h"
#include "common/unprivileged_child.h"

namespace {

namespace fs = std::filesystem;
using platform::File;
using platform::FileAccess;
using platform::FileCreation;
using platform::FileShare;

// GoogleTest builds a new fixture object for each test, so changes to the file in one test do not
// reach the next.
class FilesTest : public ::testing::Test {
 protected:
  // Both the length and the uniform content matter: tests compute end-of-file results from 256,
  // and any byte other than 'a' shows a write.
  void SetUp() override { path_ = dir_.Put("dane.dat", std::string(256, 'a')); }
  // Passes no creation mode, so the default applies, which opens the existing file and keeps its
  // content. The result is returned unchecked because many callers expect a refusal.
  bool OpenIt(File& file, FileShare share, FileAccess access = FileAccess::ReadWrite) {
    return file.Open(path_, access, share);
  }
  ScratchFolder dir_;
  std::string path_;
};

TEST_F(FilesTest, MissingFilesAndFoldersGiveTheirCodes) {
  File file;
  // The folder exists and only the name is missing, which gives a different code from the next
  // case, where the folder itself is missing.
  EXPECT_FALSE(file.Open(dir_ / "brak.dat", FileAccess::Read, FileShare::DenyNone));
  EXPECT_EQ(platform::LastError(), platform::kErrorFileNotFound);
  EXPECT_FALSE(file.Open(dir_ / "brak/plik.dat", FileAccess::Read, FileShare::DenyNone));
  EXPECT_EQ(platform::LastError(), platform::kErrorPathNotFound);
  // A folder opened as a file is refused with access denied, not reported as missing.
  EXPECT_FALSE(file.Open(dir_.Path(), FileAccess::Read, FileShare::DenyNone));
  EXPECT_EQ(platform::LastError(), platform::kErrorAccessDenied);
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(FilesTest, CreationModes) {
  File file;
  // CreateNew must fail on an existing name and leave its 256 bytes alone.
  EXPECT_FALSE(file.Open(path_, FileAccess::ReadWrite, FileShare::DenyNone, FileCreation::CreateNew));
  EXPECT_EQ(platform::LastError(), platform::kErrorFileExists);
  EXPECT_EQ(ScratchFolder::Get(path_).size(), 256u);

  // The same File object is used again after the failed open, so a failure must leave it fit for
  // another Open.
  ASSERT_TRUE(file.Open(path_, FileAccess::ReadWrite, FileShare::DenyNone, FileCreation::CreateAlways));
  EXPECT_EQ(file.Size(), 0);

  File fresh;
  ASSERT_TRUE(fresh.Open(dir_ / "nowy.dat", FileAccess::ReadWrite, FileShare::Exclusive,
                         FileCreation::CreateNew));
  EXPECT_TRUE(platform::FileExists(dir_ / "nowy.dat"));
}

// Emptying the file has to wait until the share mode has been granted. If the open itself
// truncated the file, the refused caller would still have destroyed the holder's data.
TEST_F(FilesTest, CreateAlwaysDoesNotEmptyAFileHeldExclusivelyByAnother) {
  PeerProcess peer(HELPER_LOCKPEER);
  ASSERT_EQ(peer.Ask("open " + path_ + " ex"), "ok");
  File file;
  EXPECT_FALSE(file.Open(path_, FileAccess::ReadWrite, FileShare::DenyNone, FileCreation::CreateAlways));
  EXPECT_EQ(platform::LastError(), platform::kErrorSharingViolation);
  EXPECT_EQ(ScratchFolder::Get(path_), std::string(256, 'a'));
}

TEST_F(FilesTest, TransfersAtOffsetsAndReportsShortReads) {
  File file;
  ASSERT_TRUE(OpenIt(file, FileShare::DenyNone));
  // Replaces bytes 10 to 12. The read from 9 then takes one old byte, the three new ones and one
  // old byte again, which gives "axyza".
  EXPECT_EQ(file.WriteAt(10, "xyz", 3), 3);
  char buffer[8] = {};
  EXPECT_EQ(file.ReadAt(9, buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "axyza");

  // Clears the code first, so that the end-of-file code seen below must come from the short read.
  platform::SetLastError(0);
  // Only bytes 250 to 255 exist, so 6 of the 8 requested are returned. A short read still gives
  // its count, and the error code tells that the end was reached.
  EXPECT_EQ(file.ReadAt(250, buffer, 8), 6);
  EXPECT_EQ(platform::LastError(), platform::kErrorHandleEof);
  // An offset wholly past the end gives 0, which keeps it apart from the -1 of a failed read.
  EXPECT_EQ(file.ReadAt(1000, buffer, 8), 0);

  // Writing past the end extends the file: one byte at offset 300 makes the size 301. SetSize then
  // cuts off that byte and the gap before it.
  EXPECT_EQ(file.WriteAt(300, "k", 1), 1);
  EXPECT_EQ(file.Size(), 301);
  EXPECT_TRUE(file.SetSize(100));
  EXPECT_EQ(file.Size(), 100);
  EXPECT_TRUE(file.Flush());
  EXPECT_TRUE(file.Close());
  // 10 + 3 + 87 makes the 100 bytes left by SetSize, with the earlier write still in place.
  EXPECT_EQ(ScratchFolder::Get(path_), std::string(10, 'a') + "xyz" + std::string(87, 'a'));

  // A closed handle reports an invalid handle for a read, and closing it a second time returns
  // false.
  EXPECT_EQ(file.ReadAt(0, buffer, 1), -1);
  EXPECT_EQ(platform::LastError(), platform::kErrorInvalidHandle);
  EXPECT_FALSE(file.Close());
}

TEST_F(FilesTest, WriteToAReadOnlyHandleFails) {
  File file;
  ASSERT_TRUE(OpenIt(file, FileShare::DenyNone, FileAccess::Read));
  // The open itself succeeded, so the refusal comes from the write, and its code is the invalid
  // handle one, not access denied.
  EXPECT_EQ(file.WriteAt(0, "x", 1), -1);
  EXPECT_EQ(platform::LastError(), platform::kErrorInvalidHandle);
  EXPECT_EQ(ScratchFolder::Get(path_)[0], 'a');
}

// The folder is set to 0755 so that the unprivileged user can reach the file at all; otherwise the
// final read-only open could fail because of the folder.
TEST_F(FilesTest, ReadOnlyFileRefusesReadWriteAccess) {
  ::chmod(dir_.Path().c_str(), 0755);
  ::chmod(path_.c_str(), 0444);
  // File permissions bind only an unprivileged user: open as one.
  EXPECT_EQ(RunUnprivileged([&] {
              // The returned number names the step that went wrong: 1 if the read-write open
              // succeeded, 2 for a wrong error code, 4 if the read-only open failed, and 0 if all
              // went as expected.
              File file;
              if (file.Open(path_, FileAccess::ReadWrite, FileShare::DenyNone)) return 1;
              if (platform::LastError() != platform::kErrorAccessDenied) return 2;
              return file.Open(path_, FileAccess::Read, FileShare::DenyNone) ? 0 : 4;
            }),
            0);
}

TEST_F(FilesTest, ShareModesBetweenHandlesOfOneProcess) {
  struct Case {
    FileShare first, second;
    bool secondOpens;
  };
  // An exclusive open fails on either side: as the second it cannot shut out a handle already
  // open, and as the first it shuts out those that follow.
  const Case cases[] = {
      {FileShare::DenyNone, FileShare::DenyNone, true},
      {FileShare::DenyNone, FileShare::Exclusive, false},
      {FileShare::Exclusive, FileShare::DenyNone, false},
      {FileShare::Exclusive, FileShare::Exclusive, false},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that both handles are released before the next case; a leftover
    // one would make an exclusive first open fail.
    File a, b;
    ASSERT_TRUE(OpenIt(a, c.first));
    EXPECT_EQ(OpenIt(b, c.second, FileAccess::Read), c.secondOpens);
    if (!c.secondOpens) {
      EXPECT_EQ(platform::LastError(), platform::kErrorSharingViolation);
    }
  }
  // Closing explicitly, while the object still exists, must free the file as well.
  File a;
  ASSERT_TRUE(OpenIt(a, FileShare::Exclusive));
  a.Close();
  File b;
  EXPECT_TRUE(OpenIt(b, FileShare::Exclusive));
}

TEST_F(FilesTest, ShareModesBetweenProcesses) {
  PeerProcess peer(HELPER_LOCKPEER);
  ASSERT_EQ(peer.Ask("open " + path_ + " sh"), "ok");
  File shared, exclusive;
  EXPECT_TRUE(OpenIt(shared, FileShare::DenyNone));
  // The peer's handle and this process's shared one both stand in the way here.
  EXPECT_FALSE(OpenIt(exclusive, FileShare::Exclusive));
  EXPECT_EQ(platform::LastError(), platform::kErrorSharingViolation);
  // This handle must go as well as the peer's, since handles of one process also exclude each
  // other.
  shared.Close();

  ASSERT_EQ(peer.Ask("close"), "ok");
  ASSERT_TRUE(OpenIt(exclusive, FileShare::Exclusive));
  // 32 is the number of the sharing violation code as the helper prints it.
  EXPECT_EQ(peer.Ask("open " + path_ + " sh"), "fail 32");
  EXPECT_EQ(peer.Ask("open " + path_ + " ex"), "fail 32");
  exclusive.Close();
  EXPECT_EQ(peer.Ask("open " + path_ + " ex"), "ok");

  // The peer holds the file exclusively at this point, so the next open succeeds only if the share
  // mode ended with the process.
  peer.Kill();
  EXPECT_TRUE(OpenIt(exclusive, FileShare::Exclusive));
}

// The whole share-mode table: every open of access read, write or both and
// of share mode deny all, deny write, deny read or deny none, held by one
// handle, against every such open by another. The second open succeeds when
// its access is allowed by the first one's share mode and its share mode
// allows the first one's access.
struct ShareOpen {
  // The access and share mode given to OpenIt; peerWords must stay in step with them, as the
  // two-process test uses both forms for the same case.
  FileAccess access;
  FileShare share;
  const char* peerWords;  // the same open as the peer process spells it
};

// The order fixes the rows and columns of kShareTable: four share modes for read, then for write,
// then for read-write. A changed or added entry needs the table changed too. For example, row 2
// ("dr r") against column 5 ("dw w") is '1': the first denies only reading and the second writes,
// while the second denies only writing and the first reads.
const ShareOpen kShareOpens[] = {
    {FileAccess::Read, FileShare::Exclusive, "ex r"},
    {FileAccess::Read, FileShare::DenyWrite, "dw r"},
    {FileAccess::Read, FileShare::DenyRead, "dr r"},
    {FileAccess::Read, FileShare::DenyNone, "sh r"},
    {FileAccess::Write, FileShare::Exclusive, "ex w"},
    {FileAccess::Write, FileShare::DenyWrite, "dw w"},
    {FileAccess::Write, FileShare::DenyRead, "dr w"},
    {FileAccess::Write, FileShare::DenyNone, "sh w"},
    {FileAccess::ReadWrite, FileShare::Exclusive, "ex rw"},
    {FileAccess::ReadWrite, FileShare::DenyWrite, "dw rw"},
    {FileAccess::ReadWrite, FileShare::DenyRead, "dr rw"},
    {FileAccess::ReadWrite, FileShare::DenyNone, "sh rw"},
};

// Row: the open held; column: the open tried next, in the order above;
// '1' where the second open succeeds.
const char* const kShareTable[] = {
    "............",  // read, deny all
    ".1.1........",  // read, deny write
    ".....1.1....",  // read, deny read
    ".1.1.1.1.1.1",  // read, deny none
    "............",  // write, deny all
    "..11........",  // write, deny write
    "......11....",  // write, deny read
    "..11..11..11",  // write, deny none
    "............",  // read-write, deny all
    "...1........",  // read-write, deny write
    ".......1....",  // read-write, deny read
    "...1...1...1",  // read-write, deny none
};

// Runs all 12 by 12 pairs. The first open is asserted, so a handle left over from the previous
// pair would stop the test instead of distorting later results.
TEST_F(FilesTest, ShareModeTableBetweenHandlesOfOneProcess) {
  for (std::size_t held = 0; held < std::size(kShareOpens); ++held) {
    for (std::size_t next = 0; next < std::size(kShareOpens); ++next) {
      // Names the pair in any failure message, for example "dw r then sh w".
      SCOPED_TRACE(std::string(kShareOpens[held].peerWords) + " then " + kShareOpens[next].peerWords);
      const bool opens = kShareTable[held][next] == '1';
      File first, second;
      ASSERT_TRUE(OpenIt(first, kShareOpens[held].share, kShareOpens[held].access));
      EXPECT_EQ(OpenIt(second, kShareOpens[next].share, kShareOpens[next].access), opens);
      if (!opens) {
        EXPECT_EQ(platform::LastError(), platform::kErrorSharingViolation);
      }
    }
  }
}

TEST_F(FilesTest, ShareModeTableBetweenProcesses) {
  PeerProcess peer(HELPER_LOCKPEER);
  for (std::size_t held = 0; held < std::size(kShareOpens); ++held) {
    for (std::size_t next = 0; next < std::size(kShareOpens); ++next) {
      SCOPED_TRACE(std::string(kShareOpens[held].peerWords) + " then " + kShareOpens[next].peerWords);
      const bool opens = kShareTable[held][next] == '1';
      // The other process holds the file, this one tries; then the other way round.
      ASSERT_EQ(peer.Ask("open " + path_ + " " + kShareOpens[held].peerWords), "ok");
      File mine;
      EXPECT_EQ(OpenIt(mine, kShareOpens[next].share, kShareOpens[next].access), opens);
      if (!opens) {
        EXPECT_EQ(platform::LastError(), platform::kErrorSharingViolation);
      }
      // Must come before the roles are swapped. Its result is ignored because it is false when the
      // open above was refused.
      mine.Close();
      // The helper answers "ok" to close even when its file is not open, so the same request also
      // works below after a refused open.
      ASSERT_EQ(peer.Ask("close"), "ok");

      // Now this process is the holder; the peer has let go, so nothing may stand in the way of
      // this open.
      ASSERT_TRUE(OpenIt(mine, kShareOpens[held].share, kShareOpens[held].access));
      EXPECT_EQ(peer.Ask("open " + path_ + " " + kShareOpens[next].peerWords),
                opens ? "ok" : "fail 32");
      ASSERT_EQ(peer.Ask("close"), "ok");
    }
  }
}

// Two readers that deny writing share the file; a writer is kept out until
// both are gone, also when the last one ends by dying.
TEST_F(FilesTest, ReadersDenyingWriteShareTheFileAndKeepWritersOut) {
  PeerProcess peer(HELPER_LOCKPEER);
  ASSERT_EQ(peer.Ask("open " + path_ + " dw r"), "ok");
  File reader, writer;
  ASSERT_TRUE(OpenIt(reader, FileShare::DenyWrite, FileAccess::Read));
  // Asking for DenyNone does not help the writer: its access is what the two readers deny.
  EXPECT_FALSE(OpenIt(writer, FileShare::DenyNone, FileAccess::Write));
  reader.Close();
  // Closing one of the two readers must not drop the denial that the peer still holds.
  EXPECT_FALSE(OpenIt(writer, FileShare::DenyNone, FileAccess::Write));
  // The creation mode that empties a file has to respect the readers too, so the content is
  // checked afterwards.
  EXPECT_FALSE(writer.Open(path_, FileAccess::ReadWrite, FileShare::DenyNone,
                           FileCreation::CreateAlways));
  EXPECT_EQ(platform::LastError(), platform::kErrorSharingViolation);
  EXPECT_EQ(ScratchFolder::Get(path_), std::string(256, 'a')) << "nothing emptied";
  peer.Kill();
  EXPECT_TRUE(OpenIt(writer, FileShare::DenyNone, FileAccess::Write));
}

// The marks of the share modes are not byte-range locks: asking about any
// range of data never reports them, and no lock can reach them.
TEST_F(FilesTest, ShareModeMarksAreNotByteRangeLocks) {
  PeerProcess peer(HELPER_LOCKPEER);
  ASSERT_EQ(peer.Ask("open " + path_ + " dw r"), "ok");
  File file;
  ASSERT_TRUE(OpenIt(file, FileShare::DenyWrite, FileAccess::Read));
  const std::uint64_t limit = File::kLockLimit;
  platform::SetLastError(0);
  // The widest range a signed 64-bit length can express from offset 0, so it also spans the area
  // from kLockLimit on.
  EXPECT_FALSE(file.IsLockedByOther(0, std::numeric_limits<std::int64_t>::max()));
  EXPECT_FALSE(file.IsLockedByOther(limit, 1u << 20));
  // False could also mean that the query failed; an untouched error code shows that it was a real
  // "no".
  EXPECT_EQ(platform::LastError(), 0u);
  // The range starts just below the limit and its second byte lies on it, so it is refused as a
  // bad parameter, not as a conflict.
  EXPECT_FALSE(file.LockRange(limit - 1, 2));
  EXPECT_EQ(platform::LastError(), platform::kErrorInvalidParameter);
  EXPECT_EQ(peer.Ask("locked 0 9223372036854775807"), "no");
}

// Conflicting opens racing from two processes never hold the file at once.
// Each holder counts itself in a counter both processes share and checks
// that it is alone; the outcome does not depend on who wins which race.
TEST_F(FilesTest, ConflictingOpensRacingNeverBothSucceed) {
  // The shared mapping must exist before the fork. Ordinary memory would be copied, and each
  // process would then count only itself.
  void* shared = ::mmap(nullptr, sizeof(std::atomic<int>) * 2, PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* holders = new (shared) std::atomic<int>(0);
  auto* overlaps = new (static_cast<std::atomic<int>*>(shared) + 1) std::atomic<int>(0);
  // The count is lowered before file goes out of scope and releases the handle. The other way
  // round, the next opener could still see the old count and report a false overlap.
  auto run = [&](FileAccess access, FileShare share) {
    for (int i = 0; i < 5000; ++i) {
      File file;
      // Losing the race is normal and is simply skipped.
      if (!OpenIt(file, share, access)) continue;
      if (holders->fetch_add(1) != 0) overlaps->fetch_add(1);
      holders->fetch_sub(1);
    }
  };
  pid_t pid = ::fork();
  if (pid == 0) {
    // A reader that denies writing and a writer that denies reading exclude each other, so an
    // overlap would show in the counters.
    run(FileAccess::Read, FileShare::DenyWrite);
    ::_exit(0);
  }
  run(FileAccess::Write, FileShare::DenyRead);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Zero overlaps would prove nothing if the child had crashed early, so its normal exit is
  // checked as well.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(overlaps->load(), 0);
  ::munmap(shared, sizeof(std::atomic<int>) * 2);
}

TEST_F(FilesTest, LocksBelongToTheHandle) {
  File a, b;
  ASSERT_TRUE(OpenIt(a, FileShare::DenyNone));
  ASSERT_TRUE(OpenIt(b, FileShare::DenyNone));
  // Covers bytes 16 to 25: below, byte 25 is refused to the other handle and byte 26 is free.
  ASSERT_TRUE(a.LockRange(16, 10));
  EXPECT_FALSE(b.LockRange(25, 1));
  EXPECT_EQ(platform::LastError(), platform::kErrorLockViolation);
  EXPECT_TRUE(b.LockRange(26, 1));
  EXPECT_TRUE(b.IsLockedByOther(20));
  EXPECT_FALSE(a.IsLockedByOther(20)) << "own locks do not count";
  // Byte 26, locked by b, lies in 0 to 99; the next query starts at 27 and misses it.
  EXPECT_TRUE(a.IsLockedByOther(0, 100));
  EXPECT_FALSE(a.IsLockedByOther(27, 100));

  // Closing gives up the locks of this handle without an UnlockRange, so b can then take the same
  // range.
  a.Close();
  EXPECT_FALSE(b.IsLockedByOther(20));
  EXPECT_TRUE(b.LockRange(16, 10));
}

// A handle opened for reading only could take no lock at all, so a reader
// of a store it may not write read without keeping writers out.
TEST_F(FilesTest, ReadOnlyHandleTakesLocksThatKeepWritersOut) {
  PeerProcess peer(HELPER_LOCKPEER);
  ASSERT_EQ(peer.Ask("open " + path_ + " sh r"), "ok");
  ASSERT_EQ(peer.Ask("lock 16 10"), "ok");
  File reader, writer;
  ASSERT_TRUE(OpenIt(reader, FileShare::DenyNone, FileAccess::Read));
  ASSERT_TRUE(OpenIt(writer, FileShare::DenyNone));
  // Byte 20 lies in the peer's range 16 to 25, which is held through a read-only handle.
  EXPECT_FALSE(writer.LockRange(20, 1));
  EXPECT_EQ(platform::LastError(), platform::kErrorLockViolation);
  EXPECT_TRUE(writer.IsLockedByOther(25));
  EXPECT_TRUE(reader.LockRange(30, 5));
  // Bytes 16 to 115 meet both the peer's lock and the reader's 30 to 34, so both must be released
  // before the same request succeeds below.
  EXPECT_FALSE(writer.LockRange(16, 100));
  EXPECT_EQ(peer.Ask("locked 30 1"), "yes");
  EXPECT_TRUE(reader.UnlockRange(30, 5));
  EXPECT_EQ(peer.Ask("unlock 16 10"), "ok");
  ASSERT_TRUE(writer.LockRange(16, 100));
  EXPECT_FALSE(reader.LockRange(50, 1)) << "the writer's lock keeps the reader out";
  EXPECT_EQ(platform::LastError(), platform::kErrorLockViolation);
}

TEST_F(FilesTest, OverlappingLockOfTheSameHandleFailsInsteadOfMerging) {
  File a, b;
  ASSERT_TRUE(OpenIt(a, FileShare::DenyNone));
  ASSERT_TRUE(OpenIt(b, FileShare::DenyNone));
  ASSERT_TRUE(a.LockRange(16, 10));
  // Bytes 20 to 29 overlap the held 16 to 25. System record locks of one owner would merge here
  // and succeed, so the refusal has to come from the handle's own knowledge of its ranges.
  EXPECT_FALSE(a.LockRange(20, 10));
  EXPECT_EQ(platform::LastError(), platform::kErrorLockViolation);
  EXPECT_FALSE(a.LockRange(16, 10));
  // The refused lock took nothing: bytes 26 to 29 stay free, and releasing the
  // first range frees all of it.
  EXPECT_TRUE(b.LockRange(26, 4));
  ASSERT_TRUE(a.UnlockRange(16, 10));
  EXPECT_TRUE(b.LockRange(16, 10));
}

TEST_F(FilesTest, UnlockTakesExactlyAHeldRange) {
  File a, b;
  ASSERT_TRUE(OpenIt(a, FileShare::DenyNone));
  ASSERT_TRUE(OpenIt(b, FileShare::DenyNone));
  ASSERT_TRUE(a.LockRange(16, 10));
  ASSERT_TRUE(a.LockRange(40, 1));
  // Near misses of the held ranges: too short, starting one byte late, one byte too long, and the
  // byte next to the lock at 40. Each must fail without releasing anything.
  for (auto [offset, length] : {std::pair{16, 5}, {17, 9}, {16, 11}, {41, 1}}) {
    EXPECT_FALSE(a.UnlockRange(offset, length)) << offset << "+" << length;
    EXPECT_EQ(platform::LastError(), platform::kErrorNotLocked);
  }
  EXPECT_FALSE(b.UnlockRange(16, 10)) << "another handle's lock";
  EXPECT_TRUE(b.IsLockedByOther(16, 10));
  // Releasing one range leaves the other held, and a second release of the same range fails.
  EXPECT_TRUE(a.UnlockRange(40, 1));
  EXPECT_FALSE(a.UnlockRange(40, 1));
  EXPECT_TRUE(b.IsLockedByOther(16));
  EXPECT_FALSE(b.IsLockedByOther(40));
}

TEST_F(FilesTest, ZeroLengthLockLocksNothing) {
  File a, b;
  ASSERT_TRUE(OpenIt(a, FileShare::DenyNone));
  ASSERT_TRUE(OpenIt(b, FileShare::DenyNone));
  // In POSIX record locks a length of 0 means up to the end of the file and beyond. Passed
  // straight through, it would block the other handle's lock below.
  EXPECT_TRUE(a.LockRange(16, 0));
  // The file has 256 bytes, so this also shows that a lock may reach past its end.
  EXPECT_TRUE(b.LockRange(16, 1000));
  EXPECT_TRUE(a.UnlockRange(16, 0));
}

TEST_F(FilesTest, MovedHandleKeepsItsLocks) {
  File a, b;
  ASSERT_TRUE(OpenIt(a, FileShare::DenyNone));
  ASSERT_TRUE(OpenIt(b, FileShare::DenyNone));
  ASSERT_TRUE(a.LockRange(100, 1));
  // The lock and the record of it must both move: b still sees it, moved refuses to take it twice,
  // and moved can release it.
  File moved = std::move(a);
  EXPECT_FALSE(a.IsOpen());
  EXPECT_TRUE(b.IsLockedByOther(100));
  EXPECT_FALSE(moved.LockRange(100, 1));
  EXPECT_TRUE(moved.UnlockRange(100, 1));
  EXPECT_FALSE(b.IsLockedByOther(100));
}

TEST_F(FilesTest, LocksBetweenProcesses) {
  PeerProcess peer(HELPER_LOCKPEER);
  ASSERT_EQ(peer.Ask("open " + path_ + " sh"), "ok");
  ASSERT_EQ(peer.Ask("lock 100 1"), "ok");
  File file;
  ASSERT_TRUE(OpenIt(file, FileShare::DenyNone));
  EXPECT_TRUE(file.IsLockedByOther(100));
  EXPECT_FALSE(file.IsLockedByOther(99));
  EXPECT_FALSE(file.IsLockedByOther(101));
  // Bytes 16 to 115 include the peer's byte 100; the request for 84 bytes below ends at 99 and
  // fits.
  EXPECT_FALSE(file.LockRange(16, 100));
  EXPECT_EQ(platform::LastError(), platform::kErrorLockViolation);
  EXPECT_TRUE(file.LockRange(16, 84));

  // 33 is the lock violation code as the helper prints it.
  EXPECT_EQ(peer.Ask("lock 50 1"), "fail 33");
  EXPECT_EQ(peer.Ask("locked 50 1"), "yes");
  // The peer holds byte 100 itself, and a handle's own locks are not reported to it.
  EXPECT_EQ(peer.Ask("locked 100 1"), "no");
  EXPECT_EQ(peer.Ask("unlock 100 1"), "ok");
  EXPECT_FALSE(file.IsLockedByOther(100));
  EXPECT_TRUE(file.LockRange(100, 1));
}

TEST_F(FilesTest, LocksVanishWhenTheHolderDies) {
  PeerProcess peer(HELPER_LOCKPEER);
  ASSERT_EQ(peer.Ask("open " + path_ + " sh"), "ok");
  // Covers bytes 16 to 255, the rest of the file.
  ASSERT_EQ(peer.Ask("lock 16 240"), "ok");
  File file;
  ASSERT_TRUE(OpenIt(file, FileShare::DenyNone));
  ASSERT_TRUE(file.IsLockedByOther(200));
  peer.Kill();
  EXPECT_FALSE(file.IsLockedByOther(16, 240));
  EXPECT_TRUE(file.LockRange(16, 240));
}

TEST_F(FilesTest, NamesAreResolvedCaseInsensitively) {
  fs::create_directories(dir_ / "Baza");
  dir_.Put("Baza/Punkty.DAT", "12345");
  // Differs from the name on disk in the case of folder and file and uses a backslash as
  // separator.
  std::string odd = dir_ / "baza\\punkty.dat";
  EXPECT_TRUE(platform::FileExists(odd));
  EXPECT_EQ(platform::FileSizeByName(odd), 5);
  File file;
  ASSERT_TRUE(file.Open(odd, FileAccess::Read, FileShare::DenyNone));
  // Path() gives the spelling found on disk, not the one that was asked for.
  EXPECT_EQ(file.Path(), dir_ / "Baza/Punkty.DAT");
  file.Close();
  // The target's folder resolves to the existing Baza, while the new file name keeps the spelling
  // given here.
  EXPECT_TRUE(platform::RenameFile(odd, dir_ / "BAZA\\Nowe.dat"));
  EXPECT_TRUE(fs::exists(dir_ / "Baza/Nowe.dat"));
  EXPECT_TRUE(platform::DeleteFile(dir_ / "baza/nowe.DAT"));
  EXPECT_FALSE(fs::exists(dir_ / "Baza/Nowe.dat"));
}

TEST_F(FilesTest, FileSystemOperations) {
  EXPECT_TRUE(platform::FileExists(path_));
  EXPECT_FALSE(platform::FileExists(dir_.Path())) << "a folder is not a file";
  EXPECT_TRUE(platform::DirectoryExists(dir_.Path()));
  EXPECT_FALSE(platform::DirectoryExists(path_));

  std::string other = dir_.Put("inny.dat", "b");
  EXPECT_TRUE(platform::RenameFile(other, path_)) << "moves over an existing file";
  EXPECT_EQ(ScratchFolder::Get(path_), "b");
  // The source went away with the first rename, so this failure is about other and not about the
  // existing target.
  EXPECT_FALSE(platform::RenameFile(other, path_));
  EXPECT_EQ(platform::LastError(), platform::kErrorFileNotFound);

  EXPECT_TRUE(platform::CreateDirectory(dir_ / "kat"));
  EXPECT_FALSE(platform::CreateDirectory(dir_ / "kat"));
  EXPECT_EQ(platform::LastError(), platform::kErrorAlreadyExists);
  // CreateDirectory makes a single level, so a missing parent is an error; ForceDirectories below
  // creates the whole chain.
  EXPECT_FALSE(platform::CreateDirectory(dir_ / "brak/kat"));
  EXPECT_EQ(platform::LastError(), platform::kErrorPathNotFound);
  EXPECT_TRUE(platform::ForceDirectories(dir_ / "a/b/c"));
  EXPECT_TRUE(platform::ForceDirectories(dir_ / "A/B"));
  EXPECT_TRUE(fs::is_directory(dir_ / "a/b/c"));
  // path_ is a regular file, so no folder can be made under it.
  EXPECT_FALSE(platform::ForceDirectories(path_ + "/x"));

  EXPECT_FALSE(platform::DeleteFile(dir_ / "kat")) << "folders are not deleted as files";
  EXPECT_TRUE(platform::DeleteFile(path_));
  EXPECT_FALSE(platform::DeleteFile(path_));
  EXPECT_EQ(platform::LastError(), platform::kErrorFileNotFound);
  // A missing file gives -1, as 0 is the valid size of an empty file.
  EXPECT_EQ(platform::FileSizeByName(path_), -1);
  EXPECT_EQ(platform::FileModificationTime(path_), -1);
}

TEST_F(FilesTest, ModificationTimeByName) {
  // Set through the filesystem clock but compared below with system clock seconds, so the test
  // also catches a result counted from another epoch. The 5 seconds allow for rounding and running
  // time.
  fs::last_write_time(path_, fs::file_time_type::clock::now() - std::chrono::hours(48));
  std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  std::int64_t mtime = platform::FileModificationTime(path_);
  EXPECT_NEAR(static_cast<double>(now - mtime), 48 * 3600.0, 5.0);
}

TEST(FileMaskTest, MatchesCaseInsensitivelyWithWildcards) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  };
  // Masks must cover the whole name, so "*b" does not match "abc". "*.*" also takes a name without
  // a dot, while "*." does not. A '?' stands for one character, not one byte: "łąka.txt" is 8
  // characters but 10 bytes in UTF-8, so eight marks match and nine do not.
  const Case cases[] = {
      {"PUNKTY.DAT", "*.dat", true},     {"punkty.dat", "P*.D?T", true},
      {"punkty", "*.*", true},           {"punkty", "*.", false},
      {"ŁĄKA.txt", "łąka.*", true},      {"Łąka.txt", "?ąka.txt", true},
      {"łąka.txt", "????????", true},   {"a.dat.bak", "*.dat", false},
      {"łąka.txt", "?????????", false}, {"abc", "a*c*", true},
      {"abc", "*b", false},
      {"", "*", true},                   {"x", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::MatchesMask(c.name, c.mask), c.matches) << c.name << " / " << c.mask;
}

TEST_F(FilesTest, ListsAFolderInNameOrder) {
  fs::create_directories(dir_ / "Podkat.dat");
  dir_.Put("b.DAT", "12");
  dir_.Put("a.txt", "");
  std::vector<platform::FolderEntry> entries;
  ASSERT_TRUE(platform::ListFolder(dir_.Path(), "*.dat", entries));
  ASSERT_EQ(entries.size(), 3u);
  // The order is by character code, not by alphabet: capital 'P' comes before small 'b'. dane.dat
  // is the file from SetUp.
  EXPECT_EQ(entries[0].name, "Podkat.dat");
  EXPECT_TRUE(entries[0].isDirectory);
  EXPECT_EQ(entries[1].name, "b.DAT");
  EXPECT_EQ(entries[1].size, 2);
  EXPECT_FALSE(entries[1].isDirectory);
  EXPECT_EQ(entries[2].name, "dane.dat");

  ASSERT_TRUE(platform::ListFolder(dir_.Path(), "*", entries));
  std::set<std::string> names;
  for (const auto& e : entries) names.insert(e.name);
  // The mask "*" also returns "." and "..", so callers that walk folders have to skip them.
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "Podkat.dat", "a.txt", "b.DAT", "dane.dat"}));

  // No match is a success with an empty list, and entries from the earlier call are cleared. Only
  // a missing folder is a failure.
  EXPECT_TRUE(platform::ListFolder(dir_.Path(), "*.xyz", entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(platform::ListFolder(dir_ / "brak", "*", entries));
  EXPECT_EQ(platform::LastError(), platform::kErrorPathNotFound);
}

TEST_F(FilesTest, TempFileNamesAreNewFiles) {
  std::string first, second;
  std::uint32_t a = platform::MakeTempFile(dir_.Path(), "tv", first);
  std::uint32_t b = platform::MakeTempFile(dir_.Path(), "tv", second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(first, second);
  char expected[16];
  // The returned number is the one in the name, written as at least four capital hex digits: 0x1A3
  // would give tv01A3.tmp.
  std::snprintf(expected, sizeof expected, "tv%04X.tmp", a);
  EXPECT_EQ(first, dir_ / expected);
  EXPECT_TRUE(fs::is_regular_file(first));
  EXPECT_EQ(fs::file_size(first), 0u);

  std::string none;
  // 0 is the failure result, and the name stays empty.
  EXPECT_EQ(platform::MakeTempFile(dir_ / "brak", "tv", none), 0u);
  EXPECT_EQ(platform::LastError(), platform::kErrorPathNotFound);
  EXPECT_TRUE(none.empty());
}

TEST(FileErrorTextTest, PolishTextsForCodes) {
  EXPECT_EQ(platform::ErrorText(platform::kErrorFileNotFound), "Nie znaleziono pliku");
  EXPECT_EQ(platform::ErrorText(platform::kErrorSharingViolation),
            "Plik jest używany przez inny proces");
  // A code without a text of its own gets a general message that carries the number.
  EXPECT_EQ(platform::ErrorText(9999), "Błąd systemu numer 9999");
}

}  // namespace

namespace {

// Identity is what counts, not spelling or content: a.dat and b.dat hold the same byte yet are
// different files, while a hard link is the same file under another name.
TEST(SameFile, OneFileOrFolderHoweverWritten) {
  ScratchFolder dir;
  const std::string file = dir.Put("a.dat", "a");
  const std::string other = dir.Put("b.dat", "a");
  const std::string sub = dir / "sub";
  ASSERT_TRUE(platform::CreateDirectory(sub));
  const std::string linked = dir / "link";
  ASSERT_EQ(::symlink(sub.c_str(), linked.c_str()), 0);
  const std::string hard = dir / "hard.dat";
  ASSERT_EQ(::link(file.c_str(), hard.c_str()), 0);
  // The path depends on the current folder of the test run, so it is computed here and not written
  // out.
  const std::string relative = fs::relative(fs::path(dir.Path()), fs::current_path()).string();

  struct Case {
    std::string A, B;
    bool Same;
  };
  // The folder cases cover a trailing slash, a step through "..", a relative path and a symbolic
  // link. A path that does not exist is not the same as anything, not even itself.
  const Case cases[] = {
      {file, file, true},
      {file, hard, true},
      {file, other, false},
      {dir.Path(), dir.Path() + "/", true},
      {dir.Path(), sub + "/..", true},
      {dir.Path(), relative, true},
      {sub, linked, true},
      {sub, dir.Path(), false},
      {file, dir / "missing.dat", false},
      {dir / "missing", dir / "missing", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::SameFile(c.A, c.B), c.Same) << c.A << " | " << c.B;
}

}  // namespace
