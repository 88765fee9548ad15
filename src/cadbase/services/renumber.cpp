// The services' side of the precinct renumbering and the run that drives it
// (renumber.h).
//
// A precinct is compared and replaced as the leading part of a key, up to and
// including its first "-": both keys come from one number format, so the two
// precincts' parts have one width, and the rest of every key (fields 3 and 4)
// is kept. The source precinct is walked in index order from the key of the
// given number; after each key the walk positions at that key again, because
// the lookups and changes made for it moved the index and a change took the
// key out of it: landing on the key itself (nothing was changed) it moves to
// the next one. The new keys all begin with the target precinct, so they
// never fall inside the walk.
#include "cadbase/services/renumber.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cadbase/files/numbers.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/keywalk.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/services/reservationstore.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"
#include "platform/files/codepage.h"

namespace renumber_keys {

// The two precincts of a renumbering as key parts, in code-page characters
// (the precinct part of a key holds only ASCII letters, digits, "." and
// blanks, but the rest of a key may hold Polish letters).
struct TPrecincts {
  std::string StartKey;  // the key of the source number, where the walk starts
  std::string From;      // the source precinct part of a key, "-" included
  std::string To;        // the target precinct part, of the same width
  std::size_t KeyLength = 0;

  bool InSource(const std::string& Key) const {
    const std::string bytes = platform::Utf8ToCp1250(Key);
    return bytes.size() >= From.size() && bytes.compare(0, From.size(), From) == 0;
  }

  // The key Key (of the source precinct) takes in the target precinct.
  std::string Target(const std::string& Key) const {
    std::string bytes = To + platform::Utf8ToCp1250(Key).substr(From.size());
    if (bytes.size() > KeyLength) bytes.resize(KeyLength);
    return platform::Cp1250ToUtf8(bytes);
  }
};

// False when either number makes no key of the format, or the key of To has
// no "-" where the key of From has its first one.
bool MakePrecincts(std::string_view From, std::string_view To, const TNumberFormat& Format, bool Points,
                   TPrecincts& Precincts) {
  std::string from;
  std::string to;
  const bool made = Points ? FormatNumberFieldEx(From, Format, from) && FormatNumberFieldEx(To, Format, to)
                           : FormatNumberField(From, Format, from) && FormatNumberField(To, Format, to);
  if (!made) return false;
  const std::string fromBytes = platform::Utf8ToCp1250(from);
  const std::string toBytes = platform::Utf8ToCp1250(to);
  const std::size_t dash = fromBytes.find('-');
  if (dash == std::string::npos || toBytes.size() <= dash || toBytes[dash] != '-') return false;
  Precincts.StartKey = from;
  Precincts.From = fromBytes.substr(0, dash + 1);
  Precincts.To = toBytes.substr(0, dash + 1);
  Precincts.KeyLength = Points ? kPointKeyLength : kLotKeyLength;
  return true;
}

bool EngineFailed(std::int32_t& Error) {
  if (DBErrorCode == DBErrNone) return false;
  Error = DBErrorCode;
  return true;
}

// Calls Visit(key, record number) for every key of the source precinct, in
// index order. True when the walk reached the end of the precinct; false when
// Visit answered false, or the index failed or gave a key that is not past
// the one before it (a damaged index, which would walk for ever): Error then
// the engine's code, 100 for the order.
template <typename TVisit>
bool WalkPrecinct(TIndexFile& Index, const TPrecincts& Precincts, std::int32_t& Error, TVisit&& Visit) {
  std::string key = Precincts.StartKey;
  std::int32_t recNo = 0;
  SearchKey(Index, recNo, key);
  std::string previous;
  bool first = true;
  for (;;) {
    if (EngineFailed(Error)) return false;
    if (!DBOk || !Precincts.InSource(key)) return true;
    if (!first && platform::CompareOrdinal(key, previous) <= 0) {
      Error = DBErrRead;
      return false;
    }
    first = false;
    previous = key;
    if (!Visit(key, recNo)) return false;
    SearchKey(Index, recNo, key);
    if (DBErrorCode == DBErrNone && DBOk && key == previous) NextKey(Index, recNo, key);
  }
}

// The end of a check pass: the old and new numbers searched in the lock file
// (every live client's, this one's too) into Conflicts. A base without a lock
// manager holds no locks.
bool SearchLocks(TDataBase& Base, const std::vector<std::string>& Names, TObjList& Conflicts, bool Points,
                 std::int32_t& Error) {
  if (!Base.LockManager || Names.empty()) {
    Conflicts.Clear();
    return true;
  }
  const bool searched = Points ? Base.LockManager->FindLockedPoints(Names, Conflicts)
                               : Base.LockManager->FindLockedLots(Names, Conflicts);
  if (searched) return true;
  // Whether the numbers are held cannot be known: the check does not pass.
  Error = Base.LockManager->Error() != 0 ? Base.LockManager->Error() : kLockErrFile;
  Conflicts.Clear();
  return false;
}

// The check pass of either kind: true when no target key is in Index (nor,
// for points, reserved for another survey job) and the lock file was
// searched for the old and new numbers into Conflicts; false at the first
// target taken (Error 0) or when the index or the lock file failed (Error
// their code).
bool CheckTargets(TDataBase& Base, TIndexFile& Index, const TPrecincts& Precincts, bool Points,
                  TObjList& Conflicts, std::int32_t& Error) {
  std::vector<std::string> names;
  const bool free = WalkPrecinct(Index, Precincts, Error, [&](const std::string& Key, std::int32_t) {
    const std::string target = Precincts.Target(Key);
    std::string probe = target;
    std::int32_t found = 0;
    FindKey(Index, found, probe);
    if (EngineFailed(Error) || DBOk) return false;
    if (Points && Base.Reservations && Base.Reservations->IsReservedForOther(target, false)) {
      // A reservation that could not be checked stops the check as an error,
      // never as a free number.
      if (Base.Reservations->CannotCheck()) Error = Base.Reservations->KeptError();
      return false;
    }
    names.push_back(NormalizeNumberText(target));
    names.push_back(NormalizeNumberText(Key));
    return true;
  });
  return free && SearchLocks(Base, names, Conflicts, Points, Error);
}

}  // namespace renumber_keys

