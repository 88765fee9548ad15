#include "cadbase/services/lotsservice.h"

#include <functional>
#include <map>
#include <memory>
#include <set>

#include "cadbase/services/changescope.h"
#include "cadbase/services/keywalk.h"
#include "cadbase/files/links.h"
#include "cadbase/files/numbers.h"
#include "foundation/geometry/extent.h"
#include "foundation/text/datetime.h"

namespace {

constexpr std::int32_t kInitialRingBuffer = 100;
// Names of a ring: at least three corners and the closing repeat.
constexpr std::size_t kLeastRingNames = 4;


// The engine's code of the step that just failed, or Fallback when the step
// failed without one (a ring or link file, a record that does not encode).
std::int32_t FailureCode(std::int32_t Fallback) {
  return DBErrorCode != DBErrNone ? DBErrorCode : Fallback;
}

// A ring list the base can keep: three corners or more, closed by repeating
// its first name.
bool ClosedRingList(const std::vector<std::string>& Ring) {
  return Ring.size() >= kLeastRingNames && Ring.size() <= MaxRingEntries && Ring.front() == Ring.back();
}

// Whether the names of Ring (closed, m names) and the copies of Old (closed,
// m entries) go round the same corners in the same cyclic order, in either
// direction, from any corner.
bool SameRing(const std::vector<std::string>& Ring, const TObjList& Old) {
  const std::size_t m = Ring.size();
  if (m < 2 || static_cast<std::size_t>(Old.Count()) != m) return false;
  const std::size_t n = m - 1;  // corners, the closing repeat left out
  auto old = [&Old](std::size_t t) -> const std::string& {
    return Old.ItemAs<TPointGClass>(static_cast<std::int32_t>(t))->Rec.Number;
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (Ring[i] != old(0)) continue;
    bool forward = true;
    bool backward = true;
    for (std::size_t t = 1; t < n && (forward || backward); ++t) {
      forward = forward && Ring[(i + t) % n] == old(t);
      backward = backward && Ring[(i + n - t) % n] == old(t);
    }
    if (forward || backward) return true;
  }
  return false;
}

}  // namespace

// --- One change: its undo log and the points it edits ---------------------

// The writes of one change, each step recording how to put it back. The
// points of a change are edited in memory, each distinct point read once,
// and written once each by CommitPoints, so that a point that occurs twice
// (a ring touching itself, or in both the old and the new ring) takes every
// edit of the change. Each record written is written out at once (see
// WrittenOut), so that a failure shows at its own step.
class TLotsService::TChange {
public:
  explicit TChange(TLotsService& Service) : S_(Service), B_(Service.Base) {}

  bool AppendRing(const std::vector<std::uint32_t>& Entries, std::uint32_t& Offset) {
    // Nothing names a ring until a record does: a ring appended by a change
    // that is put back stays in the file unused.
    if (::AppendRing(B_.RingFile, Entries, Offset)) return true;
    return Failed(DBErrWrite);
  }

  // Appends Lot, which must take record number RecNo.
  bool AppendLot(const TLotRecord& Lot, std::int32_t RecNo) {
    std::int32_t n = -1;
    if (!AddLotRecord(B_.Lots, Lot, n) || !WrittenOut(B_.Lots)) return Failed(DBErrWrite);
    // An appended record cannot be taken back: it becomes an archived
    // version of nothing, counted among the records not in use.
    TLotRecord archived = Lot;
    archived.Archive = RecordArchived;
    Undo_.push_back([this, n, archived] {
      if (!WriteLotRecord(B_.Lots, n, archived)) return false;
      AddToFreeCount(B_.Lots, 1);
      return DBErrorCode == DBErrNone;
    });
    return n == RecNo || Failed(DBErrWrite);
  }

