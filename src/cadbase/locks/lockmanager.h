// The lock file of a parcel base, "tolvika.loc": every editing workstation
// publishes in it the numbers of the points and parcels it is editing, and
// looks there before it edits or writes one. TLockManager is one
// workstation's view of the file: its own slot, its own names, and the search
// for names held by any live workstation.
//
// Layout (little-endian, no padding):
//    0  2 bytes  magic "TV"
//    2  u16      slot count N
//    4  u32      slot data size S (1,048,576 in files made here)
//    8  u8       guard byte (value not significant)
//    9  slot i at 9 + i * (11 + S), each 11 + S bytes:
//         0 u16 owner's client id;  2 u32 parcel count L;  6 u32 point count P;
//        10 u8 alive byte (value not significant);  11 S bytes of data:
//        P point entries of 20 bytes from the start of the data (a length
//        byte and at most 19 code-page characters, zero fill), L parcel
//        entries of 26 bytes (at most 25 characters) in its last L * 26 bytes.
// Invariants:
//   1. The file is at least 9 + N * (11 + S) bytes long.
//   2. 20 * P + 26 * L <= S in every slot.
//   3. Each array is sorted by code page 1250 bytes (duplicates allowed).
// Locks (operating-system byte locks, through the manager's one handle):
//   - byte 8: the guard; whoever changes or searches the table holds it;
//   - byte 10 of a slot: its alive byte, held by the owner for as long as it
//     is registered. A slot whose alive byte nobody holds is dead: searches
//     skip it, and the next workstation to register takes it over.
// The own alive byte is held through the manager's handle, so probing it
// through that handle fails as it does for another workstation's live slot.
//
// Names are UTF-8 in memory and stored as code-page bytes, cut to 19 (points)
// or 25 (parcels) bytes.
//
// Errors (Error()): 0, 10001 no memory for a search buffer, 10002 a read,
// write, size change, lock or unlock of the file failed (or a list does not
// fit the own slot), 10004 the file is damaged (wrong magic, a slot count
// beyond the file, a slot size above 16 MiB or a slot whose counts do not fit
// it), 10005 the alive byte of a newly appended slot could not be locked. An
// operation that fails changes nothing it reports as done.
//
// One thread (the GUI thread) uses a manager. It owns its file handle; the
// caller owns every list it passes in and the model file. Waits for the guard never give up;
// they sleep 1 ms between attempts and show the "CR_DBLOCK" cursor through
// the engine's DBWaitCursor hook.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/containers/object.h"
#include "foundation/containers/objlist.h"
#include "platform/files/files.h"

inline constexpr std::int32_t kLockErrMemory = 10001;
inline constexpr std::int32_t kLockErrFile = 10002;
inline constexpr std::int32_t kLockErrDamaged = 10004;
inline constexpr std::int32_t kLockErrAliveByte = 10005;

// Name of the lock file in a base directory.
inline constexpr std::string_view kLockFileName = "tolvika.loc";
// Slot data size of a file made by this program.
inline constexpr std::uint32_t kLockSlotDataSize = 1048576;
// Largest slot data size accepted from a file.
inline constexpr std::uint32_t kLockMaxSlotDataSize = 16u * 1048576u;
inline constexpr std::uint64_t kLockHeaderSize = 9;
inline constexpr std::uint64_t kLockGuardOffset = 8;
inline constexpr std::uint64_t kLockSlotHeaderSize = 11;
inline constexpr std::uint64_t kLockAliveOffset = 10;
inline constexpr std::uint32_t kLockPointEntrySize = 20;
inline constexpr std::uint32_t kLockLotEntrySize = 26;

class TLockManager : public TObject {
public:
  // Opens Directory's "tolvika.loc" through the file opener (a marked
  // Directory under the bound account), making it when missing (Directory
  // may end with "\" or "/"). ClientId is the number of the logged-on
  // program user (0 without a logon). Model, when given, is an open data
  // file of the base: a lock file this process owns, new or old, is given
  // its sharing (platform::File::MatchSharing), so that whoever may write
  // the data may take locks. Error() tells the outcome, Failure() which
  // file step failed and why.
  TLockManager(std::string_view Directory, std::uint16_t ClientId,
               const platform::File* Model = nullptr);
  // Unregisters, then closes the file.
  ~TLockManager() override;
  TLockManager(const TLockManager&) = delete;
  TLockManager& operator=(const TLockManager&) = delete;

  std::int32_t Error() const { return Error_; }
  // When opening, making or sharing the file failed: the file and the
  // system's reason (BaseFileFailure); "" otherwise.
  const std::string& Failure() const { return Failure_; }
  std::uint16_t ClientId() const { return ClientId_; }
  std::uint32_t SlotSize() const { return SlotSize_; }
  // The own slot, -1 while not registered (without registering).
  std::int32_t CurrentSlot() const { return Slot_; }

  // Takes and releases the guard; re-entrant. EnterGuard waits until the
  // guard is free; false (Error 10002) only when the file cannot be locked
  // at all (closed handle, ...). LeaveGuard: false (Error 10002) when the
  // outermost release failed; every operation that takes the guard fails
  // then too.
  bool EnterGuard();
  bool LeaveGuard();

