/*
 * Exercises the lock manager, through which workstations mark point and lot names as taken in one
 * shared lock file. The tests write that file byte by byte with MakeLockFile and let a
 * TLockManager read it, or let managers write it and compare the bytes. A slot's names count only
 * while its owner holds a lock on the slot's alive byte, so tests play live owners with HoldAlive
 * and dead ones by unlocking or killing. Further tests strike single file operations with
 * FaultScope, damage the headers and counts, check the lock file's sharing rights and run LockPeer
 * processes against the same file.
 */
#include "cadbase/locks/lockmanager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cadbase/services/lotmodel.h"
#include "common/peer_process.h"
#include "common/file_bytes.h"
#include "common/scratch_folder.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/recordfile.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"

namespace {

using Names = std::vector<std::string>;

// The initialiser order is owner, points, lots. In the file the lot count comes before the point
// count, while the point entries lie before the lot entries.
struct HandSlot {
  std::uint16_t Owner = 0;
  Names Points;  // code-page texts, already sorted
  Names Lots;
};

// An entry is a length byte followed by the text; the rest of its field keeps the zeros of the new
// buffer. A point field has 20 bytes and a lot field 26, so a text may have at most 19 or 25 bytes
// before it runs into the next entry.
void PutEntry(Bytes& file, std::size_t at, const std::string& text) {
  file[at] = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) file[at + 1 + i] = static_cast<std::uint8_t>(text[i]);
}

// A lock file written field by field.
Bytes MakeLockFile(std::uint32_t size, const std::vector<HandSlot>& slots) {
  // A header of 9 bytes, then for each slot a head of 11 bytes and size bytes of data. Two slots
  // of size 200 give 9 + 2 * 211 = 431 bytes.
  Bytes file(9 + slots.size() * (11 + size), 0);
  file[0] = 'T';
  file[1] = 'V';
  PutU16(&file[2], static_cast<std::uint16_t>(slots.size()));
  PutU32(&file[4], size);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // The slot head holds the owner at 0, the lot count at 2, the point count at 6 and the alive
    // byte at 10. The alive byte stays zero here, because a live owner locks it and does not write
    // it.
    const std::size_t at = 9 + i * (11 + size);
    PutU16(&file[at], slots[i].Owner);
    PutU32(&file[at + 2], static_cast<std::uint32_t>(slots[i].Lots.size()));
    PutU32(&file[at + 6], static_cast<std::uint32_t>(slots[i].Points.size()));
    const std::size_t data = at + 11;
    for (std::size_t k = 0; k < slots[i].Points.size(); ++k) {
      PutEntry(file, data + k * 20, slots[i].Points[k]);
    }
    // Points grow from the front of the data and lots are packed against its end, so the two share
    // the free space between them. With size 200 and one lot, the lot entry starts at data + 174.
    // Changing the number of lots moves the start of the whole lot array.
    const std::size_t lots = data + size - slots[i].Lots.size() * 26;
    for (std::size_t k = 0; k < slots[i].Lots.size(); ++k) {
      PutEntry(file, lots + k * 26, slots[i].Lots[k]);
    }
  }
  return file;
}

// Position of a slot's alive byte, the last byte of its head: slot 1 of size 200 has it at 9 + 211
// + 10 = 230. The slot number is widened first, so that the product is formed in 64 bits.
std::uint64_t AliveOffset(std::uint32_t size, std::uint32_t slot) {
  return 9 + std::uint64_t{slot} * (11 + size) + 10;
}

// One id per hit, so a holder of two of the names sought appears twice.
std::vector<std::uint16_t> HolderIds(const TObjList& result) {
  std::vector<std::uint16_t> ids;
  for (std::int32_t i = 0; i < result.Count(); ++i) ids.push_back(result.ItemAs<TErrorElem>(i)->ClientId);
  return ids;
}

// Index is the position in the list that was searched for, not the position in the slot.
std::vector<std::int32_t> HitIndexes(const TObjList& result) {
  std::vector<std::int32_t> indexes;
  for (std::int32_t i = 0; i < result.Count(); ++i) indexes.push_back(result.ItemAs<TErrorElem>(i)->Index);
  return indexes;
}

class LockManagerTest : public ::testing::Test {
 protected:
  // The armed fault and the cursor hook are global, and would reach into the next test if a test
  // ended early.
  void TearDown() override {
    platform::DisarmFault();
    DBWaitCursor = nullptr;
  }
  std::string Dir() const { return scratch_.Path() + "/"; }
  std::string LockPath() const { return scratch_ / "tolvika.loc"; }

