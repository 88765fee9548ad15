/*
 * Finds, lists and changes the points of a base, going from a point number through a key index to
 * a record, and from the record to the parcels linked to it. Lookups build a key, open a read
 * scope, search the index and report success only if the scope also ends well. A change works
 * inside a change scope, queues an undo step after a write that a later step may have to take
 * back, and hands its result to Finish, which ends the scope. Records are not erased: a deleted or
 * substantially changed point leaves an archived version behind. The engine's DBErrorCode and DBOk
 * are shared state, to be read before the next engine call.
 */
#include "cadbase/services/pointsservice.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "cadbase/services/keywalk.h"
#include "foundation/geometry/extent.h"
#include "foundation/geometry/rounding.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"
#include "foundation/text/datetime.h"
#include "platform/files/codepage.h"

namespace {

// Records read at a time by the scans of Punkty.dat.
constexpr std::int32_t kScanBlock = 1000;

// A key of Count code-page characters from the UTF-8 text Prefix, filled up
// with the highest code-page byte: above every key that begins with Prefix.
std::string UpperBoundKey(std::string_view Prefix, std::size_t Count) {
  // Cutting and filling are done on code-page bytes, where a character is one byte; in UTF-8 a
  // Polish letter takes two and the length would be wrong. With the prefix "12-" and Count 6 the
  // key is "12-" and three bound bytes.
  std::string bytes = platform::Utf8ToCp1250(Prefix);
  if (bytes.size() > Count) bytes.resize(Count);
  bytes.resize(Count, static_cast<char>(kUpperBoundByte));
  return platform::Cp1250ToUtf8(bytes);
}

void RoundCoordinates(TPointRecord& Point, std::int32_t Factor) {
  Point.X = RoundToFactor(Point.X, Factor);
  Point.Y = RoundToFactor(Point.Y, Factor);
  Point.NumberX = RoundToFactor(Point.NumberX, Factor);
  Point.NumberY = RoundToFactor(Point.NumberY, Factor);
}

// Tells only that the engine met no error, not that a key was found. Callers test it before DBOk,
// so that a failed search is not taken for a missing key.
bool EngineOk() { return DBErrorCode == DBErrNone; }


}  // namespace

// What a change has done that it must put back when a later step fails: one
// step per thing done, run newest first.
class TPointsService::TUndo {
public:
  // A step may run after the block that queued it has ended, so it must hold its values by copy.
  // Queue it only once the thing it reverses has been done.
  void Add(std::function<bool()> Step) { steps_.push_back(std::move(Step)); }
  // False when a step could not be put back; the others are still run.
  bool Run() {
    bool ok = true;
    // The step stands left of && so that it runs even when ok is already false; the other way
    // round, one failed step would skip the rest.
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) ok = (*it)() && ok;
    steps_.clear();
    return ok;
  }

private:
  std::vector<std::function<bool()>> steps_;
};

TPointsService::TPointsService(TDataBase& Base) : Base(Base) {}

// The key depends on the number format of the base. Two spellings of one number can give the same
// key, which ModifyPoint allows for.
bool TPointsService::PointKey(std::string_view Number, std::string& Key) const {
  return FormatNumberFieldEx(Number, Base.PointFormat, Key);
}

// Reads into a local record first, so Point is left as it was when the read fails.
bool TPointsService::ReadFound(std::int32_t RecNo, TPointGClass& Point) {
  TPointRecord record;
  if (!ReadPointRecord(Base.Points, RecNo, record)) return false;
  Point.Rec = record;
  Point.RecNo = RecNo;
  return true;
}

// --- Lookups ---------------------------------------------------------------------

std::int32_t TPointsService::FindPoint(std::string_view Key) {
  // The index call takes a string it may change, so it gets a copy. No read scope is opened here,
  // and -1 stands for every outcome but a found key.
  std::string key(Key);
  std::int32_t recNo = -1;
  FindKey(Base.PointIndex, recNo, key);
  return KeyFound() ? recNo : -1;
}