  // Writes Lot over RecNo; with Archiving the record also counts among the
  // records not in use from now on.
  bool RewriteLot(std::int32_t RecNo, const TLotRecord& Lot, bool Archiving) {
    TLotRecord before;
    if (!ReadLotRecord(B_.Lots, RecNo, before)) return Failed(DBErrRead);
    if (!WriteLotRecord(B_.Lots, RecNo, Lot) || !WrittenOut(B_.Lots)) return Failed(DBErrWrite);
    Undo_.push_back([this, RecNo, before] { return WriteLotRecord(B_.Lots, RecNo, before); });
    if (!Archiving) return true;
    AddToFreeCount(B_.Lots, 1);
    if (DBErrorCode != DBErrNone) return Failed(DBErrWrite);
    Undo_.push_back([this] {
      AddToFreeCount(B_.Lots, -1);
      return DBErrorCode == DBErrNone;
    });
    return true;
  }

  bool AddKey(std::string Key, std::int32_t RecNo) {
    ::AddKey(B_.LotIndex, RecNo, Key);
    if (DBErrorCode != DBErrNone) return Failed(DBErrWrite);
    if (!DBOk) return Failed(DBErrWrite);  // the key is there already
    Undo_.push_back([this, Key, RecNo]() mutable {
      std::int32_t rec = RecNo;
      ::DeleteKey(B_.LotIndex, rec, Key);
      return DBErrorCode == DBErrNone;
    });
    return true;
  }

  bool DeleteKey(std::string Key) {
    std::int32_t rec = 0;
    ::DeleteKey(B_.LotIndex, rec, Key);
    if (DBErrorCode != DBErrNone) return Failed(DBErrWrite);
    if (!DBOk) return true;
    Undo_.push_back([this, Key, rec]() mutable {
      ::AddKey(B_.LotIndex, rec, Key);
      return DBErrorCode == DBErrNone;
    });
    return true;
  }

  // The change's copy of point RecNo, read the first time it is asked for
  // (or taken from Known, the record as read earlier in this transaction);
  // null (Error set) when it cannot be read.
  TPointRecord* Point(std::int32_t RecNo, const TPointRecord* Known = nullptr) {
    auto at = Points_.find(RecNo);
    if (at != Points_.end()) return &at->second.After;
    TPointRecord read;
    if (Known) {
      read = *Known;
    } else if (!ReadPointRecord(B_.Points, RecNo, read)) {
      Failed(DBErrRead);
      return nullptr;
    }
    return &Points_.emplace(RecNo, TPointEdit{read, read}).first->second.After;
  }

  // Every link of the point to Lot goes.
  bool RemoveLinks(std::int32_t PointRecNo, std::int32_t Lot) {
    TPointRecord* point = Point(PointRecNo);
    if (!point) return false;
    // All of them in one walk of the chain.
    const TLinkResult result = RemoveAllPointLinks(*point, static_cast<std::uint32_t>(Lot), B_.LinkFile);
    if (result == TLinkResult::Unreadable) return Failed(DBErrRead);
    if (result == TLinkResult::WriteFailed) return Failed(DBErrWrite);
    return true;
  }

  // Removes the links to Lot from the active points of Ring (copies as read
  // by mode 1), each distinct point once, its record read afresh.
  bool RemoveRingLinks(const TObjList& Ring, std::int32_t Lot) {
    std::set<std::int32_t> visited;
    for (std::int32_t i = 0; i < Ring.Count(); ++i) {
      const std::int32_t point = Ring.ItemAs<TPointGClass>(i)->RecNo;
      if (!visited.insert(point).second) continue;
      const TPointRecord* fresh = Point(point);
      if (!fresh) return false;
      if (fresh->Archive == RecordArchived) continue;
      if (!RemoveLinks(point, Lot)) return false;
    }
    return true;
  }

  // One link to Lot in each distinct point of Points (as LookUpRing read
  // them in this transaction): the closing repeat and a corner where the
  // ring touches itself link once.
  bool LinkRing(const std::vector<TPointGClass>& Points, std::int32_t Lot) {
    std::set<std::int32_t> linked;
    for (const TPointGClass& point : Points) {
      if (!linked.insert(point.RecNo).second) continue;
      TPointRecord* copy = Point(point.RecNo, &point.Rec);
      if (!copy) return false;
      const TLinkResult result = AddPointLink(*copy, static_cast<std::uint32_t>(Lot), B_.LinkFile);
      if (result == TLinkResult::Unreadable) return Failed(DBErrRead);
      if (result != TLinkResult::Done) return Failed(DBErrWrite);
    }
    return true;
  }