  // Takes a slot (no-op when registered); true when registered.
  bool Register();
  // The own slot, registering first; -1 when that fails.
  std::int32_t GetSlot();
  // Gives the slot up; cuts the file back to its header when no workstation
  // is left. False when an unlock or write failed.
  bool Unregister();

  // True when the own slot can take Points more point entries and Lots more
  // parcel entries; false also on an error, which Error tells apart (0: no
  // room).
  bool HasRoom(std::int32_t Points, std::int32_t Lots);

  // Result := a TErrorElem {index in Names, owner's client id} for every name
  // held in any live slot (one per holder, in slot order); OwnHits, when
  // given, also receives the index of every name found in the own slot.
  // False on an error (Result then holds what was found before it).
  bool FindLockedPoints(const std::vector<std::string>& Names, TObjList& Result,
                        std::vector<std::int32_t>* OwnHits = nullptr);
  bool FindLockedLots(const std::vector<std::string>& Names, TObjList& Result,
                      std::vector<std::int32_t>* OwnHits = nullptr);

  // Adds Names to the own array; Names ends holding all own names, sorted.
  // A name locked twice is stored twice.
  bool LockPointNames(std::vector<std::string>& Names);
  bool LockLotNames(std::vector<std::string>& Names);
  // Removes one occurrence of each name of Names from the own array.
  bool UnlockPointNames(const std::vector<std::string>& Names);
  bool UnlockLotNames(const std::vector<std::string>& Names);
  // Own count := 0 (no-op when not registered).
  bool UnlockAllPoints();
  bool UnlockAllLots();
  // Appends the own array to List, in stored order.
  bool ReadPointLocks(std::vector<std::string>& List);
  bool ReadLotLocks(std::vector<std::string>& List);
  // Sorts List and stores it as the own array; a list that does not fit the
  // slot beside the other array is refused (Error 10002, nothing written).
  bool WritePointLocks(std::vector<std::string>& List);
  bool WriteLotLocks(std::vector<std::string>& List);

private:
  enum class TKind { Points, Lots };
  struct TFileHeader {
    std::uint16_t Count = 0;
    std::uint32_t Size = 0;
  };
  struct TSlotHeader {
    std::uint16_t Owner = 0;
    std::uint32_t Lots = 0;
    std::uint32_t Points = 0;
  };

  bool Fail(std::int32_t Code);
  bool OpenFile(const std::string& Path, bool& Made);
  // Fail(kLockErrFile) with Failure() naming Path and the last error.
  bool FailFile(const std::string& Path, std::string_view Action = "otworzyć");
  bool ReadHeader(TFileHeader& Header);
  bool WriteHeader(std::uint16_t Count);
  std::uint64_t SlotOffset(std::uint32_t Index) const;
  std::uint64_t SlotDataOffset() const;
  bool ReadSlotHeader(std::uint32_t Index, TSlotHeader& Header);
  bool WriteSlotHeader(std::uint32_t Index, const TSlotHeader& Header);
  // 1: the alive byte of slot Index was free (now released again), 0: it is
  // held (by another workstation or by this manager), -1: error.
  int ProbeSlot(std::uint32_t Index);
  bool TruncateIfUnused();
  bool FindLocked(TKind Kind, const std::vector<std::string>& Names, TObjList& Result,
                  std::vector<std::int32_t>* OwnHits);
  bool ReadEntries(TKind Kind, std::vector<std::string>& Entries);
  bool StoreEntries(TKind Kind, std::vector<std::string>& Entries);
  bool LockNames(TKind Kind, std::vector<std::string>& Names);
  bool UnlockNames(TKind Kind, const std::vector<std::string>& Names);
  bool UnlockAll(TKind Kind);
  bool ReadLocks(TKind Kind, std::vector<std::string>& List);
  bool WriteLocks(TKind Kind, std::vector<std::string>& List);

  platform::File Handle;
  std::uint16_t ClientId_ = 0;
  std::int32_t Error_ = 0;
  std::int32_t Slot_ = -1;
  std::uint32_t SlotSize_ = 0;
  std::uint16_t GuardCount = 0;
  // The header was read: the file can be used.
  bool Ready = false;
  // The error the opening gave, kept for the operations that follow it.
  std::int32_t OpenError = 0;
  std::string Failure_;
};

// Holds a lock manager's guard for a scope. An operation that succeeded ends
// with Leave, so that a guard that could not be released fails it; on the
// failure paths the destructor releases the guard (the operation fails
// anyway). The manager must outlive the scope.
class TLockGuard {
public:
  explicit TLockGuard(TLockManager& Manager) : Manager(Manager), Held(Manager.EnterGuard()) {}
  ~TLockGuard() {
    if (Held) Manager.LeaveGuard();
  }
  TLockGuard(const TLockGuard&) = delete;
  TLockGuard& operator=(const TLockGuard&) = delete;
  // Whether the guard was taken (the manager's Error tells why not).
  bool IsHeld() const { return Held; }
  // Releases the guard now; false (Error 10002) when the release failed.
  bool Leave() {
    if (!Held) return true;
    Held = false;
    return Manager.LeaveGuard();
  }

private:
  TLockManager& Manager;
  bool Held;
};