bool TPointsService::FindPointEx(std::string_view Number, TPointGClass& Point, bool Exact) {
  std::string key;
  if (!PointKey(Number, key)) return false;
  TReadScope scope(Base, TChangeScope::TFiles::Points);
  std::int32_t recNo = 0;
  bool found = false;
  if (Exact) {
    FindKey(Base.PointIndex, recNo, key);
    found = KeyFound();
  } else {
    // This search may settle on another key than the one asked for, so the caller has to take the
    // number from Point.
    found = SeekKeyAtOrLast(Base.PointIndex, key, recNo);
  }
  found = found && ReadFound(recNo, Point);
  // End comes first in the condition because it must run whatever was found; behind found, a miss
  // would skip it. The other lookups keep the same order.
  return scope.End() && found;
}

bool TPointsService::FirstPoint(TPointGClass& Point) {
  std::string key;
  // The search starts from the key of the number 0, so it gives the first point as long as no key
  // sorts before that one.
  if (!PointKey("0", key)) return false;
  TReadScope scope(Base, TChangeScope::TFiles::Points);
  std::int32_t recNo = 0;
  SearchKey(Base.PointIndex, recNo, key);
  const bool found = KeyFound() && ReadFound(recNo, Point);
  return scope.End() && found;
}

bool TPointsService::LastPoint(TPointGClass& Point) {
  // With an empty prefix the whole key consists of bound bytes, so the seek runs past the point
  // keys and settles on the last.
  std::string key = UpperBoundKey("", kPointKeyLength);
  TReadScope scope(Base, TChangeScope::TFiles::Points);
  std::int32_t recNo = 0;
  const bool found = SeekKeyAtOrLast(Base.PointIndex, key, recNo) && ReadFound(recNo, Point);
  return scope.End() && found;
}

bool TPointsService::StepPoint(std::string_view Number, std::int32_t Steps, TPointGClass& Point) {
  std::string key;
  if (!PointKey(Number, key)) return false;
  TReadScope scope(Base, TChangeScope::TFiles::Points);
  std::int32_t recNo = 0;
  // The seek leaves its position in key and recNo, and the steps count from there, even if Number
  // itself is not in the index. Only the record finally reached is read.
  const bool found = SeekKeyAtOrLast(Base.PointIndex, key, recNo) &&
                     StepKeys(Base.PointIndex, Steps, key, recNo) && ReadFound(recNo, Point);
  return scope.End() && found;
}

bool TPointsService::HasNextPoint(std::string_view Number) {
  std::string key;
  if (!PointKey(Number, key)) return false;
  TReadScope scope(Base, TChangeScope::TFiles::Points);
  // Only the index is asked, no record is read. False also stands for a number that gives no key
  // and for a scope that did not end well.
  const bool next = HasKeyAfter(Base.PointIndex, key);
  return scope.End() && next;
}

bool TPointsService::HasPreviousPoint(std::string_view Number) {
  std::string key;
  if (!PointKey(Number, key)) return false;
  TReadScope scope(Base, TChangeScope::TFiles::Points);
  const bool previous = HasKeyBefore(Base.PointIndex, key);
  return scope.End() && previous;
}

std::int32_t TPointsService::NextFreePointNumber(std::string_view Key) {
  const TNumberFormat& format = Base.PointFormat;
  // The part of the key that the numbers of one series share. With format[0] = 3 and format[1] = 2
  // it is the first 3 + 2 + 2 = 7 bytes.
  const std::size_t prefixLength = std::size_t{format[0]} + format[1] + 2;
  std::string prefix = platform::Utf8ToCp1250(Key);
  if (prefix.size() > prefixLength) prefix.resize(prefixLength);
  // This key sorts above every key with the prefix, so the key just before it is the highest of
  // the series, if the series has one.
  std::string key = UpperBoundKey(platform::Cp1250ToUtf8(prefix), kPointKeyLength);
  TReadScope scope(Base, TChangeScope::TFiles::Points);
  std::int32_t recNo = 0;
  SearchKey(Base.PointIndex, recNo, key);
  // Only an engine error stops the work here: the bound key itself is not expected in the index,
  // and the search serves to set the position for PrevKey.
  bool found = EngineOk();
  if (found) {
    PrevKey(Base.PointIndex, recNo, key);
    found = KeyFound();
  }
  std::int32_t next = 1;
  // The key before may belong to a lower series; then this one is empty and the answer stays 1. A
  // highest number of 57 gives 58, while INT32_MAX has no successor and also leaves 1.
  if (found && platform::Utf8ToCp1250(key).starts_with(prefix)) {
    const std::int32_t last = NumberPartToInt(key, format);
    if (last < INT32_MAX) next = last + 1;
  }
  // The number still answers; a release that failed is kept in Error.
  if (!scope.End()) Error = Base.Error != 0 ? Base.Error : DBErrWrite;
  return next;
}