  // Writes every point the change edited, in ascending record order.
  bool CommitPoints() {
    while (!Points_.empty()) {
      const auto first = Points_.begin();
      const std::int32_t recNo = first->first;
      const TPointEdit edit = first->second;
      if (!(edit.After == edit.Before)) {
        if (!WritePointRecord(B_.Points, recNo, edit.After) || !WrittenOut(B_.Points))
          return Failed(DBErrWrite);
        // The old record names its old chain, which no step rewrote.
        Undo_.push_back([this, recNo, edit] {
          return WritePointRecord(B_.Points, recNo, edit.Before) && WrittenOut(B_.Points);
        });
      }
      Points_.erase(first);
    }
    return true;
  }

  // Puts back every step done, the last first; steps that cannot be put back
  // are passed over. The first failure's code stays in the service's Error.
  void PutBack() {
    const std::uint16_t word = DBErrorCode;
    // Points not written yet changed only nodes appended to the link file,
    // which nothing names.
    Points_.clear();
    for (auto undo = Undo_.rbegin(); undo != Undo_.rend(); ++undo) (*undo)();
    Undo_.clear();
    DBErrorCode = word;
  }

  bool Failed(std::int32_t Fallback) {
    if (S_.Error == 0) S_.Error = FailureCode(Fallback);
    return false;
  }

private:
  struct TPointEdit {
    TPointRecord Before;  // as read
    TPointRecord After;   // as edited
  };

  TLotsService& S_;
  TDataBase& B_;
  std::vector<std::function<bool()>> Undo_;
  // Points edited and not written yet, by record number.
  std::map<std::int32_t, TPointEdit> Points_;
};

// --- Service -------------------------------------------------------------------

TLotsService::TLotsService(TDataBase& TheBase) : Base(TheBase), RingBuffer(kInitialRingBuffer) {}

bool TLotsService::LotKey(std::string_view Number, std::string& Key) const {
  return FormatNumberField(Number, Base.LotFormat, Key);
}

bool TLotsService::ReadFound(std::int32_t RecNo, TLotClass& Lot) {
  TLotRecord rec;
  if (!ReadLotRecord(Base.Lots, RecNo, rec)) return false;
  Lot.Rec = rec;
  Lot.RecNo = RecNo;
  return true;
}

std::int32_t TLotsService::FindLot(std::string_view Number) {
  std::string key;
  if (!LotKey(Number, key)) return -1;
  std::int32_t recNo = 0;
  FindKey(Base.LotIndex, recNo, key);
  return KeyFound() ? recNo : -1;
}

bool TLotsService::FindLotEx(std::string_view Number, TLotClass& Lot, bool Exact) {
  std::string key;
  if (!LotKey(Number, key)) return false;
  // The key and its record as one state of the parcel files.
  Base.LockLotFiles(false);
  std::int32_t recNo = 0;
  bool found = false;
  if (Exact) {
    FindKey(Base.LotIndex, recNo, key);
    found = KeyFound() && ReadFound(recNo, Lot);
  } else {
    found = SeekKeyAtOrLast(Base.LotIndex, key, recNo) && ReadFound(recNo, Lot);
  }
  return Base.UnlockLotFiles(false) && found;
}

bool TLotsService::FirstLot(TLotClass& Lot) {
  std::string key;
  if (!LotKey("0", key)) return false;
  std::int32_t recNo = 0;
  SearchKey(Base.LotIndex, recNo, key);
  return KeyFound() && ReadFound(recNo, Lot);
}

bool TLotsService::LastLot(TLotClass& Lot) {
  std::string key;
  std::int32_t recNo = 0;
  Base.LotIndex.PathDepth = 0;
  PrevKey(Base.LotIndex, recNo, key);
  return KeyFound() && ReadFound(recNo, Lot);
}