  // Holds the alive bytes of the given slots, as workstations that are alive.
  platform::File HoldAlive(std::uint32_t size, const std::vector<std::uint32_t>& slots) {
    // The locks last as long as this file is open, so the caller has to keep the returned object;
    // dropping it makes the slots look dead. The manager under test sees the locks although it
    // runs in the same process, because it has opened the file for itself.
    platform::File holder;
    EXPECT_TRUE(holder.Open(LockPath(), platform::FileAccess::ReadWrite,
                            platform::FileShare::DenyNone));
    for (auto slot : slots) EXPECT_TRUE(holder.LockRange(AliveOffset(size, slot), 1));
    return holder;
  }

  ScratchFolder scratch_;
};

// --- Layout ----------------------------------------------------------------------

TEST_F(LockManagerTest, HandMadeFileOfTwoLiveSlotsIsSearchedByNameAndHolder) {
  // Slot 0 belongs to 7 and slot 1 to 9. Both hold the point 0001.01-3, which must therefore be
  // reported once for each holder.
  const Bytes hand = MakeLockFile(
      200, {{7, {"0001.01-12", "0001.01-3"}, {"0001.01-5/2"}}, {9, {"0001.01-3"}, {}}});
  WriteBytes(LockPath(), hand);
  platform::File alive = HoldAlive(200, {0, 1});

  TLockManager manager(Dir(), 5);
  ASSERT_EQ(manager.Error(), 0);
  EXPECT_EQ(manager.SlotSize(), 200u);
  TObjList result;
  // Nobody holds the name at index 0. Slot 0 holds those at 1 and 2, slot 1 the one at 1, which
  // gives the hits 1, 2, 1.
  ASSERT_TRUE(manager.FindLockedPoints({"0001.01-9", "0001.01-3", "0001.01-12"}, result));
  // Slot by slot, each slot's hits in list order.
  EXPECT_EQ(HitIndexes(result), (std::vector<std::int32_t>{1, 2, 1}));
  EXPECT_EQ(HolderIds(result), (std::vector<std::uint16_t>{7, 7, 9}));
  // The result list still has the three hits of the point search, and the search must replace
  // them. 0001.01-3 is locked as a point only, so of the lots just index 1 is a hit.
  ASSERT_TRUE(manager.FindLockedLots({"0001.01-3", "0001.01-5/2"}, result));
  EXPECT_EQ(HitIndexes(result), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(HolderIds(result), (std::vector<std::uint16_t>{7}));

  // Both slots are alive: the manager appends a third one.
  EXPECT_EQ(manager.GetSlot(), 2);
  EXPECT_EQ(ReadBytes(LockPath()).size(), 9u + 3 * 211);

  // Slot 1's owner ends: its names no longer count, and its slot is reused.
  ASSERT_TRUE(alive.UnlockRange(AliveOffset(200, 1), 1));
  // No byte of slot 1 has changed: owner 9 and its entry are still in the file. The free alive
  // byte alone takes the hit away.
  ASSERT_TRUE(manager.FindLockedPoints({"0001.01-3"}, result));
  EXPECT_EQ(HolderIds(result), (std::vector<std::uint16_t>{7}));
  TLockManager next(Dir(), 11);
  EXPECT_EQ(next.GetSlot(), 1);
  const Bytes after = ReadBytes(LockPath());
  // Slot 1 starts at 9 + 211. Its new owner is written and both counts are zeroed, so that the
  // names of the former owner do not pass to the new one.
  EXPECT_EQ(GetU16(&after[9 + 211]), 11);
  EXPECT_EQ(GetU32(&after[9 + 211 + 2]), 0u);
  EXPECT_EQ(GetU32(&after[9 + 211 + 6]), 0u);
}

TEST_F(LockManagerTest, StateWrittenByManagersMatchesHandMadeBytes) {
  // A ready header with size 200 makes the managers work with small slots in place of the default
  // of 1048576 bytes, and the whole file can be compared.
  WriteBytes(LockPath(), MakeLockFile(200, {}));
  {
    // The managers are destroyed in reverse order: slot 1 is given up first, then slot 0.
    TLockManager first(Dir(), 7);
    TLockManager second(Dir(), 9);
    ASSERT_EQ(first.GetSlot(), 0);
    ASSERT_EQ(second.GetSlot(), 1);
    Names points{"0001.01-3", "0001.01-12"};
    ASSERT_TRUE(first.LockPointNames(points));
    // The caller's list comes back in stored order. The order is by bytes and not by number, so
    // -12 stands before -3.
    EXPECT_EQ(points, (Names{"0001.01-12", "0001.01-3"}));
    Names lots{"0001.01-5/2"};
    ASSERT_TRUE(first.LockLotNames(lots));
    Names other{"0001.01-3"};
    ASSERT_TRUE(second.LockPointNames(other));

    // Compared while both managers are registered, since their slots go with them. The match
    // covers the unused bytes between points and lots and the alive bytes too, all of them zero.
    EXPECT_EQ(ReadBytes(LockPath()),
              MakeLockFile(200, {{7, {"0001.01-12", "0001.01-3"}, {"0001.01-5/2"}},
                                 {9, {"0001.01-3"}, {}}}));
  }
  // The last one out leaves the bare header.
  EXPECT_EQ(ReadBytes(LockPath()), MakeLockFile(200, {}));
}

TEST_F(LockManagerTest, NewFileHasTheDefaultHeaderAndShrinksBackToIt) {
  {
    TLockManager manager(Dir(), 3);
    ASSERT_EQ(manager.Error(), 0);
    // Opening writes the header alone; the first slot is added only when the manager registers.
    EXPECT_EQ(ReadBytes(LockPath()), MakeLockFile(1048576, {}));
    EXPECT_EQ(manager.GetSlot(), 0);
    EXPECT_EQ(platform::FileSizeByName(LockPath()), 9 + 11 + 1048576);
  }
  EXPECT_EQ(ReadBytes(LockPath()), MakeLockFile(1048576, {}));
}

TEST_F(LockManagerTest, HasRoomCountsBothArraysAgainstTheSlotSize) {
  TLockManager manager(Dir(), 3);
  // A slot has 1048576 bytes. 52428 points take 1048560 of them and one more would need 1048580;
  // 40329 lots take 1048554 and one more would need 1048580.
  EXPECT_FALSE(manager.HasRoom(52429, 0));
  EXPECT_TRUE(manager.HasRoom(52428, 0));
  EXPECT_TRUE(manager.HasRoom(0, 40329));
  EXPECT_FALSE(manager.HasRoom(0, 40330));
  Names points{"1-1", "1-2"};
  ASSERT_TRUE(manager.LockPointNames(points));
  // The question is about names to be added: the two points already stored take 40 bytes, which
  // leaves room for 52426 more.
  EXPECT_FALSE(manager.HasRoom(52427, 0));
  EXPECT_TRUE(manager.HasRoom(52426, 0));
  // No room is no error, even after an operation that failed.
  {
    platform::FaultScope fault({platform::FaultOp::Read, 1, false, "tolvika.loc"});
    Names none;
    EXPECT_FALSE(manager.ReadPointLocks(none));
  }
  // The error of the failed read stays until the next operation, which clears it. After a false
  // from HasRoom, Error() therefore tells a full slot from a failed check.
  ASSERT_EQ(manager.Error(), kLockErrFile);
  EXPECT_FALSE(manager.HasRoom(52427, 0));
  EXPECT_EQ(manager.Error(), 0);
}

TEST_F(LockManagerTest, NameLockedTwiceAndUnlockedOnceStaysLocked) {
  TLockManager manager(Dir(), 3);
  Names once{"1-5"};
  ASSERT_TRUE(manager.LockPointNames(once));
  Names twice{"1-5"};
  ASSERT_TRUE(manager.LockPointNames(twice));
  // The list comes back as everything the manager now holds, with the earlier lock included.
  // Duplicates are kept because each entry stands for one lock, and one unlock takes away one
  // entry.
  EXPECT_EQ(twice, (Names{"1-5", "1-5"}));
  ASSERT_TRUE(manager.UnlockPointNames({"1-5"}));

  TObjList result;
  std::vector<std::int32_t> own;
  // The manager's own locks are reported in the result like those of others, here with its id 3.
  // The extra list gives the indexes of the names it holds itself, so a caller can tell its own
  // locks from foreign ones.
  ASSERT_TRUE(manager.FindLockedPoints({"1-4", "1-5"}, result, &own));
  EXPECT_EQ(HolderIds(result), (std::vector<std::uint16_t>{3}));
  EXPECT_EQ(own, (std::vector<std::int32_t>{1}));
  ASSERT_TRUE(manager.UnlockPointNames({"1-5"}));
  ASSERT_TRUE(manager.FindLockedPoints({"1-5"}, result));
  EXPECT_EQ(result.Count(), 0);
}

TEST_F(LockManagerTest, NamesAreStoredAsCodePageBytesInCodePageOrder) {
  TLockManager manager(Dir(), 3);
  // "Ś" is 0x8C and "Z" 0x5A in code page 1250, so "Z" sorts first.
  Names names{"1-Ś", "1-Z", "1-A"};
  ASSERT_TRUE(manager.WritePointLocks(names));
  EXPECT_EQ(names, (Names{"1-A", "1-Z", "1-Ś"}));
  const Bytes file = ReadBytes(LockPath());
  // Behind the header (9), the slot head (11) and two point fields (40) lies the length byte of
  // the third entry. It is 3, as Ś is one byte in the code page, though two in UTF-8.
  EXPECT_EQ(file[9 + 11 + 40], 3);
  EXPECT_EQ(file[9 + 11 + 40 + 3], 0x8C);
  Names back;
  ASSERT_TRUE(manager.ReadPointLocks(back));
  EXPECT_EQ(back, names);
  TObjList result;
  ASSERT_TRUE(manager.FindLockedPoints({"1-Ś"}, result));
  EXPECT_EQ(result.Count(), 1);
}

TEST_F(LockManagerTest, ListThatDoesNotFitTheSlotIsRefused) {
  WriteBytes(LockPath(), MakeLockFile(100, {}));
  TLockManager manager(Dir(), 3);
  Names lots{"0001.01-1", "0001.01-2"};
  ASSERT_TRUE(manager.WriteLotLocks(lots));  // 52 bytes
  Names points{"1-1", "1-2", "1-3"};         // 60 more bytes: beyond 100
  // Points and lots share the 100 bytes: 52 + 60 = 112 is refused as a whole, and no shorter part
  // of the list is stored. Once the lots are gone, the same 60 bytes fit.
  EXPECT_FALSE(manager.WritePointLocks(points));
  EXPECT_EQ(manager.Error(), kLockErrFile);
  Names stored;
  ASSERT_TRUE(manager.ReadPointLocks(stored));
  EXPECT_TRUE(stored.empty());
  ASSERT_TRUE(manager.UnlockAllLots());
  EXPECT_TRUE(manager.WritePointLocks(points));
}

// --- Failures ----------------------------------------------------------------------

TEST_F(LockManagerTest, FailedWritesOfTheOwnNamesClaimNothingAndKeepTheOldOnes) {
  // Write 1 stores the entries, write 2 the slot header with the new count.
  for (std::uint32_t nth : {1u, 2u}) {
    SCOPED_TRACE(nth);
    TLockManager manager(Dir(), 3);
    Names before{"1-5"};
    ASSERT_TRUE(manager.LockPointNames(before));
    {
      // The count of writes starts when the fault is armed, so registering and locking 1-5 above
      // do not count.
      platform::FaultScope fault({platform::FaultOp::Write, nth, false, "tolvika.loc"});
      Names names{"1-1"};
      EXPECT_FALSE(manager.LockPointNames(names));
      EXPECT_TRUE(platform::FaultStruck());
    }
    EXPECT_EQ(manager.Error(), kLockErrFile);
    TObjList result;
    ASSERT_TRUE(manager.FindLockedPoints({"1-1", "1-5"}, result));
    // 1-1 sorts before 1-5. When write 2 fails, the new entries have already been written while
    // the count is still 1, and that count over the new entries would read as 1-1. The old entries
    // must therefore be back in place after the failure.
    EXPECT_EQ(HitIndexes(result), (std::vector<std::int32_t>{1}));
    Names stored;
    ASSERT_TRUE(manager.ReadPointLocks(stored));
    EXPECT_EQ(stored, (Names{"1-5"}));
  }
}

TEST_F(LockManagerTest, FailedReadsEndTheOperationWithFileError) {
  TLockManager manager(Dir(), 3);
  Names names{"1-1"};
  ASSERT_TRUE(manager.LockPointNames(names));
  // One manager goes through all the rounds, so a failed operation must also leave it fit for the
  // next one.
  for (std::uint32_t nth : {1u, 2u, 3u}) {
    SCOPED_TRACE(nth);
    TObjList result;
    {
      platform::FaultScope fault({platform::FaultOp::Read, nth, false, "tolvika.loc"});
      EXPECT_FALSE(manager.FindLockedPoints({"1-1"}, result));
      EXPECT_TRUE(platform::FaultStruck());
    }
    EXPECT_EQ(manager.Error(), kLockErrFile);
    Names again{"1-2"};
    {
      platform::FaultScope fault({platform::FaultOp::Read, nth, false, "tolvika.loc"});
      EXPECT_FALSE(manager.LockPointNames(again));
    }
    Names stored;
    // The names are read back with no fault armed: a lock attempt that failed on a read must not
    // have changed the stored list.
    ASSERT_TRUE(manager.ReadPointLocks(stored));
    EXPECT_EQ(stored, (Names{"1-1"}));
  }
}

TEST_F(LockManagerTest, FailedRegistrationTakesNoSlot) {
  // Registering the first slot reads the file, writes to it and enlarges it; each case breaks one
  // of these steps. The manager is made before the fault is armed, so the file's creation is not
  // counted.
  const struct {
    platform::FaultOp Op;
    std::uint32_t Nth;
  } cases[] = {{platform::FaultOp::Read, 1},
               {platform::FaultOp::Write, 1},
               {platform::FaultOp::SetSize, 1},
               {platform::FaultOp::Write, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Op) * 10 + static_cast<int>(c.Nth));
    TLockManager manager(Dir(), 3);
    ASSERT_EQ(manager.Error(), 0);
    {
      platform::FaultScope fault({c.Op, c.Nth, false, "tolvika.loc"});
      EXPECT_FALSE(manager.Register());
    }
    EXPECT_EQ(manager.Error(), kLockErrFile);
    EXPECT_EQ(manager.CurrentSlot(), -1);
    TLockManager other(Dir(), 4);
    // The failed manager still exists here. If it had kept the lock on the alive byte, the other
    // one would get slot 1. The other one, destroyed first, shrinks the file again, so the next
    // round has to enlarge it anew.
    EXPECT_EQ(other.GetSlot(), 0);  // nothing holds slot 0
  }
}