// --- Reading -----------------------------------------------------------------------

bool TPointsService::ReadPoint(std::int32_t RecNo, TPointRecord& Point) {
  // Opens no scope of its own, so a caller that needs several consistent reads must hold one, as
  // the near-point search does around its passes.
  return ReadPointRecord(Base.Points, RecNo, Point);
}

std::string TPointsService::ReadPointNumber(std::int32_t RecNo) {
  TPointRecord record;
  // An unreadable record gives an empty string, the same as a record whose number is empty.
  return ReadPointRecord(Base.Points, RecNo, record) ? record.Number : std::string();
}

bool TPointsService::ReadPointLots(const TPointRecord& Point, TObjList& Lots) {
  Lots.Clear();
  std::vector<std::uint32_t> links;
  const bool walked = ReadPointLinks(Point, Base.LinkFile, links);
  for (const std::uint32_t link : links) {
    // A number beyond the signed range reads as refused, as one outside the file.
    const auto recNo = static_cast<std::int32_t>(link);
    TLotRecord lot;
    ReadLotRecord(Base.Lots, recNo, lot);
    Lots.Add(std::make_unique<TLotClass>(lot, recNo));
  }
  // The result speaks only of the link chain. When the chain breaks, the parcels of the links read
  // up to there are still in Lots.
  return walked;
}

bool TPointsService::ScanPoints(const std::function<void(const TPointRecord&, std::int32_t)>& Visit) {
  TReadScope scope(Base, TChangeScope::TFiles::PointRecords);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(kScanBlock) * PointRecSize);
  bool ok = true;
  std::int32_t recNo = 1;
  // Point records are numbered from 1, so FileLen is one above the last. A FileLen of 2501 gives
  // blocks starting at 1, 1001 and 2001, the last of 500 records.
  while (ok && recNo < FileLen(Base.Points)) {
    const std::int32_t want = std::min(kScanBlock, FileLen(Base.Points) - recNo);
    const std::int32_t got = GetRecBlock(Base.Points, recNo, want, block.data());
    // A short block counts as a failure too. Records visited before it stay visited, so a caller
    // must treat what it has collected as incomplete when the scan returns false.
    if (!EngineOk() || got != want) {
      ok = false;
      break;
    }
    TPointRecord record;
    for (std::int32_t i = 0; i < got; ++i) {
      // One record is decoded into again and again, so Visit has to copy whatever it wants to
      // keep.
      DecodePointRecord(block.data() + static_cast<std::size_t>(i) * PointRecSize, record);
      Visit(record, recNo + i);
    }
    recNo += got;
  }
  return scope.End() && ok;
}

bool TPointsService::ListIsolatedPoints(TIntList& RecNos) {
  // Matches are appended without clearing RecNos, and after a false result the list may hold only
  // part of them.
  return ScanPoints([&](const TPointRecord& Point, std::int32_t RecNo) {
    if (Point.Archive != RecordArchived && Point.LinkCount == 0) RecNos.Add(RecNo);
  });
}

bool TPointsService::ReadPointHistory(std::string_view Number, TObjList& History) {
  // The whole file is scanned because archiving a version takes its key out of the index or passes
  // the key to a newer version. Number is compared as text, so another spelling of it finds
  // nothing; versions come in record order.
  return ScanPoints([&](const TPointRecord& Point, std::int32_t RecNo) {
    if (Point.Archive == RecordArchived && Point.Number == Number)
      History.Add(std::make_unique<TPointGClass>(Point, RecNo));
  });
}

void TPointsService::LockFiles(bool Write) { Base.LockPointFiles(Write); }

bool TPointsService::UnlockFiles(bool Write) { return Base.UnlockPointFiles(Write); }

// --- Steps of the changes ----------------------------------------------------------