bool TLotsService::StepLot(std::string_view Number, std::int32_t Steps, TLotClass& Lot) {
  std::string key;
  if (!LotKey(Number, key)) return false;
  std::int32_t recNo = 0;
  return SeekKeyAtOrLast(Base.LotIndex, key, recNo) && StepKeys(Base.LotIndex, Steps, key, recNo) &&
         ReadFound(recNo, Lot);
}

bool TLotsService::HasNextLot(std::string_view Number) {
  std::string key;
  return LotKey(Number, key) && HasKeyAfter(Base.LotIndex, key);
}

bool TLotsService::HasPreviousLot(std::string_view Number) {
  std::string key;
  return LotKey(Number, key) && HasKeyBefore(Base.LotIndex, key);
}

bool TLotsService::ReadLot(std::int32_t RecNo, TLotRecord& Lot) {
  return ReadLotRecord(Base.Lots, RecNo, Lot);
}

std::string TLotsService::ReadLotNumber(std::int32_t RecNo) {
  TLotRecord rec;
  return ReadLotRecord(Base.Lots, RecNo, rec) ? rec.Number : std::string();
}

void TLotsService::LockFiles(bool Write) { Base.LockLotFiles(Write); }

bool TLotsService::UnlockFiles(bool Write) { return Base.UnlockLotFiles(Write); }

// --- Rings -----------------------------------------------------------------------

// Reads Lot's ring into RingBuffer; false when it does not lie whole in the
// file or is not closed.
bool TLotsService::ReadRingEntries(const TLotRecord& Lot) {
  std::vector<std::uint32_t> entries;
  if (ReadRing(Base.RingFile, Lot.RingOffset, Lot.RingCount, entries) != TRingResult::Ok)
    return false;
  const auto count = static_cast<std::int32_t>(entries.size());
  if (RingBuffer.Count() < count) RingBuffer.SetCount(count);
  for (std::int32_t i = 0; i < count; ++i)
    RingBuffer.Put(i, static_cast<std::int32_t>(entries[static_cast<std::size_t>(i)]));
  return true;
}

bool TLotsService::ReadLotRing(const TLotRecord& Lot, std::int32_t Mode, TObjList& List) {
  List.Clear();
  auto* numbers = dynamic_cast<TStrList*>(&List);
  if (Mode == kRingRecNos || (Mode == kRingNumbers && !numbers)) return false;
  const bool filled = Mode == kRingCoords || Mode == kRingPoints || Mode == kRingNumbers;
  // The ring is read inside the transaction too: a point's significant
  // change rewrites rings in place under the base's write transaction.
  TReadScope scope(Base, TChangeScope::TFiles::PointRecords);
  bool ok = ReadRingEntries(Lot);
  std::vector<TPointRecord> points;
  if (filled && ok) {
    std::vector<std::int32_t> recNos(Lot.RingCount);
    for (std::int32_t i = 0; i < Lot.RingCount; ++i) recNos[static_cast<std::size_t>(i)] = RingBuffer.Get(i);
    // The closing entry repeats the first: that record is not read twice.
    const bool closed = recNos.size() > 1 && recNos.back() == recNos.front();
    if (closed) recNos.pop_back();
    ok = ReadPointRecords(Base.Points, recNos, points);
    if (ok && closed) points.push_back(points.front());
  }
  for (std::int32_t i = 0; filled && ok && i < Lot.RingCount; ++i) {
    const std::int32_t recNo = RingBuffer.Get(i);
    const TPointRecord& point = points[static_cast<std::size_t>(i)];
    if (Mode == kRingCoords)
      List.Add(std::make_unique<TPointGCoord>(point));
    else if (Mode == kRingPoints)
      List.Add(std::make_unique<TPointGClass>(point, recNo));
    else
      numbers->Add(point.Number);
  }
  return scope.End() && ok;
}