// A guard that could not be released fails the operation that took it;
// the byte is free afterwards (the release itself went through).
TEST_F(LockManagerTest, FailedReleaseOfTheGuardFailsTheOperation) {
  // In unregister one other unlock comes before the guard's, hence the 2; in the other operations
  // the guard's release is the first unlock.
  const struct {
    const char* Name;
    std::uint32_t Nth;  // the guard's release among the operation's unlocks
    std::function<bool(TLockManager&)> Run;
  } cases[] = {
      {"register", 1, [](TLockManager& m) { return m.Register(); }},
      {"lock", 1, [](TLockManager& m) { Names n{"1-2"}; return m.LockPointNames(n); }},
      {"unlock", 1, [](TLockManager& m) { return m.UnlockPointNames({"1-1"}); }},
      {"unlock all", 1, [](TLockManager& m) { return m.UnlockAllLots(); }},
      {"find", 1, [](TLockManager& m) { TObjList r; return m.FindLockedPoints({"1-1"}, r); }},
      {"room", 1, [](TLockManager& m) { return m.HasRoom(1, 0); }},
      {"read", 1, [](TLockManager& m) { Names n; return m.ReadPointLocks(n); }},
      {"unregister", 2, [](TLockManager& m) { return m.Unregister(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TLockManager manager(Dir(), 3);
    // Locking a name also registers the manager. That has to happen before the fault is armed, or
    // the release at the end of the registration would be the one struck. The register case itself
    // must start without a slot.
    if (c.Nth == 1 && std::string(c.Name) != "register") {
      Names names{"1-1"};
      ASSERT_TRUE(manager.LockPointNames(names));
    }
    if (std::string(c.Name) == "unregister") {
      ASSERT_TRUE(manager.Register());
    }
    {
      platform::FaultScope fault({platform::FaultOp::Unlock, c.Nth, false, "tolvika.loc"});
      EXPECT_FALSE(c.Run(manager));
      EXPECT_TRUE(platform::FaultStruck());
    }
    EXPECT_EQ(manager.Error(), kLockErrFile);
    // A second opening of the file can lock the guard byte only if the manager has let it go.
    platform::File probe;
    ASSERT_TRUE(probe.Open(LockPath(), platform::FileAccess::ReadWrite, platform::FileShare::DenyNone));
    EXPECT_TRUE(probe.LockRange(kLockGuardOffset, 1)) << "the guard was left held";
    // Closing gives the guard back; Unregister needs it and would otherwise wait for it.
    // Unregister has to succeed after each case, even after an unregister that reported a failure.
    probe.Close();
    ASSERT_TRUE(manager.Unregister());
  }
}

TEST_F(LockManagerTest, FileThatCannotBeOpenedGivesFileErrorEverywhere) {
  // The folder does not exist, so the lock file can be neither opened nor made.
  TLockManager manager(scratch_ / "missing" + "/", 3);
  EXPECT_EQ(manager.Error(), kLockErrFile);
  EXPECT_FALSE(manager.Register());
  EXPECT_EQ(manager.GetSlot(), -1);
  // Even a question about zero names is answered with false, as there is no slot to measure.
  EXPECT_FALSE(manager.HasRoom(0, 0));
  TObjList result;
  EXPECT_FALSE(manager.FindLockedPoints({"1-1"}, result));
  Names names{"1-1"};
  EXPECT_FALSE(manager.LockPointNames(names));
  EXPECT_EQ(manager.Error(), kLockErrFile);
}

// The lock file takes the data file's sharing: its group and others' read
// and write bits (the owner's stay), its group outside a set-group-ID folder
// only; a file of another owner is left alone.
TEST_F(LockManagerTest, LockFileTakesTheSharingOfTheModelFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "groups of other ids need root";
  constexpr gid_t kOffice = 61500;
  constexpr gid_t kOther = 61501;
  const struct Case {
    const char* name;
    mode_t folderMode;
    mode_t modelMode;
    uid_t lockOwner;  // 0: made here
    mode_t wantedMode;
    gid_t wantedGroup;
  } cases[] = {
      {"plain folder, group data", 0755, 0660, 0, 0660, kOther},
      {"plain folder, shared with all", 0755, 0666, 0, 0666, kOther},
      {"plain folder, private data", 0755, 0600, 0, 0600, kOther},
      {"set-group-ID folder keeps its group", 02775, 0660, 0, 0660, kOffice},
      {"another owner's file stays", 0755, 0660, 61001, 0644, kOffice},
  };
  // With this mask a new file gets no write bit for group and others, so 0660 or 0666 can only
  // come from the data file.
  const mode_t oldMask = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    // The folder has one group and the data file another, so the lock file's group shows which of
    // them it followed. In a set-group-ID folder a new file gets the folder's group from the
    // system.
    ASSERT_EQ(::chown(folder.Path().c_str(), 0, kOffice), 0);
    ASSERT_EQ(::chmod(folder.Path().c_str(), c.folderMode), 0);
    const std::string model = folder.Put("Dzialki.dat", "dane");
    ASSERT_EQ(::chown(model.c_str(), 0, kOther), 0);
    ASSERT_EQ(::chmod(model.c_str(), c.modelMode), 0);
    const std::string lock = folder / "tolvika.loc";
    // A lock file that is already there under another owner must keep its mode 0644 and its group,
    // whatever the data file has.
    if (c.lockOwner != 0) {
      WriteBytes(lock, MakeLockFile(100, {}));
      ASSERT_EQ(::chown(lock.c_str(), c.lockOwner, kOffice), 0);
      ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
    }
    platform::File data;
    ASSERT_TRUE(data.Open(model, platform::FileAccess::Read, platform::FileShare::DenyNone));
    // The third argument is the open data file whose sharing is to be taken over.
    TLockManager manager(folder.Path() + "/", 1, &data);
    ASSERT_EQ(manager.Error(), 0) << manager.Failure();
    struct stat st{};
    ASSERT_EQ(::stat(lock.c_str(), &st), 0);
    // The mask drops the file type from st_mode and keeps the permission and set-ID bits.
    EXPECT_EQ(st.st_mode & 07777, c.wantedMode);
    EXPECT_EQ(st.st_gid, c.wantedGroup);
  }
  ::umask(oldMask);
}

// A mode that cannot be set fails the opening, with the file and the reason.
TEST_F(LockManagerTest, FailedSharingOfTheLockFileReachesTheCaller) {
  const std::string model = scratch_.Put("Dzialki.dat", "dane");
  ASSERT_EQ(::chmod(model.c_str(), 0660), 0);
  platform::File data;
  ASSERT_TRUE(data.Open(model, platform::FileAccess::Read, platform::FileShare::DenyNone));
  // With this mask the new lock file lacks the group write bit of the data file, so its mode has
  // to be changed, and the fault strikes that change.
  const mode_t oldMask = ::umask(022);
  platform::FaultScope fault({platform::FaultOp::Permissions, 1, true, "tolvika.loc"});
  TLockManager manager(Dir(), 1, &data);
  ::umask(oldMask);
  EXPECT_EQ(manager.Error(), kLockErrFile);
  EXPECT_EQ(manager.Failure(), "nie można nadać uprawnień pliku " + LockPath() + ": Odmowa dostępu");
  // The failure of the opening lasts: a later operation fails with the same error and does not go
  // on with a file whose sharing is wrong.
  EXPECT_FALSE(manager.Register());
  EXPECT_EQ(manager.Error(), kLockErrFile);
}

TEST_F(LockManagerTest, DamagedHeadersAreRefused) {
  const Bytes good = MakeLockFile(100, {{7, {}, {}}});
  struct Case {
    const char* Name;
    std::size_t At;
    std::uint32_t Value;
    int Width;
  };
  // The good file has 9 + 111 = 120 bytes. Two slots would need 231, and a slot size of 101 needs
  // 121. For the huge size a 32-bit sum 9 + 11 + 0xFFFFFFF0 would wrap to 4 and seem to fit, so
  // the check needs wider arithmetic.
  const Case cases[] = {
      {"magic", 0, 'X', 1},
      {"slot count beyond the file", 2, 2, 2},
      {"largest slot count", 2, 0xFFFF, 2},
      {"slot size beyond the file", 4, 101, 4},
      {"huge slot size", 4, 0xFFFFFFF0u, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes file = good;
    if (c.Width == 1) file[c.At] = static_cast<std::uint8_t>(c.Value);
    if (c.Width == 2) PutU16(&file[c.At], static_cast<std::uint16_t>(c.Value));
    if (c.Width == 4) PutU32(&file[c.At], c.Value);
    WriteBytes(LockPath(), file);
    {
      // The inner block ends the manager before the bytes are compared: opening, registering and
      // closing must all leave a refused file as it was.
      TLockManager manager(Dir(), 3);
      EXPECT_EQ(manager.Error(), kLockErrDamaged);
      EXPECT_FALSE(manager.Register());
      EXPECT_EQ(manager.Error(), kLockErrDamaged);
      EXPECT_EQ(manager.CurrentSlot(), -1);
    }
    EXPECT_EQ(ReadBytes(LockPath()), file);
  }
}

TEST_F(LockManagerTest, LiveSlotWhoseCountsDoNotFitIsDamage) {
  // With 100 bytes of data, 6 points need 120, 4 lots 104, and 1 lot with 4 points 26 + 80 = 106.
  // The last two cases would pass as negative sizes if the counts were taken as signed.
  const struct {
    std::uint32_t Lots;
    std::uint32_t Points;
  } cases[] = {{0, 6}, {4, 0}, {1, 4}, {0, 0xFFFFFFFFu}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Points);
    Bytes file = MakeLockFile(100, {{7, {}, {}}});
    PutU32(&file[9 + 2], c.Lots);
    PutU32(&file[9 + 6], c.Points);
    WriteBytes(LockPath(), file);
    // Without a held alive byte the slot would count as dead and its contents would not matter.
    platform::File alive = HoldAlive(100, {0});
    TLockManager manager(Dir(), 3);
    // Opening checks the header only; the counts of a slot are checked when it is searched. Both
    // searches refuse the slot, even where only the other kind's count is too large.
    ASSERT_EQ(manager.Error(), 0);
    TObjList result;
    EXPECT_FALSE(manager.FindLockedPoints({"1-1"}, result));
    EXPECT_EQ(manager.Error(), kLockErrDamaged);
    EXPECT_FALSE(manager.FindLockedLots({"1-1"}, result));
    EXPECT_EQ(manager.Error(), kLockErrDamaged);
  }
}

TEST_F(LockManagerTest, GuardWaitShowsTheLockCursorUntilTheGuardIsFree) {
  // A lambda without captures can reach these counters because they are static. For the same
  // reason they outlive the test and are set to zero at its start.
  static std::atomic<int> shown{0};
  static std::atomic<int> hidden{0};
  shown = 0;
  hidden = 0;
  DBWaitCursor = [](bool show) { (show ? shown : hidden)++; };
  TLockManager holder(Dir(), 1);
  TLockManager waiter(Dir(), 2);
  ASSERT_TRUE(holder.EnterGuard());
  // Entering twice calls for leaving twice: after the first LeaveGuard below the guard is still
  // held and the waiter must not have come through.
  ASSERT_TRUE(holder.EnterGuard());  // re-entrant
  std::atomic<bool> done{false};
  std::thread wait([&] {
    EXPECT_TRUE(waiter.EnterGuard());
    done = true;
    waiter.LeaveGuard();
  });
  // Gives the waiter time to meet the held guard; without a real wait the cursor would not be
  // shown at all.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  holder.LeaveGuard();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done);
  holder.LeaveGuard();
  wait.join();
  EXPECT_TRUE(done);
  // One wait shows and hides the cursor once, however long it lasts, and the holder's own entries
  // do not show it.
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(hidden, 1);
}

// --- Two processes --------------------------------------------------------------------

class LockPeer : public PeerProcess {
 public:
  LockPeer() : PeerProcess(HELPER_LOCKPEER) {}
};

TEST_F(LockManagerTest, PointLockedInOneProcessIsReportedInTheOther) {
  LockPeer peer;
  ASSERT_EQ(peer.Ask("open " + Dir() + " 7"), "ok 0");
  ASSERT_EQ(peer.Ask("register"), "ok 0 0");
  ASSERT_EQ(peer.Ask("lockpt 1-1"), "ok 1 0");

  // The peer is alive in slot 0, so this manager gets slot 1.
  TLockManager manager(Dir(), 9);
  ASSERT_EQ(manager.GetSlot(), 1);
  TObjList result;
  std::vector<std::int32_t> own;
  ASSERT_TRUE(manager.FindLockedPoints({"1-1"}, result, &own));
  EXPECT_EQ(HolderIds(result), (std::vector<std::uint16_t>{7}));
  // The hit belongs to another manager, so it is not among the own ones; the peer, asked about the
  // same point, does report it as its own.
  EXPECT_TRUE(own.empty());
  EXPECT_EQ(peer.Ask("findpt 1-1"), "ok 1 1 7 own 1");

  // The peer goes first, this manager last: the file ends at its header.
  EXPECT_EQ(peer.Ask("close"), "ok");
  // The freed slot 0 lies before the slot still in use, so the file cannot be shortened yet. When
  // slot 1 goes too, both are cut off.
  EXPECT_EQ(platform::FileSizeByName(LockPath()), 9 + 2 * (11 + 1048576));
  EXPECT_TRUE(manager.Unregister());
  EXPECT_EQ(ReadBytes(LockPath()), MakeLockFile(1048576, {}));
}

TEST_F(LockManagerTest, KilledProcessLosesItsNamesAndItsSlot) {
  {
    LockPeer peer;
    ASSERT_EQ(peer.Ask("open " + Dir() + " 7"), "ok 0");
    ASSERT_EQ(peer.Ask("register"), "ok 0 0");
    ASSERT_EQ(peer.Ask("lockpt 1-2"), "ok 1 0");
    // A killed process does no cleaning up. Its name stays in the file, but the system releases
    // its lock on the alive byte.
    peer.Kill();
  }
  const Bytes left = ReadBytes(LockPath());
  // Has to be looked at before the new manager registers, because taking over slot 0 sets its
  // counts to zero.
  ASSERT_EQ(GetU32(&left[9 + 6]), 1u);  // the dead slot still holds its name

  TLockManager manager(Dir(), 9);
  TObjList result;
  ASSERT_TRUE(manager.FindLockedPoints({"1-2"}, result));
  EXPECT_EQ(result.Count(), 0);
  EXPECT_EQ(manager.GetSlot(), 0);
  const Bytes taken = ReadBytes(LockPath());
  EXPECT_EQ(GetU16(&taken[9]), 9);
  EXPECT_EQ(GetU32(&taken[9 + 2]), 0u);
  EXPECT_EQ(GetU32(&taken[9 + 6]), 0u);
}

TEST_F(LockManagerTest, ProcessKilledHoldingTheGuardLetsTheWaiterGoOn) {
  LockPeer holder;
  LockPeer waiter;
  ASSERT_EQ(holder.Ask("open " + Dir() + " 7"), "ok 0");
  ASSERT_EQ(holder.Ask("register"), "ok 0 0");
  ASSERT_EQ(holder.Ask("lockpt 1-3"), "ok 1 0");
  ASSERT_EQ(waiter.Ask("open " + Dir() + " 8"), "ok 0");
  ASSERT_EQ(holder.Ask("guard"), "ok");
  // Sent without waiting for the answer, which cannot come while the other process holds the
  // guard.
  waiter.Send("findpt 1-3");
  EXPECT_EQ(waiter.Read(300), "timeout");
  holder.Kill();
  // The kill frees the guard and the holder's alive byte together. The search goes on and finds
  // nothing, since 1-3 now lies in a dead slot, which the waiter then takes over.
  EXPECT_EQ(waiter.Read(), "ok 1 0 own 0");
  EXPECT_EQ(waiter.Ask("register"), "ok 0 0");
}

TEST_F(LockManagerTest, TwoProcessesMakingTheMissingFileShareIt) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    ASSERT_FALSE(platform::FileExists(LockPath()));
    LockPeer first;
    LockPeer second;
    // A moment 200 ms ahead on the system clock, which both processes read alike, leaves time for
    // both commands to arrive before either starts.
    const auto when = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count() +
                      200;
    first.Send("race " + Dir() + " 1 " + std::to_string(when));
    second.Send("race " + Dir() + " 2 " + std::to_string(when));
    const std::string a = first.Read();
    const std::string b = second.Read();
    // Either process may win the making of the file, but the slots must be 0 and 1. If one had
    // overwritten the other's header or registration, both could end up with slot 0.
    EXPECT_TRUE((a == "ok 0 0" && b == "ok 0 1") || (a == "ok 0 1" && b == "ok 0 0")) << a << " / " << b;
    EXPECT_EQ(platform::FileSizeByName(LockPath()), 9 + 2 * (11 + 1048576));
    EXPECT_EQ(first.Ask("close"), "ok");
    EXPECT_EQ(second.Ask("close"), "ok");
    EXPECT_EQ(ReadBytes(LockPath()), MakeLockFile(1048576, {}));
    // The next round needs the file to be missing again; closing the managers leaves its header
    // behind.
    ASSERT_TRUE(platform::DeleteFile(LockPath()));
  }
}

TEST_F(LockManagerTest, FileShorterThanItsHeaderIsWaitedForThenMade) {
  // An empty file is what others see between a maker's creating it and its writing the header.
  WriteBytes(LockPath(), {});
  platform::File maker;
  ASSERT_TRUE(maker.Open(LockPath(), platform::FileAccess::ReadWrite, platform::FileShare::DenyNone));
  // Byte 8 is the last of the header. A lock may lie beyond the end of the file, so it can be held
  // while the file is still empty.
  ASSERT_TRUE(maker.LockRange(8, 1));
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Bytes header = MakeLockFile(300, {});
    // The header goes in before the lock is released; the other way round, the waiting manager
    // could find the file still too short.
    EXPECT_EQ(maker.WriteAt(0, header.data(), header.size()), 9);
    EXPECT_TRUE(maker.UnlockRange(8, 1));
  });
  TLockManager manager(Dir(), 3);
  late.join();
  EXPECT_EQ(manager.Error(), 0);
  // The maker's 300, and not the default size, shows that the manager waited and took the header
  // it found.
  EXPECT_EQ(manager.SlotSize(), 300u);
}

}  // namespace