bool TPointsService::NumberFree(const std::string& Number, TObjList* Conflicts, int& Result) {
  // Without a lock manager nobody else can hold a number, so every number is free. Result is
  // written only on refusal, which is why callers preset it.
  if (!Base.LockManager) return true;
  TObjList own;
  TObjList& found = Conflicts != nullptr ? *Conflicts : own;
  if (!Base.LockManager->FindLockedPoints({Number}, found)) {
    // A search that failed must not pass for a free number: it is refused as a failed write, with
    // a fallback code in case the manager gives none.
    Error = Base.LockManager->Error() != 0 ? Base.LockManager->Error() : kLockErrFile;
    Result = kChangeWriteFailed;
    return false;
  }
  if (found.Count() == 0) return true;
  Result = kPointNumberLocked;
  return false;
}

bool TPointsService::PutPoint(std::int32_t RecNo, const TPointRecord& Point) {
  // WrittenOut is asked only after the write succeeded, and both must hold before callers go on to
  // queue an undo step.
  return WritePointRecord(Base.Points, RecNo, Point) && WrittenOut(Base.Points);
}

bool TPointsService::AppendPoint(const TPointRecord& Point, std::int32_t& RecNo) {
  return AddPointRecord(Base.Points, Point, RecNo) && WrittenOut(Base.Points);
}

bool TPointsService::PutLot(std::int32_t RecNo, const TLotRecord& Lot) {
  return WriteLotRecord(Base.Lots, RecNo, Lot) && WrittenOut(Base.Lots);
}

namespace {

bool AddPointKey(TDataBase& Base, const std::string& Key, std::int32_t RecNo) {
  std::string key = Key;
  AddKey(Base.PointIndex, RecNo, key);
  return KeyFound();
}

bool RemovePointKey(TDataBase& Base, const std::string& Key) {
  std::string key = Key;
  std::int32_t recNo = 0;
  // The key alone picks the entry; the record number that comes back is not needed.
  DeleteKey(Base.PointIndex, recNo, key);
  return KeyFound();
}

}  // namespace

// Rings of the active parcels that Point (the new version, carrying the links)
// belongs to: every entry OldRec becomes NewRec and the parcel's extent is
// rebuilt from its ring points. A parcel record is written only when its
// extent changed; the parcels keep their stamps. Links or ring entries that
// name no record of their file are damage of the link or ring, not a failure:
// such a parcel or corner is passed over.
bool TPointsService::RewriteRings(TUndo& Undo, const TPointRecord& Point, std::int32_t OldRec,
                                  std::int32_t NewRec) {
  std::vector<std::uint32_t> links;
  // A damaged chain hides parcels whose rings would go on naming the
  // archived version: the change is refused as a failed read.
  if (!ReadPointLinks(Point, Base.LinkFile, links)) {
    DBErrorCode = DBErrRead;
    return false;
  }
  std::set<std::uint32_t> seen;
  for (const std::uint32_t link : links) {
    // A parcel linked more than once is handled at its first link only.
    if (!seen.insert(link).second) continue;
    const auto lotNo = static_cast<std::int32_t>(link);
    // A link beyond the signed range turns negative in the cast and is dropped here: 4,000,000,000
    // becomes -294,967,296.
    if (lotNo < 1 || lotNo >= FileLen(Base.Lots)) continue;
    TLotRecord lot;
    if (!ReadLotRecord(Base.Lots, lotNo, lot)) return false;
    // Archived parcels go on naming the old version of the point, so their rings keep the corner
    // they had.
    if (lot.Archive == RecordArchived) continue;
    std::vector<std::uint32_t> ring;
    if (ReadRing(Base.RingFile, lot.RingOffset, lot.RingCount, ring) == TRingResult::Unreadable)
      continue;
    // Kept whole for the undo step, since the loop below changes ring in place.
    const std::vector<std::uint32_t> oldRing = ring;
    bool named = false;
    for (std::uint32_t& entry : ring) {
      if (entry != static_cast<std::uint32_t>(OldRec)) continue;
      entry = static_cast<std::uint32_t>(NewRec);
      named = true;
    }
    if (!named) continue;
    TLotRecord rebuilt = lot;
    ClearExtent(rebuilt.Extent);
    for (const std::uint32_t entry : ring) {
      // The new position comes from Point itself; the other corners have to be read from the file.
      if (entry == static_cast<std::uint32_t>(NewRec)) {
        ExtentAddPoint(rebuilt.Extent, Point.X, Point.Y);
        continue;
      }
      const auto corner = static_cast<std::int32_t>(entry);
      if (corner < 1 || corner >= FileLen(Base.Points)) continue;
      TPointRecord record;
      if (!ReadPointRecord(Base.Points, corner, record)) return false;
      ExtentAddPoint(rebuilt.Extent, record.X, record.Y);
    }
    // The record first: a ring write can always be put back, a record write
    // only while no write of Dzialki.dat has failed.
    if (!(rebuilt.Extent == lot.Extent)) {
      if (!PutLot(lotNo, rebuilt)) return false;
      Undo.Add([this, lotNo, lot] { return PutLot(lotNo, lot); });
    }
    if (!WriteRing(Base.RingFile, lot.RingOffset, ring)) {
      // The ring write reports only true or false, so the error word is set by hand for Fail to
      // pick up.
      DBErrorCode = DBErrWrite;
      return false;
    }
    const std::uint32_t offset = lot.RingOffset;
    // The ring keeps its place and its length, as only entry values changed, so writing the old
    // entries at the same offset restores it.
    Undo.Add([this, offset, oldRing] { return WriteRing(Base.RingFile, offset, oldRing); });
  }
  return true;
}