bool TLotsService::ReadLotRing(const TLotRecord& Lot, TIntList& RecNos) {
  RecNos.Clear();
  TReadScope scope(Base, TChangeScope::TFiles::PointRecords);
  const bool ok = ReadRingEntries(Lot);
  for (std::int32_t i = 0; ok && i < Lot.RingCount; ++i) RecNos.Add(RingBuffer.Get(i));
  return scope.End() && ok;
}

// --- Parts of a change -----------------------------------------------------------

bool TLotsService::LookUpRing(const std::vector<std::string>& Ring,
                              std::vector<TPointGClass>& Points, int& Result) {
  Points.clear();
  // Every number is looked up first, then the records are read together;
  // the closing repeat is the first point again.
  const bool closed = Ring.size() > 1 && Ring.back() == Ring.front();
  const std::size_t distinct = closed ? Ring.size() - 1 : Ring.size();
  std::vector<std::int32_t> recNos;
  recNos.reserve(distinct);
  for (std::size_t i = 0; i < distinct; ++i) {
    std::string key;
    std::int32_t recNo = 0;
    if (FormatNumberFieldEx(Ring[i], Base.PointFormat, key)) FindKey(Base.PointIndex, recNo, key);
    if (DBErrorCode != DBErrNone) {
      Error = DBErrorCode;
      Result = kChangeWriteFailed;
      return false;
    }
    if (key.empty() || !DBOk || recNo < 1) {
      Result = kLotRingPointMissing;
      return false;
    }
    recNos.push_back(recNo);
  }
  std::vector<TPointRecord> records;
  if (!ReadPointRecords(Base.Points, recNos, records)) {
    Error = FailureCode(DBErrRead);
    Result = kChangeWriteFailed;
    return false;
  }
  // A key that still names an archived version (left by a workstation
  // killed between archiving a point and exchanging its key) names no
  // point of the base: an active parcel's ring never takes it.
  for (const TPointRecord& record : records) {
    if (record.Archive == RecordActive) continue;
    Result = kLotRingPointMissing;
    return false;
  }
  Points.reserve(Ring.size());
  for (std::size_t i = 0; i < distinct; ++i) Points.emplace_back(records[i], recNos[i]);
  if (closed && !Points.empty()) Points.push_back(Points.front());
  return true;
}

bool TLotsService::NumberFree(const std::string& Number, TObjList* Conflicts, int& Result) {
  if (!Base.LockManager) return true;
  TObjList own;
  TObjList& found = Conflicts ? *Conflicts : own;
  if (!Base.LockManager->FindLockedLots({Number}, found)) {
    // Whether the number is held cannot be known: nothing is written.
    Error = Base.LockManager->Error();
    Result = kChangeWriteFailed;
    return false;
  }
  if (found.Count() == 0) return true;
  Result = kLotNumberLocked;
  return false;
}

bool TLotsService::KeyTaken(std::string Key, std::int32_t Except, int& Result) {
  std::int32_t recNo = 0;
  FindKey(Base.LotIndex, recNo, Key);
  if (DBErrorCode != DBErrNone) {
    Error = DBErrorCode;
    Result = kChangeWriteFailed;
    return true;
  }
  if (!DBOk || recNo == Except) return false;
  // Also without the caller's check: a record whose key cannot be added is
  // never written.
  Result = kLotNumberExists;
  return true;
}

int TLotsService::Fail(TChange& Change, std::int32_t Code) {
  Change.Failed(Code);
  Change.PutBack();
  return kChangeWriteFailed;
}

