/*
 * Publishes the point and lot names a workstation has locked in a file shared through the base
 * directory, and finds names published there by others. The file is a header and equal slots; a
 * registered manager owns one slot by keeping its alive byte locked, so a slot whose byte can be
 * locked is dead. Reading and changing the header and slots happens under the guard, another byte
 * lock, which nests through GuardCount. Names turn from UTF-8 into sorted fixed-width code-page
 * entries and back. Failures show in the return value and leave their code in Error_.
 */
#include "cadbase/locks/lockmanager.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <new>
#include <thread>

#include "cadbase/files/basefiles.h"
#include "cadbase/services/lotmodel.h"
#include "foundation/errors.h"
#include "foundation/storage/fileopener.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/recordfile.h"
#include "platform/files/codepage.h"

namespace {

// Entries are moved in chunks of this many.
constexpr std::uint32_t kChunkEntries = 2000;
// A file shorter than its header is one being made by another workstation;
// when it stays short this long, its maker is taken to be gone and the
// header is written here.
constexpr auto kMakerPatience = std::chrono::milliseconds(2000);

std::uint32_t EntrySize(bool Points) { return Points ? kLockPointEntrySize : kLockLotEntrySize; }

// The stored form of a name: its code-page bytes cut to the entry's width.
std::string EntryText(std::string_view Name, std::uint32_t Width) {
  std::string text = platform::Utf8ToCp1250(Name);
  // The first byte of an entry is its length, which leaves Width - 1 for the text. Code page 1250
  // has one byte per character, so the cut never splits one. Names alike in their first Width - 1
  // bytes become the same entry.
  if (text.size() > Width - 1) text.resize(Width - 1);
  return text;
}

std::string_view StoredText(const std::uint8_t* Entry, std::uint32_t Width) {
  // The length comes from the file; the limit keeps a damaged one from reaching into the next
  // entry. The returned view points into the caller's buffer.
  const std::size_t length = std::min<std::size_t>(Entry[0], Width - 1);
  return {reinterpret_cast<const char*>(Entry + 1), length};
}

// Binary search of Text among Count sorted entries.
bool FindName(const std::uint8_t* Entries, std::uint32_t Count, std::uint32_t Width,
              std::string_view Text) {
  // The search covers low up to but not including high. With 5 entries it looks at 2 first; if the
  // text sorts after that, low becomes 3 and the next look is at 3 + (5 - 3) / 2 = 4. With no
  // entries nothing is found.
  std::uint32_t low = 0;
  std::uint32_t high = Count;
  while (low < high) {
    const std::uint32_t mid = low + (high - low) / 2;
    const int c = StoredText(Entries + std::uint64_t{mid} * Width, Width).compare(Text);
    if (c == 0) return true;
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return false;
}

// Points fill the slot data from the front and lots are set against its end, so both lists fit
// while their bytes together do not exceed Size. The 64-bit parameters keep the products from
// wrapping.
bool SlotFits(std::uint64_t Points, std::uint64_t Lots, std::uint32_t Size) {
  return Points * kLockPointEntrySize + Lots * kLockLotEntrySize <= Size;
}


}  // namespace

TLockManager::TLockManager(std::string_view Directory, std::uint16_t ClientId,
                           const platform::File* Model)
    : ClientId_(ClientId) {
  std::string path(Directory);
  // An empty directory gets no separator, which leaves the bare file name.
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += kLockFileName;
  bool made = false;
  if (!OpenFile(path, made)) return;
  // A file made with the maker's umask, or left so by a version before,
  // would keep the next person of the group out: its owner shares it as
  // the data are shared.
  if (Model != nullptr && !Handle.MatchSharing(*Model)) {
    FailFile(path, "nadać uprawnień");
    OpenError = Error_;
    return;
  }
  // The header is written and read under the guard, so a workstation never
  // reads a header that another one is still writing.
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    {
      // The guard belongs to this inner block so that it is given up before the sleep; held across
      // it, the maker could not get in to write the header.
      TLockGuard guard(*this);
      if (!guard.IsHeld()) return;
      const std::int64_t size = Handle.Size();
      if (size < 0) {
        Fail(kLockErrFile);
        return;
      }
      bool ready = static_cast<std::uint64_t>(size) >= kLockHeaderSize;
      if (!ready && (made || std::chrono::steady_clock::now() - start >= kMakerPatience)) {
        // WriteHeader stores SlotSize_, so it is set first. Only a header written here gets this
        // size; for an existing file ReadHeader takes over the size found there.
        SlotSize_ = kLockSlotDataSize;
        if (!WriteHeader(0)) return;
        ready = true;
      }
      if (ready) {
        TFileHeader header;
        const bool read = ReadHeader(header);
        // Leave stands first, so the guard is given back whatever the read gave.
        Ready = guard.Leave() && read;
        OpenError = Error_;
        return;
      }
    }
    // Another workstation has made the file and not yet written its header.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TLockManager::~TLockManager() {
  // Unregister still needs the open handle for its unlock and for cutting the file, so it comes
  // before Close.
  Unregister();
  Handle.Close();
}

bool TLockManager::Fail(std::int32_t Code) {
  Error_ = Code;
  return false;
}

bool TLockManager::FailFile(const std::string& Path, std::string_view Action) {
  // The system's last error is read here, so call this straight after the failing file call,
  // before another one changes it.
  Failure_ = BaseFileFailure(Path, platform::LastError(), Action);
  return Fail(kLockErrFile);
}

bool TLockManager::OpenFile(const std::string& Path, bool& Made) {
  TFileOpener& opener = FileOpener();
  // Made exclusively, so of two workstations making it at once one makes it
  // and the other opens what the first made.
  try {
    // A file missing at the open but present at the creation was made by someone else in between,
    // so the next round opens it. The limit ends the loop should the file keep appearing and
    // vanishing.
    for (int attempt = 0; attempt < 100; ++attempt) {
      Handle = opener.FileOpen(Path, fmOpenReadWrite | fmShareDenyNone);
      if (Handle.IsOpen()) {
        Made = false;
        return true;
      }
      if (platform::LastError() != platform::kErrorFileNotFound) return FailFile(Path);
      Handle = opener.FileCreateNew(Path, fmShareDenyNone);
      if (Handle.IsOpen()) {
        Made = true;
        return true;
      }
      if (platform::LastError() != platform::kErrorFileExists) return FailFile(Path);
    }
  } catch (const Exception& e) {
    // The bound account of a marked base could not be taken.
    Failure_ = "nie można otworzyć pliku " + StripAccountMark(Path) + ": " + e.what();
    return Fail(kLockErrFile);
  }
  return FailFile(Path);
}

// Only the outermost call locks the guard byte; nested calls just count, which lets methods that
// take the guard call one another. While another workstation holds it, this tries again after a
// millisecond, with no time limit.
bool TLockManager::EnterGuard() {
  if (GuardCount > 0) {
    ++GuardCount;
    return true;
  }
  if (!Handle.IsOpen()) return Fail(kLockErrFile);
  bool waiting = false;
  for (;;) {
    if (Handle.LockRange(kLockGuardOffset, 1)) break;
    if (platform::LastError() != platform::kErrorLockViolation) {
      if (waiting && DBWaitCursor != nullptr) DBWaitCursor(false);
      return Fail(kLockErrFile);
    }
    // The wait cursor goes on once, at the first refusal, and off again on both ways out of the
    // loop.
    if (!waiting) {
      waiting = true;
      if (DBWaitCursor != nullptr) DBWaitCursor(true);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (waiting && DBWaitCursor != nullptr) DBWaitCursor(false);
  GuardCount = 1;
  return true;
}

bool TLockManager::LeaveGuard() {
  if (GuardCount == 0) return true;
  // From a count of 2 the first leave only goes down to 1 and the second unlocks the byte. The
  // count is 0 by then even if the unlock fails, so the next EnterGuard locks anew.
  if (--GuardCount == 0 && !Handle.UnlockRange(kLockGuardOffset, 1)) return Fail(kLockErrFile);
  return true;
}

// Layout: 'T' and 'V' in bytes 0 and 1, the slot count in 2 and 3, the data size of a slot in 4 to
// 7. All are checked before SlotSize_ is set.
bool TLockManager::ReadHeader(TFileHeader& Header) {
  std::array<std::uint8_t, 8> bytes{};
  if (Handle.ReadAt(0, bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size())) {
    return Fail(kLockErrFile);
  }
  if (bytes[0] != 'T' || bytes[1] != 'V') return Fail(kLockErrDamaged);
  Header.Count = GetU16(&bytes[2]);
  Header.Size = GetU32(&bytes[4]);
  if (Header.Size > kLockMaxSlotDataSize) return Fail(kLockErrDamaged);
  // The slot size never changes while the file exists.
  if (Ready && Header.Size != SlotSize_) return Fail(kLockErrDamaged);
  const std::int64_t size = Handle.Size();
  if (size < 0) return Fail(kLockErrFile);
  const std::uint64_t need =
      kLockHeaderSize + std::uint64_t{Header.Count} * (kLockSlotHeaderSize + Header.Size);
  // A file longer than its slots need is accepted: Register grows the file before it raises the
  // count, and TruncateIfUnused lowers the count before it cuts the file.
  if (static_cast<std::uint64_t>(size) < need) return Fail(kLockErrDamaged);
  SlotSize_ = Header.Size;
  return true;
}

bool TLockManager::WriteHeader(std::uint16_t Count) {
  std::array<std::uint8_t, kLockHeaderSize> bytes{};
  bytes[0] = 'T';
  bytes[1] = 'V';
  PutU16(&bytes[2], Count);
  PutU32(&bytes[4], SlotSize_);
  if (Handle.WriteAt(0, bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size())) {
    return Fail(kLockErrFile);
  }
  return true;
}

// Slots follow the header without gaps: slot 0 starts at kLockHeaderSize, and each next one a slot
// header plus SlotSize_ further on. SlotSize_ must already be known.
std::uint64_t TLockManager::SlotOffset(std::uint32_t Index) const {
  return kLockHeaderSize + std::uint64_t{Index} * (kLockSlotHeaderSize + SlotSize_);
}

std::uint64_t TLockManager::SlotDataOffset() const {
  // Needs a registered slot; a Slot_ of -1 would turn into a huge index.
  return SlotOffset(static_cast<std::uint32_t>(Slot_)) + kLockSlotHeaderSize;
}

bool TLockManager::ReadSlotHeader(std::uint32_t Index, TSlotHeader& Header) {
  std::array<std::uint8_t, 10> bytes{};
  if (Handle.ReadAt(SlotOffset(Index), bytes.data(), bytes.size()) !=
      static_cast<std::int64_t>(bytes.size())) {
    return Fail(kLockErrFile);
  }
  Header.Owner = GetU16(&bytes[0]);
  Header.Lots = GetU32(&bytes[2]);
  Header.Points = GetU32(&bytes[6]);
  // Counts that cannot fit are taken as damage here, so later code can subtract the bytes of the
  // lots from SlotSize_ without going below zero.
  if (!SlotFits(Header.Points, Header.Lots, SlotSize_)) return Fail(kLockErrDamaged);
  return true;
}

bool TLockManager::WriteSlotHeader(std::uint32_t Index, const TSlotHeader& Header) {
  std::array<std::uint8_t, kLockSlotHeaderSize> bytes{};
  PutU16(&bytes[0], Header.Owner);
  PutU32(&bytes[2], Header.Lots);
  PutU32(&bytes[6], Header.Points);
  if (Handle.WriteAt(SlotOffset(Index), bytes.data(), bytes.size()) !=
      static_cast<std::int64_t>(bytes.size())) {
    return Fail(kLockErrFile);
  }
  return true;
}

// Returns 1 for a dead slot, 0 for one whose alive byte is locked, -1 for a failure. The system
// drops byte locks when a process ends, so the slot of a crashed workstation turns dead by itself.
// Callers hold the guard, because a Register elsewhere could take the brief test lock for a living
// owner.
int TLockManager::ProbeSlot(std::uint32_t Index) {
  const std::uint64_t alive = SlotOffset(Index) + kLockAliveOffset;
  if (Handle.LockRange(alive, 1)) {
    if (!Handle.UnlockRange(alive, 1)) {
      Fail(kLockErrFile);
      return -1;
    }
    return 1;
  }
  if (platform::LastError() == platform::kErrorLockViolation) return 0;
  Fail(kLockErrFile);
  return -1;
}

// Takes a slot and keeps its alive byte locked until Unregister. Dead slots are used first, and
// the file grows only when there are none. With a slot already held it returns at once.
bool TLockManager::Register() {
  if (Slot_ >= 0) return true;
  // A file that could not be opened or read keeps the error it gave.
  if (!Ready) return Fail(OpenError != 0 ? OpenError : kLockErrFile);
  Error_ = 0;
  TLockGuard guard(*this);
  if (!guard.IsHeld()) return false;
  TFileHeader header;
  if (!ReadHeader(header)) return false;
  const TSlotHeader mine{ClientId_, 0, 0};
  for (std::uint32_t i = 0; i < header.Count; ++i) {
    const std::uint64_t alive = SlotOffset(i) + kLockAliveOffset;
    if (!Handle.LockRange(alive, 1)) {
      if (platform::LastError() == platform::kErrorLockViolation) continue;
      return Fail(kLockErrFile);
    }
    // A dead slot: taken over with its counts cleared.
    if (!WriteSlotHeader(i, mine)) {
      Handle.UnlockRange(alive, 1);
      return false;
    }
    // Set before Leave, so the slot stays ours even when giving back the guard fails and the call
    // returns false.
    Slot_ = static_cast<std::int32_t>(i);
    return guard.Leave();
  }
  // The count is stored in 16 bits: one more than 65535 would wrap to 0 and drop every slot.
  if (header.Count == 0xFFFF) return Fail(kLockErrFile);
  const std::uint32_t index = header.Count;
  // The count in the header is raised last. With 3 slots, slot 3 is written, the file extended to
  // the offset of slot 4 and the alive byte locked before the count becomes 4; a failure on the
  // way leaves 3, and the unfinished slot is ignored.
  if (!WriteSlotHeader(index, mine)) return false;
  if (!Handle.SetSize(SlotOffset(index + 1))) return Fail(kLockErrFile);
  const std::uint64_t alive = SlotOffset(index) + kLockAliveOffset;
  if (!Handle.LockRange(alive, 1)) return Fail(kLockErrAliveByte);
  if (!WriteHeader(static_cast<std::uint16_t>(index + 1))) {
    Handle.UnlockRange(alive, 1);
    return false;
  }
  Slot_ = static_cast<std::int32_t>(index);
  return guard.Leave();
}

// Registers at first need, so a manager that publishes nothing need not take a slot. Returns -1
// when that failed, with the reason in Error_.
std::int32_t TLockManager::GetSlot() {
  if (Slot_ < 0) Register();
  return Slot_;
}

bool TLockManager::Unregister() {
  if (Slot_ < 0) return true;
  // When the guard cannot be had, the alive byte is still unlocked below, so the slot turns dead,
  // but the file is not cut.
  TLockGuard guard(*this);
  // The offset depends on Slot_, so it is worked out before Slot_ is cleared.
  const std::uint64_t alive = SlotOffset(static_cast<std::uint32_t>(Slot_)) + kLockAliveOffset;
  Slot_ = -1;
  // The unlock releases the byte even when it reports a failure.
  bool ok = Handle.UnlockRange(alive, 1);
  if (!ok) Fail(kLockErrFile);
  if (!guard.IsHeld()) return false;
  const bool truncated = TruncateIfUnused();
  return guard.Leave() && truncated && ok;
}

// A single living slot keeps the file as it is, and that counts as success. Dead slots beside it
// stay for Register to take over.
bool TLockManager::TruncateIfUnused() {
  TLockGuard guard(*this);
  if (!guard.IsHeld()) return false;
  TFileHeader header;
  if (!ReadHeader(header)) return false;
  for (std::uint32_t i = 0; i < header.Count; ++i) {
    const int probe = ProbeSlot(i);
    if (probe < 0) return false;
    if (probe == 0) return guard.Leave();
  }
  // The count goes first: a file cut short of its slots would be damaged.
  if (!WriteHeader(0)) return false;
  if (!Handle.SetSize(kLockHeaderSize)) return Fail(kLockErrFile);
  return guard.Leave();
}

// Points and Lots are the numbers of names to be added to those already in the own slot. The call
// may register a slot to learn them.
bool TLockManager::HasRoom(std::int32_t Points, std::int32_t Lots) {
  // Cleared first, so that a caller tells "no room" (Error 0) from a failure.
  Error_ = 0;
  TLockGuard guard(*this);
  if (!guard.IsHeld() || GetSlot() < 0) return false;
  TSlotHeader own;
  if (!ReadSlotHeader(static_cast<std::uint32_t>(Slot_), own)) return false;
  // The counts are widened to 64 bits before they are added, so a large request cannot overflow.
  const std::int64_t bytes =
      std::int64_t{kLockPointEntrySize} * (std::int64_t{own.Points} + Points) +
      std::int64_t{kLockLotEntrySize} * (std::int64_t{own.Lots} + Lots);
  return guard.Leave() && bytes <= std::int64_t{SlotSize_};
}

// Adds one element per hit: the position of the name in Names and the owner of the slot. A name in
// several living slots gives several elements. Hits in the own slot also go to OwnHits, which is
// not cleared here. After a failure Result may hold part of the hits.
bool TLockManager::FindLocked(TKind Kind, const std::vector<std::string>& Names, TObjList& Result,
                              std::vector<std::int32_t>* OwnHits) {
  Error_ = 0;
  TLockGuard guard(*this);
  Result.Clear();
  if (!guard.IsHeld()) return false;
  TFileHeader header;
  if (!ReadHeader(header)) return false;
  const bool points = Kind == TKind::Points;
  const std::uint32_t width = EntrySize(points);
  std::vector<std::string> texts;
  texts.reserve(Names.size());
  // Converted and cut just as the stored entries were; otherwise long names and names with Polish
  // letters would not match.
  for (const auto& name : Names) texts.push_back(EntryText(name, width));
  std::vector<std::uint8_t> buffer;
  for (std::uint32_t j = 0; j < header.Count; ++j) {
    const int probe = ProbeSlot(j);
    if (probe < 0) return false;
    if (probe == 1) continue;  // dead
    TSlotHeader slot;
    if (!ReadSlotHeader(j, slot)) return false;
    const std::uint32_t count = points ? slot.Points : slot.Lots;
    const std::uint64_t bytes = std::uint64_t{count} * width;
    // Points start right behind the slot header, while lots end where the slot data end: 3 lots
    // start 3 * width before that end.
    const std::uint64_t data = SlotOffset(j) + kLockSlotHeaderSize + (points ? 0 : SlotSize_ - bytes);
    try {
      // The buffer only grows and serves slot after slot. The search goes by count, so leftovers
      // of an earlier slot are not looked at.
      if (buffer.size() < bytes) buffer.resize(bytes);
    } catch (const std::bad_alloc&) {
      return Fail(kLockErrMemory);
    }
    if (bytes > 0 &&
        Handle.ReadAt(data, buffer.data(), bytes) != static_cast<std::int64_t>(bytes)) {
      return Fail(kLockErrFile);
    }
    for (std::size_t k = 0; k < texts.size(); ++k) {
      if (!FindName(buffer.data(), count, width, texts[k])) continue;
      Result.Add(std::make_unique<TErrorElem>(static_cast<std::int32_t>(k), slot.Owner));
      if (OwnHits != nullptr && static_cast<std::int32_t>(j) == Slot_) {
        OwnHits->push_back(static_cast<std::int32_t>(k));
      }
    }
  }
  return guard.Leave();
}

bool TLockManager::FindLockedPoints(const std::vector<std::string>& Names, TObjList& Result,
                                    std::vector<std::int32_t>* OwnHits) {
  return FindLocked(TKind::Points, Names, Result, OwnHits);
}

bool TLockManager::FindLockedLots(const std::vector<std::string>& Names, TObjList& Result,
                                  std::vector<std::int32_t>* OwnHits) {
  return FindLocked(TKind::Lots, Names, Result, OwnHits);
}

// Appends the own slot's entries in their stored code-page form, registering a slot first if there
// is none.
bool TLockManager::ReadEntries(TKind Kind, std::vector<std::string>& Entries) {
  TLockGuard guard(*this);
  if (!guard.IsHeld()) return false;
  if (GetSlot() < 0) return false;
  TSlotHeader own;
  if (!ReadSlotHeader(static_cast<std::uint32_t>(Slot_), own)) return false;
  const bool points = Kind == TKind::Points;
  const std::uint32_t width = EntrySize(points);
  const std::uint32_t count = points ? own.Points : own.Lots;
  std::uint64_t offset = SlotDataOffset() + (points ? 0 : SlotSize_ - std::uint64_t{count} * width);
  std::vector<std::uint8_t> chunk(std::size_t{kChunkEntries} * width);
  for (std::uint32_t done = 0; done < count;) {
    // 4500 entries are read as 2000, 2000 and 500.
    const std::uint32_t n = std::min(kChunkEntries, count - done);
    const std::size_t bytes = std::size_t{n} * width;
    if (Handle.ReadAt(offset, chunk.data(), bytes) != static_cast<std::int64_t>(bytes)) {
      return Fail(kLockErrFile);
    }
    for (std::uint32_t i = 0; i < n; ++i) {
      Entries.emplace_back(StoredText(chunk.data() + std::size_t{i} * width, width));
    }
    done += n;
    offset += bytes;
  }
  return guard.Leave();
}

// Replaces the whole list of one kind in the own slot and leaves the other kind alone. The entries
// are written before the count, under one guard, so others who take the guard do not meet a
// half-written list.
bool TLockManager::StoreEntries(TKind Kind, std::vector<std::string>& Entries) {
  TLockGuard guard(*this);
  if (!guard.IsHeld()) return false;
  if (GetSlot() < 0) return false;
  const auto slot = static_cast<std::uint32_t>(Slot_);
  TSlotHeader own;
  if (!ReadSlotHeader(slot, own)) return false;
  const bool points = Kind == TKind::Points;
  const std::uint32_t width = EntrySize(points);
  const std::uint64_t count = Entries.size();
  // The new count of this kind is weighed against the stored count of the other before anything is
  // written, so the two lists cannot run into each other.
  if (!SlotFits(points ? count : own.Points, points ? own.Lots : count, SlotSize_)) {
    return Fail(kLockErrFile);
  }
  // FindName needs the byte order of the code page, which differs from that of UTF-8: Ł (A3) sorts
  // before Ó (D3) here, but after it in UTF-8 (C5 81 against C3 93). The order made by WriteLocks
  // is therefore not enough.
  std::sort(Entries.begin(), Entries.end());
  // The entries stored now are kept, and put back when the store fails, so a
  // failed store leaves the names that were published before.
  const std::uint64_t oldCount = points ? own.Points : own.Lots;
  const std::uint64_t oldOffset = SlotDataOffset() + (points ? 0 : SlotSize_ - oldCount * width);
  std::vector<std::uint8_t> previous;
  try {
    previous.resize(oldCount * width);
  } catch (const std::bad_alloc&) {
    return Fail(kLockErrMemory);
  }
  if (!previous.empty() && Handle.ReadAt(oldOffset, previous.data(), previous.size()) !=
                               static_cast<std::int64_t>(previous.size())) {
    return Fail(kLockErrFile);
  }
  // The new count has not been stored when this runs, so the old entries have to be back at their
  // old place to match the old count.
  const auto restore = [&] {
    if (!previous.empty()) Handle.WriteAt(oldOffset, previous.data(), previous.size());
    return Fail(kLockErrFile);
  };
  std::uint64_t offset = SlotDataOffset() + (points ? 0 : SlotSize_ - count * width);
  std::vector<std::uint8_t> chunk(std::size_t{kChunkEntries} * width);
  for (std::size_t done = 0; done < Entries.size();) {
    const std::size_t n = std::min<std::size_t>(kChunkEntries, Entries.size() - done);
    // Clearing keeps bytes of longer names from the round before from being written behind shorter
    // ones.
    std::fill(chunk.begin(), chunk.end(), std::uint8_t{0});
    for (std::size_t i = 0; i < n; ++i) {
      const std::string& text = Entries[done + i];
      std::uint8_t* entry = chunk.data() + i * width;
      const std::size_t length = std::min<std::size_t>(text.size(), width - 1);
      entry[0] = static_cast<std::uint8_t>(length);
      std::copy_n(text.data(), length, entry + 1);
    }
    const std::size_t bytes = n * width;
    if (Handle.WriteAt(offset, chunk.data(), bytes) != static_cast<std::int64_t>(bytes)) {
      return restore();
    }
    done += n;
    offset += bytes;
  }
  if (points) {
    own.Points = static_cast<std::uint32_t>(count);
  } else {
    own.Lots = static_cast<std::uint32_t>(count);
  }
  own.Owner = ClientId_;
  if (!WriteSlotHeader(slot, own)) return restore();
  return guard.Leave();
}

// List is added to only once the whole read has succeeded. Names longer than an entry come back
// cut.
bool TLockManager::ReadLocks(TKind Kind, std::vector<std::string>& List) {
  std::vector<std::string> entries;
  if (!ReadEntries(Kind, entries)) return false;
  for (const auto& entry : entries) List.push_back(platform::Cp1250ToUtf8(entry));
  return true;
}

// Makes List the complete set of locks of this kind: stored names missing from it are released,
// and an empty List releases them all. The caller's List comes back sorted.
bool TLockManager::WriteLocks(TKind Kind, std::vector<std::string>& List) {
  Error_ = 0;
  std::stable_sort(List.begin(), List.end(), [](const std::string& a, const std::string& b) {
    return platform::CompareOrdinal(a, b) < 0;
  });
  const std::uint32_t width = EntrySize(Kind == TKind::Points);
  std::vector<std::string> entries;
  entries.reserve(List.size());
  for (const auto& name : List) entries.push_back(EntryText(name, width));
  return StoreEntries(Kind, entries);
}

// Appends the names already stored to Names and writes the whole back, so Names returns with old
// and new ones, and a name locked twice is stored twice. Other slots are not looked at: callers
// search them first, and hold the guard over both calls if nobody may get in between.
bool TLockManager::LockNames(TKind Kind, std::vector<std::string>& Names) {
  Error_ = 0;
  TLockGuard guard(*this);
  if (!guard.IsHeld()) return false;
  if (!ReadLocks(Kind, Names)) return false;
  const bool written = WriteLocks(Kind, Names);
  return guard.Leave() && written;
}

bool TLockManager::UnlockNames(TKind Kind, const std::vector<std::string>& Names) {
  Error_ = 0;
  TLockGuard guard(*this);
  if (!guard.IsHeld()) return false;
  std::vector<std::string> entries;
  if (!ReadEntries(Kind, entries)) return false;
  std::sort(entries.begin(), entries.end());
  const std::uint32_t width = EntrySize(Kind == TKind::Points);
  for (const auto& name : Names) {
    const std::string text = EntryText(name, width);
    const auto at = std::lower_bound(entries.begin(), entries.end(), text);
    // Each given name removes one entry, so a name locked twice needs two unlocks; names not
    // stored are passed over. Erasing keeps the order that lower_bound needs.
    if (at != entries.end() && *at == text) entries.erase(at);
  }
  const bool stored = StoreEntries(Kind, entries);
  return guard.Leave() && stored;
}

bool TLockManager::UnlockAll(TKind Kind) {
  Error_ = 0;
  // Without a slot nothing is published, so none is registered just to be emptied.
  if (Slot_ < 0) return true;
  TLockGuard guard(*this);
  if (!guard.IsHeld()) return false;
  const auto slot = static_cast<std::uint32_t>(Slot_);
  TSlotHeader own;
  if (!ReadSlotHeader(slot, own)) return false;
  // Clearing the count is enough: readers go by it, so the old entry bytes can stay in the file.
  if (Kind == TKind::Points) {
    own.Points = 0;
  } else {
    own.Lots = 0;
  }
  const bool written = WriteSlotHeader(slot, own);
  return guard.Leave() && written;
}

bool TLockManager::LockPointNames(std::vector<std::string>& Names) {
  return LockNames(TKind::Points, Names);
}
bool TLockManager::LockLotNames(std::vector<std::string>& Names) {
  return LockNames(TKind::Lots, Names);
}
bool TLockManager::UnlockPointNames(const std::vector<std::string>& Names) {
  return UnlockNames(TKind::Points, Names);
}
bool TLockManager::UnlockLotNames(const std::vector<std::string>& Names) {
  return UnlockNames(TKind::Lots, Names);
}
bool TLockManager::UnlockAllPoints() { return UnlockAll(TKind::Points); }
bool TLockManager::UnlockAllLots() { return UnlockAll(TKind::Lots); }
bool TLockManager::ReadPointLocks(std::vector<std::string>& List) {
  // ReadLocks leaves Error_ as it is, so a code from an earlier call is cleared here.
  Error_ = 0;
  return ReadLocks(TKind::Points, List);
}
bool TLockManager::ReadLotLocks(std::vector<std::string>& List) {
  Error_ = 0;
  return ReadLocks(TKind::Lots, List);
}
bool TLockManager::WritePointLocks(std::vector<std::string>& List) {
  return WriteLocks(TKind::Points, List);
}
bool TLockManager::WriteLotLocks(std::vector<std::string>& List) {
  return WriteLocks(TKind::Lots, List);
}