int TPointsService::Fail(TUndo& Undo) {
  // The error is kept before the undo steps run, because their engine calls overwrite DBErrorCode.
  // The word is put back afterwards for callers that read it directly.
  KeepEngineError();
  const std::uint16_t word = DBErrorCode;
  Undo.Run();
  DBErrorCode = word;
  return kChangeWriteFailed;
}

void TPointsService::KeepEngineError() {
  // The first error wins, which relies on each change setting Error to 0 at its start. A step that
  // failed without an engine error is recorded as a write error.
  if (Error == 0) Error = EngineOk() ? DBErrWrite : DBErrorCode;
}

int TPointsService::GuardFailed() {
  // Damage of the base takes precedence over the lock manager's code; a refusal with no code at
  // all is given kLockErrFile.
  if (Base.Damaged()) {
    Error = kBaseErrDamaged;
    return kChangeWriteFailed;
  }
  const std::int32_t code = Base.LockManager ? Base.LockManager->Error() : 0;
  Error = code != 0 ? code : kLockErrFile;
  return kChangeWriteFailed;
}

int TPointsService::Finish(TChangeScope& Scope, int Result) {
  // Ending the scope can fail after all steps went well, and then even kPointWritten becomes
  // kChangeWriteFailed. An Error already set by Fail is kept, being closer to the cause.
  if (Scope.End()) return Result;
  if (Error == 0) {
    const std::int32_t guard = Base.LockManager ? Base.LockManager->Error() : 0;
    Error = Base.Error != 0 ? Base.Error : (guard != 0 ? guard : DBErrWrite);
  }
  return kChangeWriteFailed;
}

// --- Changes -------------------------------------------------------------------------

int TPointsService::AddPoint(TPointRecord& Point, std::uint32_t Document, bool Check,
                             TObjList* Conflicts, std::int32_t Factor) {
  Error = 0;
  std::string key;
  // Both checks come before the scope is opened, so an unusable number costs no locking: it must
  // give a key and also fit the record's number field.
  if (!PointKey(Point.Number, key) || !FitsStringField(Point.Number, PointNumberLength))
    return kPointNumberInvalid;
  TChangeScope scope(Base, TChangeScope::TFiles::Points);
  if (!scope.Held()) return GuardFailed();
  TUndo undo;
  // The steps sit in a lambda so that every early return still passes through Finish, which ends
  // the scope.
  const int result = [&]() -> int {
    std::string probe = key;
    std::int32_t found = 0;
    FindKey(Base.PointIndex, found, probe);
    if (!EngineOk()) return Fail(undo);
    if (DBOk) return kPointNumberExists;
    int refused = kPointWritten;
    if (Check && !NumberFree(Point.Number, Conflicts, refused)) return refused;

    TPackedDateTime now = 0;
    NowPackedDateTime(now);
    // Point belongs to the caller and is changed in place: it comes back rounded and stamped, even
    // when a later step fails.
    RoundCoordinates(Point, Factor);
    Point.Archive = RecordActive;
    Point.CreatedBy = Base.ClientId;
    Point.ModifiedBy = Base.ClientId;
    Point.Created = now;
    Point.Modified = now;
    Point.Changed = now;
    Point.Archived = 0;
    Point.LinkCount = 0;
    Point.Document = Document;
    std::int32_t recNo = 0;
    // The record goes in before its key, so the index does not point to a record that is not there
    // yet. The key is the last step and needs no undo of its own.
    if (!AppendPoint(Point, recNo)) return Fail(undo);
    // An appended record cannot be taken back: it is archived instead.
    TPointRecord withdrawn = Point;
    withdrawn.Archive = RecordArchived;
    withdrawn.Archived = now;
    withdrawn.ArchivedBy = Base.ClientId;
    undo.Add([this, recNo, withdrawn] {
      if (!PutPoint(recNo, withdrawn)) return false;
      AddToFreeCount(Base.Points, 1);
      return EngineOk();
    });
    if (!AddPointKey(Base, key, recNo)) return Fail(undo);
    return kPointWritten;
  }();
  return Finish(scope, result);
}