int TLotsService::WriteWithRing(TChange& Change, TLotRecord& Lot,
                                const std::vector<TPointGClass>& Points) {
  std::string key;
  if (!LotKey(Lot.Number, key)) return kLotRingPointMissing;
  int result = kLotWritten;
  if (KeyTaken(key, 0, result)) return result;
  std::vector<std::uint32_t> entries;
  entries.reserve(Points.size());
  ClearExtent(Lot.Extent);
  for (const TPointGClass& point : Points) {
    ExtentAddPoint(Lot.Extent, point.Rec.X, point.Rec.Y);
    entries.push_back(static_cast<std::uint32_t>(point.RecNo));
  }
  // The ring and the links first (nodes appended, which nothing names until
  // the point records are written), then the record, its key, and last the
  // point records: a change cut short leaves a parcel whose points a base
  // check can link, never a link to a parcel that is not there. The links
  // name the record number the append will give: an append-only file's
  // next record.
  if (!Change.AppendRing(entries, Lot.RingOffset)) return Fail(Change, DBErrWrite);
  Lot.RingCount = static_cast<std::uint16_t>(entries.size());
  const std::int32_t recNo = FileLen(Base.Lots);
  if (!Change.LinkRing(Points, recNo) || !Change.AppendLot(Lot, recNo) ||
      !Change.AddKey(key, recNo) || !Change.CommitPoints())
    return Fail(Change, DBErrWrite);
  return kLotWritten;
}

int TLotsService::WriteLotWithRing(TLotRecord& Lot, const std::vector<std::string>& Ring) {
  Error = 0;
  if (!ClosedRingList(Ring)) return kLotRingPointMissing;
  std::vector<TPointGClass> points;
  int result = kLotWritten;
  if (!LookUpRing(Ring, points, result)) return result;
  TChange change(*this);
  return WriteWithRing(change, Lot, points);
}

bool TLotsService::RemoveLotLinks(std::int32_t RecNo, const TObjList& Ring) {
  Error = 0;
  TChange change(*this);
  if (change.RemoveRingLinks(Ring, RecNo) && change.CommitPoints()) return true;
  Fail(change, DBErrWrite);
  return false;
}

int TLotsService::WriteLotIfChanged(TLotRecord& New, const TLotRecord& Old, std::int32_t Document) {
  Error = 0;
  if (New.X == Old.X && New.Y == Old.Y && New.NumberX == Old.NumberX &&
      New.NumberY == Old.NumberY && New.Justification == Old.Justification &&
      (Document < 0 || static_cast<std::uint32_t>(Document) == Old.Document))
    return kLotWritten;
  std::string key;
  if (!LotKey(New.Number, key)) return kLotWritten;
  std::int32_t recNo = 0;
  FindKey(Base.LotIndex, recNo, key);
  if (DBErrorCode != DBErrNone) {
    Error = DBErrorCode;
    return kChangeWriteFailed;
  }
  if (!DBOk || recNo < 1) return kLotWritten;
  TPackedDateTime now = 0;
  NowPackedDateTime(now);
  New.ModifiedBy = Base.ClientId;
  New.Modified = now;
  New.CreatedBy = Old.CreatedBy;
  New.Created = Old.Created;
  New.Changed = Old.Changed;
  New.Archive = RecordActive;
  New.Archived = 0;
  New.Extent = Old.Extent;
  New.RingOffset = Old.RingOffset;
  New.RingCount = Old.RingCount;
  New.Document = Document < 0 ? Old.Document : static_cast<std::uint32_t>(Document);
  TChange change(*this);
  if (!change.RewriteLot(recNo, New, false)) return Fail(change, DBErrWrite);
  return kLotWritten;
}

// --- Changes ---------------------------------------------------------------------

namespace {

// The frame of a change could not be taken: the lock manager's guard failed.
int FrameFailed(TDataBase& Base, std::int32_t& Error) {
  if (Base.Damaged()) {
    Error = kBaseErrDamaged;
    return kChangeWriteFailed;
  }
  Error = Base.LockManager ? Base.LockManager->Error() : DBErrWrite;
  if (Error == 0) Error = DBErrWrite;
  return kChangeWriteFailed;
}

// The end of the frame: a release that reported a failure (a write the
// transaction had kept back, a flush, the guard) turns Result into 5.
int Ended(TChangeScope& Scope, TDataBase& Base, int Result, std::int32_t& Error) {
  if (Scope.End()) return Result;
  if (Error == 0) {
    Error = Base.Error != 0 ? Base.Error : DBErrWrite;
    if (Base.LockManager && Base.LockManager->Error() != 0 && Base.Error == 0)
      Error = Base.LockManager->Error();
  }
  return kChangeWriteFailed;
}

}  // namespace