// --- Points ------------------------------------------------------------------

bool TPointsService::PrecinctHasPoints(std::string_view Number) {
  renumber_keys::TPrecincts precincts;
  if (!renumber_keys::MakePrecincts(Number, Number, Base.PointFormat, true, precincts)) return false;
  std::string key = precincts.StartKey;
  std::int32_t recNo = 0;
  SearchKey(Base.PointIndex, recNo, key);
  return KeyFound() && precincts.InSource(key);
}

bool TPointsService::RenumberPoints(std::string_view From, std::string_view To, TObjList& Conflicts,
                                    bool CheckOnly, std::pair<std::string, std::string>* LastDone) {
  Error = 0;
  renumber_keys::TPrecincts precincts;
  if (!renumber_keys::MakePrecincts(From, To, Base.PointFormat, true, precincts)) return false;

  if (CheckOnly) return renumber_keys::CheckTargets(Base, Base.PointIndex, precincts, true, Conflicts, Error);

  std::int32_t failure = 0;
  const bool walked = renumber_keys::WalkPrecinct(
      Base.PointIndex, precincts, failure, [&](const std::string& Key, std::int32_t RecNo) {
        TPointRecord old;
        // A record that cannot be read keeps its number.
        if (!ReadPointRecord(Base.Points, RecNo, old)) return true;
        TPointRecord renamed = old;
        renamed.Number = NormalizeNumberText(precincts.Target(Key));
        // Any other refusal (the number taken since the check, a number the
        // record cannot hold) leaves that point as it was; a failed write
        // stops the pass, whose caller must learn of it.
        const std::string oldNumber = old.Number;
        const int result = ModifyPoint(renamed, old, false, nullptr, -1, -1);
        if (result == kPointWritten && LastDone != nullptr) *LastDone = {oldNumber, renamed.Number};
        if (result != kChangeWriteFailed) return true;
        failure = Error;
        return false;
      });
  Error = failure;
  return walked;
}

// --- Parcels ------------------------------------------------------------------

bool TLotsService::PrecinctHasLots(std::string_view Number) {
  renumber_keys::TPrecincts precincts;
  if (!renumber_keys::MakePrecincts(Number, Number, Base.LotFormat, false, precincts)) return false;
  std::string key = precincts.StartKey;
  std::int32_t recNo = 0;
  SearchKey(Base.LotIndex, recNo, key);
  return KeyFound() && precincts.InSource(key);
}

bool TLotsService::RenumberLots(std::string_view From, std::string_view To, TObjList& Conflicts,
                                bool CheckOnly, std::pair<std::string, std::string>* LastDone) {
  Error = 0;
  renumber_keys::TPrecincts precincts;
  if (!renumber_keys::MakePrecincts(From, To, Base.LotFormat, false, precincts)) return false;

  if (CheckOnly) return renumber_keys::CheckTargets(Base, Base.LotIndex, precincts, false, Conflicts, Error);

  std::int32_t failure = 0;
  const bool walked = renumber_keys::WalkPrecinct(
      Base.LotIndex, precincts, failure, [&](const std::string& Key, std::int32_t RecNo) {
        TLotRecord old;
        if (!ReadLotRecord(Base.Lots, RecNo, old)) return true;
        // The ring as the names of its points, the closing repeat included;
        // a parcel whose ring cannot be read keeps its number.
        TObjList ring;
        if (!ReadLotRing(old, kRingPoints, ring)) return true;
        std::vector<std::string> names;
        names.reserve(static_cast<std::size_t>(ring.Count()));
        for (std::int32_t i = 0; i < ring.Count(); ++i)
          names.push_back(ring.ItemAs<TPointGClass>(i)->Rec.Number);
        TLotRecord renamed = old;
        renamed.Number = NormalizeNumberText(precincts.Target(Key));
        const int result = ModifyLot(renamed, old, false, nullptr, -1, names);
        if (result == kLotWritten && LastDone != nullptr) *LastDone = {old.Number, renamed.Number};
        if (result != kChangeWriteFailed) return true;
        failure = Error;
        return false;
      });
  Error = failure;
  return walked;
}