int TPointsService::ModifyPoint(TPointRecord& New, const TPointRecord& Old, bool Check,
                                TObjList* Conflicts, std::int32_t Factor, std::int32_t Document) {
  Error = 0;
  std::string newKey;
  if (!PointKey(New.Number, newKey) || !FitsStringField(New.Number, PointNumberLength))
    return kPointNumberInvalid;
  std::string oldKey;
  // An old number that gives no key is no error: the point then counts as not existing and New is
  // added as a fresh one.
  const bool oldKeyMade = PointKey(Old.Number, oldKey);
  TChangeScope scope(Base, TChangeScope::TFiles::All);
  if (!scope.Held()) return GuardFailed();
  TUndo undo;
  const int result = [&]() -> int {
    const bool sameNumber = New.Number == Old.Number;
    // Another spelling of the old number has the old key: that is no other point.
    if (!oldKeyMade || newKey != oldKey) {
      std::string probe = newKey;
      std::int32_t found = 0;
      FindKey(Base.PointIndex, found, probe);
      if (!EngineOk()) return Fail(undo);
      if (DBOk) return kPointNumberExists;
    }
    int refused = kPointWritten;
    if (Check && !sameNumber && !NumberFree(New.Number, Conflicts, refused)) return refused;

    // Rounding must precede the comparison below. If New.X is 100.1234 and the factor rounds to
    // two decimals, it equals an Old.X of 100.12 and does not count as a move. A negative Factor
    // leaves the coordinates as given.
    if (Factor >= 0) RoundCoordinates(New, Factor);
    TPackedDateTime now = 0;
    NowPackedDateTime(now);
    // A minor change overwrites the record in place. Its record number stays, so the index, the
    // links and the parcel rings need no change; any other change makes a new version.
    const bool minor = sameNumber && New.X == Old.X && New.Y == Old.Y &&
                       New.Stabilised == Old.Stabilised && New.Feature == Old.Feature;
    std::int32_t oldRec = 0;
    bool existed = false;
    if (oldKeyMade) {
      std::string key = oldKey;
      if (minor) {
        FindKey(Base.PointIndex, oldRec, key);
      } else {
        // The old key has to go before the new one is added, because a moved point keeps its
        // number and both are then the same key.
        DeleteKey(Base.PointIndex, oldRec, key);
      }
      if (!EngineOk()) return Fail(undo);
      // Copied at once, since the next engine call sets DBOk anew.
      existed = DBOk;
    }
    TPointRecord stored;
    if (existed) {
      // Queued before the record is read, so that a failed read also brings the key back.
      if (!minor) undo.Add([this, oldKey, oldRec] { return AddPointKey(Base, oldKey, oldRec); });
      if (!ReadPointRecord(Base.Points, oldRec, stored)) return Fail(undo);
      // What the point is now in the file, not the caller's copy of it: the
      // links and the first stamps may have changed since Old was read.
      New.Created = stored.Created;
      New.CreatedBy = stored.CreatedBy;
      New.LinkCount = stored.LinkCount;
      if (stored.LinkCount > 0) New.Links = stored.Links;
      // A negative Document keeps the one stored with the point.
      New.Document = Document < 0 ? stored.Document : static_cast<std::uint32_t>(Document);
    }
    New.ModifiedBy = Base.ClientId;
    New.Modified = now;
    New.Archive = RecordActive;
    New.Archived = 0;

    if (minor) {
      if (!existed) return kPointWritten;
      // Modified has moved on, but Changed keeps its stored time: it advances only when a new
      // version is made.
      New.Changed = stored.Changed;
      if (!PutPoint(oldRec, New)) return Fail(undo);
      return kPointWritten;
    }

    if (!existed) {
      New.CreatedBy = Base.ClientId;
      New.Created = now;
      New.LinkCount = 0;
      New.Document = Document < 0 ? 0 : static_cast<std::uint32_t>(Document);
    }
    New.Changed = now;
    // A chain that cannot be walked whole would hide parcels whose rings
    // must follow the point: refused before anything is written.
    std::vector<std::uint32_t> links;
    if (existed && !ReadPointLinks(stored, Base.LinkFile, links)) {
      DBErrorCode = DBErrRead;
      return Fail(undo);
    }
    // The new version first: until the old one is archived last, a process
    // killed in between leaves the old version active under its key.
    std::int32_t newRec = 0;
    if (!AppendPoint(New, newRec)) return Fail(undo);
    TPointRecord withdrawn = New;
    withdrawn.Archive = RecordArchived;
    withdrawn.Archived = now;
    withdrawn.ArchivedBy = Base.ClientId;
    // If the new version is withdrawn, the links stay with the old record alone.
    withdrawn.LinkCount = 0;
    undo.Add([this, newRec, withdrawn] {
      if (!PutPoint(newRec, withdrawn)) return false;
      AddToFreeCount(Base.Points, 1);
      return EngineOk();
    });
    if (!AddPointKey(Base, newKey, newRec)) return Fail(undo);
    undo.Add([this, newKey] { return RemovePointKey(Base, newKey); });
    if (!existed) return kPointWritten;

    if (!RewriteRings(undo, New, oldRec, newRec)) return Fail(undo);
    TPointRecord archived = stored;
    archived.Archive = RecordArchived;
    archived.ArchivedBy = Base.ClientId;
    archived.Archived = now;
    // The new version has taken over the link chain, so the archived one must not claim it as
    // well.
    archived.LinkCount = 0;
    if (!PutPoint(oldRec, archived)) return Fail(undo);
    undo.Add([this, oldRec, stored] { return PutPoint(oldRec, stored); });
    AddToFreeCount(Base.Points, 1);
    if (!EngineOk()) return Fail(undo);
    return kPointWritten;
  }();
  return Finish(scope, result);
}