int TLotsService::AddLot(TLotRecord& Lot, const std::vector<std::string>& Ring, bool Check,
                         TObjList* Conflicts, std::uint32_t Document) {
  Error = 0;
  TChangeScope scope(Base, TChangeScope::TFiles::All);
  if (!scope.Held()) return FrameFailed(Base, Error);
  int result = kLotWritten;
  [&] {
    if (Check) {
      std::string key;
      std::int32_t recNo = 0;
      if (LotKey(Lot.Number, key)) FindKey(Base.LotIndex, recNo, key);
      if (DBErrorCode != DBErrNone) {
        Error = DBErrorCode;
        result = kChangeWriteFailed;
        return;
      }
      if (!key.empty() && DBOk) {
        result = kLotNumberExists;
        return;
      }
      if (!NumberFree(Lot.Number, Conflicts, result)) return;
    }
    if (!ClosedRingList(Ring)) {
      result = kLotRingPointMissing;
      return;
    }
    std::vector<TPointGClass> points;
    if (!LookUpRing(Ring, points, result)) return;
    TPackedDateTime now = 0;
    NowPackedDateTime(now);
    Lot.Archive = RecordActive;
    Lot.CreatedBy = Base.ClientId;
    Lot.ModifiedBy = Base.ClientId;
    Lot.Created = now;
    Lot.Modified = now;
    Lot.Changed = now;
    Lot.Archived = 0;
    Lot.Document = Document;
    TChange change(*this);
    result = WriteWithRing(change, Lot, points);
  }();
  return Ended(scope, Base, result, Error);
}

int TLotsService::ModifyLot(TLotRecord& New, const TLotRecord& Old, bool Check, TObjList* Conflicts,
                            std::int32_t Document, const std::vector<std::string>& Ring) {
  Error = 0;
  TChangeScope scope(Base, TChangeScope::TFiles::All);
  if (!scope.Held()) return FrameFailed(Base, Error);
  int result = kLotWritten;
  [&] {
    std::string oldKey;
    std::int32_t oldRecNo = 0;
    if (LotKey(Old.Number, oldKey)) {
      FindKey(Base.LotIndex, oldRecNo, oldKey);
      if (DBErrorCode != DBErrNone) {
        Error = DBErrorCode;
        result = kChangeWriteFailed;
        return;
      }
      if (!DBOk) oldRecNo = 0;
    }
    const std::int32_t oldKeyRec = oldRecNo > 0 ? oldRecNo : -1;
    // The active version as stored, not the caller's copy of it: another
    // change may have written it since Old was read, and its ring is the one
    // whose links are to be removed.
    TLotRecord stored = Old;
    if (oldRecNo > 0 && !ReadLotRecord(Base.Lots, oldRecNo, stored)) {
      Error = DBErrorCode != DBErrNone ? DBErrorCode : DBErrRead;
      result = kChangeWriteFailed;
      return;
    }
    if (Check && New.Number != Old.Number) {
      // The key of the new number names another parcel than the old one.
      std::string key;
      if (LotKey(New.Number, key) && KeyTaken(key, oldKeyRec, result)) return;
      if (!NumberFree(New.Number, Conflicts, result)) return;
    }
    TObjList old;
    if (!ReadLotRing(stored, kRingPoints, old)) {
      result = kLotOldRingUnreadable;
      return;
    }
    if (!ClosedRingList(Ring)) {
      result = kLotRingPointMissing;
      return;
    }
    if (New.Number == Old.Number && SameRing(Ring, old)) {
      result = WriteLotIfChanged(New, stored, Document);
      return;
    }
    // Significant change. Every ring number is looked up before anything is
    // written, so that a missing one leaves the old version as it was.
    std::vector<TPointGClass> points;
    if (!LookUpRing(Ring, points, result)) return;
    TPackedDateTime now = 0;
    NowPackedDateTime(now);
    TLotRecord archived = stored;
    if (oldRecNo > 0) {
      archived.Archive = RecordArchived;
      archived.ArchivedBy = Base.ClientId;
      archived.Archived = now;
      New.CreatedBy = stored.CreatedBy;
      New.Created = stored.Created;
      New.Document = Document < 0 ? stored.Document : static_cast<std::uint32_t>(Document);
    } else {
      New.CreatedBy = Base.ClientId;
      New.Created = now;
      New.Document = Document < 0 ? 0 : static_cast<std::uint32_t>(Document);
    }
    New.ModifiedBy = Base.ClientId;
    New.Modified = now;
    New.Changed = now;
    New.Archive = RecordActive;
    New.Archived = 0;

    std::string newKey;
    if (!LotKey(New.Number, newKey)) {
      result = kLotRingPointMissing;
      return;
    }
    if (KeyTaken(newKey, oldKeyRec, result)) return;
    std::vector<std::uint32_t> entries;
    ClearExtent(New.Extent);
    for (const TPointGClass& point : points) {
      ExtentAddPoint(New.Extent, point.Rec.X, point.Rec.Y);
      entries.push_back(static_cast<std::uint32_t>(point.RecNo));
    }
    // The ring and the links first (nodes appended or rewritten, put back on
    // a failure), then the new version is written whole before the old one
    // is archived: cut short in between, the base holds an unnamed record,
    // never a parcel without an active version. The keys follow, the point
    // records last.
    TChange change(*this);
    if (!change.AppendRing(entries, New.RingOffset)) {
      result = Fail(change, DBErrWrite);
      return;
    }
    New.RingCount = static_cast<std::uint16_t>(entries.size());
    const std::int32_t newRecNo = FileLen(Base.Lots);
    if ((oldRecNo > 0 && !change.RemoveRingLinks(old, oldRecNo)) ||
        !change.LinkRing(points, newRecNo) || !change.AppendLot(New, newRecNo) ||
        (oldRecNo > 0 && !change.RewriteLot(oldRecNo, archived, true)) ||
        (oldRecNo > 0 && !change.DeleteKey(oldKey)) || !change.AddKey(newKey, newRecNo) ||
        !change.CommitPoints()) {
      result = Fail(change, DBErrWrite);
      return;
    }
    result = kLotWritten;
  }();
  return Ended(scope, Base, result, Error);
}