// --- The run ---------------------------------------------------------------------

TRenumberResult RenumberPrecinct(TDataBase& Base, std::string_view From, std::string_view To, bool WithPoints,
                                 bool WithLots, TObjList& PointConflicts, TObjList& LotConflicts,
                                 std::int32_t& Error, TRenumberStop* Stop) {
  Error = 0;
  PointConflicts.Clear();
  LotConflicts.Clear();
  if (Stop != nullptr) *Stop = TRenumberStop();
  renumber_keys::TPrecincts unused;
  if ((WithPoints && !renumber_keys::MakePrecincts(From, To, Base.PointFormat, true, unused)) ||
      (WithLots && !renumber_keys::MakePrecincts(From, To, Base.LotFormat, false, unused)))
    return TRenumberResult::InvalidNumber;

  TPointsService points(Base);
  TLotsService lots(Base);
  // The guard first, then the write transaction over the four files, as
  // every writer of the base takes them.
  TChangeScope scope(Base, TChangeScope::TFiles::All);
  if (!scope.Held()) {
    if (Base.Damaged())
      Error = kBaseErrDamaged;
    else
      Error = Base.LockManager && Base.LockManager->Error() != 0 ? Base.LockManager->Error() : kLockErrFile;
    return TRenumberResult::Failed;
  }
  // Then the reservations of the point numbers, read-locked so that no
  // number of the target precinct is reserved between the check and the
  // writing; last taken, first released.
  auto* store = WithPoints ? dynamic_cast<TReservationStore*>(Base.Reservations.get()) : nullptr;
  if (store != nullptr && !store->IsOpen()) store = nullptr;
  std::int32_t storeError = 0;
  bool storeHeld = false;
  if (store != nullptr) {
    storeHeld = true;
    if (!store->LockPoints(false)) storeError = DBErrorCode != DBErrNone ? DBErrorCode : DBErrRead;
  }
  bool writing = false;
  std::pair<std::string, std::string> lastLot;
  std::pair<std::string, std::string> lastPoint;
  bool lotsDone = !WithLots;
  bool pointsDone = !WithPoints;
  const TRenumberResult result = [&] {
    if (storeError != 0) {
      Error = storeError;
      return TRenumberResult::ReservationsUnchecked;
    }
    if (WithPoints && !points.RenumberPoints(From, To, PointConflicts, true)) {
      Error = points.Error;
      if (Base.Reservations && Base.Reservations->CannotCheck()) return TRenumberResult::ReservationsUnchecked;
      return Error != 0 ? TRenumberResult::Failed : TRenumberResult::PointNumberTaken;
    }
    if (PointConflicts.Count() > 0) return TRenumberResult::PointsLocked;
    if (WithLots && !lots.RenumberLots(From, To, LotConflicts, true)) {
      Error = lots.Error;
      return Error != 0 ? TRenumberResult::Failed : TRenumberResult::LotNumberTaken;
    }
    if (LotConflicts.Count() > 0) return TRenumberResult::LotsLocked;
    writing = true;
    // The parcels first: their rings are looked up by the point numbers,
    // which are still the old ones.
    if (WithLots && !lots.RenumberLots(From, To, LotConflicts, false, &lastLot)) {
      Error = lots.Error;
      return TRenumberResult::WriteFailed;
    }
    lotsDone = true;
    if (WithPoints && !points.RenumberPoints(From, To, PointConflicts, false, &lastPoint)) {
      Error = points.Error;
      return TRenumberResult::WriteFailed;
    }
    pointsDone = true;
    return TRenumberResult::Done;
  }();
  if (Stop != nullptr && writing) {
    Stop->LastLotFrom = lastLot.first;
    Stop->LastLotTo = lastLot.second;
    Stop->LastPointFrom = lastPoint.first;
    Stop->LastPointTo = lastPoint.second;
    Stop->LotsDone = lotsDone;
    Stop->PointsDone = pointsDone;
  }
  std::int32_t storeRelease = 0;
  if (storeHeld && !store->UnlockPoints(false)) storeRelease = DBErrorCode != DBErrNone ? DBErrorCode : DBErrRead;
  const bool ended = scope.End();
  if (ended && storeRelease == 0) return result;
  // A release that failed: the reservations' read lock, a write the
  // transaction had kept back, a flush, or the guard.
  if (Error == 0) {
    const std::int32_t guard = Base.LockManager ? Base.LockManager->Error() : 0;
    Error = storeRelease != 0 ? storeRelease : Base.Error != 0 ? Base.Error : (guard != 0 ? guard : DBErrWrite);
  }
  return writing ? TRenumberResult::WriteFailed : TRenumberResult::Failed;
}