int TPointsService::DeletePoint(std::string_view Number, std::uint32_t Document, bool Check,
                                TObjList* Conflicts) {
  Error = 0;
  TChangeScope scope(Base, TChangeScope::TFiles::Points);
  if (!scope.Held()) return GuardFailed();
  TUndo undo;
  const int result = [&]() -> int {
    int refused = kPointWritten;
    if (Check && !NumberFree(std::string(Number), Conflicts, refused))
      return refused == kPointNumberLocked ? kPointWritten : refused;
    std::string key;
    if (!PointKey(Number, key)) return kPointWritten;
    std::string probe = key;
    std::int32_t recNo = 0;
    // Deleting the key also yields the record number, so no separate lookup is needed. A number
    // that is not in the index ends below with kPointWritten and nothing changed.
    DeleteKey(Base.PointIndex, recNo, probe);
    if (!EngineOk()) return Fail(undo);
    if (!DBOk) return kPointWritten;
    undo.Add([this, key, recNo] { return AddPointKey(Base, key, recNo); });
    TPointRecord stored;
    if (!ReadPointRecord(Base.Points, recNo, stored)) return Fail(undo);
    TPackedDateTime now = 0;
    NowPackedDateTime(now);
    TPointRecord archived = stored;
    archived.Archive = RecordArchived;
    archived.ArchivedBy = Base.ClientId;
    archived.Archived = now;
    archived.LinkCount = 0;
    archived.Document = Document;
    if (!PutPoint(recNo, archived)) return Fail(undo);
    // Undo runs backwards: the record is active again before its key returns to the index.
    undo.Add([this, recNo, stored] { return PutPoint(recNo, stored); });
    AddToFreeCount(Base.Points, 1);
    if (!EngineOk()) return Fail(undo);
    return kPointWritten;
  }();
  return Finish(scope, result);
}