int TLotsService::DeleteLot(std::string_view Number, std::uint32_t Document, bool Check,
                            TObjList* Conflicts) {
  Error = 0;
  TChangeScope scope(Base, TChangeScope::TFiles::All);
  if (!scope.Held()) return FrameFailed(Base, Error);
  int result = kLotWritten;
  [&] {
    if (Check && !NumberFree(std::string(Number), Conflicts, result)) return;
    std::string key;
    if (!LotKey(Number, key)) return;
    std::int32_t recNo = 0;
    FindKey(Base.LotIndex, recNo, key);
    if (DBErrorCode != DBErrNone) {
      Error = DBErrorCode;
      result = kChangeWriteFailed;
      return;
    }
    if (!DBOk || recNo < 1) return;
    TLotRecord lot;
    if (!ReadLotRecord(Base.Lots, recNo, lot)) {
      Error = FailureCode(DBErrRead);
      result = kChangeWriteFailed;
      return;
    }
    TPackedDateTime now = 0;
    NowPackedDateTime(now);
    lot.Archive = RecordArchived;
    lot.ArchivedBy = Base.ClientId;
    lot.Archived = now;
    lot.Document = Document;
    TObjList ring;
    const bool ringRead = ReadLotRing(lot, kRingPoints, ring);
    // A ring that cannot be read is archived with no entries; its points'
    // links stay as they were.
    if (!ringRead) lot.RingCount = 0;
    TChange change(*this);
    if ((ringRead && !change.RemoveRingLinks(ring, recNo)) || !change.RewriteLot(recNo, lot, true) ||
        !change.DeleteKey(key) || !change.CommitPoints())
      result = Fail(change, DBErrWrite);
  }();
  return Ended(scope, Base, result, Error);
}
