// The name locks of the points and parcels services: the numbers a client is
// about to edit published as its own in the base's lock file, all of a call
// or none. Every lock operation holds the lock manager's guard for its whole
// length: the room test, the search of the names among every live client's,
// the test of records changed since they were loaded and the publishing
// happen inside one guard, so two clients never both take one number.
// Names are published only after a search that ended without an error: a
// search cut short (a failed read of the lock file, no memory) may have
// missed a holder.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cadbase/services/changescope.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"

namespace {

// No room in this client's slot for the names of the call.
constexpr std::int32_t kNoRoomForNames = 10006;



// What one lock operation asks of the lock file.
struct TNameRequest {
  std::vector<std::string> Points;
  std::vector<std::string> Lots;
  TObjList* PointConflicts = nullptr;
  TObjList* LotConflicts = nullptr;
  std::vector<std::int32_t>* OwnHits = nullptr;
};

// The common frame of a lock operation, run with the guard held: the room
// for all names of the call, the search of the parcel names, then of the
// point names, the operation's own test (Unchanged: false stops it without
// an error), and the publishing of the parcel names, then of the point
// names; the parcel names are taken back when the point names cannot be
// published. Error: 0, kNoRoomForNames, or the lock manager's code. True
// when every name of the call was published.
bool PublishNames(TLockManager& Manager, TNameRequest& Request, std::int32_t& Error,
                  const std::function<bool()>& Unchanged) {
  const auto points = static_cast<std::int32_t>(Request.Points.size());
  const auto lots = static_cast<std::int32_t>(Request.Lots.size());
  if (!Manager.HasRoom(points, lots)) {
    Error = Manager.Error() != 0 ? Manager.Error() : kNoRoomForNames;
    return false;
  }
  if (Request.LotConflicts != nullptr) {
    if (!Manager.FindLockedLots(Request.Lots, *Request.LotConflicts)) {
      Error = Manager.Error();
      return false;
    }
  }
  if (Request.PointConflicts != nullptr) {
    if (!Manager.FindLockedPoints(Request.Points, *Request.PointConflicts, Request.OwnHits)) {
      Error = Manager.Error();
      return false;
    }
  }
  const bool clear = (Request.LotConflicts == nullptr || Request.LotConflicts->Count() == 0) &&
                     (Request.PointConflicts == nullptr || Request.PointConflicts->Count() == 0);
  if (!clear || (Unchanged && !Unchanged())) return false;
  // The lock manager sorts the list it is given into the whole own array.
  std::vector<std::string> lotNames = Request.Lots;
  if (!lotNames.empty() && !Manager.LockLotNames(lotNames)) {
    Error = Manager.Error();
    return false;
  }
  std::vector<std::string> pointNames = Request.Points;
  if (!pointNames.empty() && !Manager.LockPointNames(pointNames)) {
    Error = Manager.Error();
    if (!Request.Lots.empty()) Manager.UnlockLotNames(Request.Lots);
    return false;
  }
  return true;
}

// Runs a lock operation inside the guard; a guard that cannot be taken or
// released fails it with the lock manager's code. A base without a lock
// manager (read-only, or opened without services) can lock nothing.
bool RunLocked(TDataBase& Base, std::int32_t& Error, const std::function<bool(TLockManager&)>& Body) {
  Error = 0;
  if (!Base.LockManager) {
    Error = kLockErrFile;
    return false;
  }
  TLockManager& manager = *Base.LockManager;
  TLockGuard guard(manager);
  if (!guard.IsHeld()) {
    Error = manager.Error();
    return false;
  }
  const bool done = Body(manager);
  if (!guard.Leave()) {
    if (Error == 0) Error = manager.Error();
    return false;
  }
  return done;
}

// Whether a record read now still is the version that was loaded: not
// archived since, and not written since (its modification stamp is the
// loaded one). A record that cannot be read counts as changed.
bool PointUnchanged(TDataBase& Base, const TMPointG& Point) {
  TPointRecord record;
  if (!ReadPointRecord(Base.Points, Point.RecNo, record)) return false;
  return record.Archived == 0 && record.Modified == Point.Modified;
}

bool LotUnchanged(TDataBase& Base, const TMLot& Lot) {
  TLotRecord record;
  if (!ReadLotRecord(Base.Lots, Lot.RecNo, record)) return false;
  return record.Archived == 0 && record.Modified == Lot.Modified;
}

bool UnlockResult(TLockManager* Manager, std::int32_t& Error, bool Done) {
  Error = Done ? 0 : (Manager != nullptr ? Manager->Error() : kLockErrFile);
  return Done;
}

}  // namespace

// --- Points --------------------------------------------------------------------

bool TPointsService::LockPointName(const std::string& Number, TObjList& Conflicts,
                                   std::vector<std::int32_t>* OwnHits) {
  return RunLocked(Base, Error, [&](TLockManager& manager) {
    TNameRequest request;
    request.Points = {Number};
    request.PointConflicts = &Conflicts;
    request.OwnHits = OwnHits;
    return PublishNames(manager, request, Error, {});
  });
}

bool TPointsService::LockPointsByRecNo(const TIntList& RecNos, TObjList& Conflicts) {
  return RunLocked(Base, Error, [&](TLockManager& manager) {
    TNameRequest request;
    request.Points.reserve(static_cast<std::size_t>(RecNos.Count()));
    // The numbers as one state of the point files; a record that cannot be
    // read gives an empty name.
    Base.LockPointFiles(false);
    for (std::int32_t i = 0; i < RecNos.Count(); ++i) request.Points.push_back(ReadPointNumber(RecNos.Get(i)));
    if (!Base.UnlockPointFiles(false)) {
      Error = Base.Error;
      return false;
    }
    request.PointConflicts = &Conflicts;
    return PublishNames(manager, request, Error, {});
  });
}

bool TPointsService::LockPointIfUnchanged(const TMPointG& Point, TObjList& Conflicts,
                                          std::vector<std::int32_t>* OwnHits, bool& Unchanged) {
  Unchanged = true;
  return RunLocked(Base, Error, [&](TLockManager& manager) {
    TNameRequest request;
    request.Points = {Point.Number};
    request.PointConflicts = &Conflicts;
    request.OwnHits = OwnHits;
    return PublishNames(manager, request, Error, [&] {
      Unchanged = PointUnchanged(Base, Point);
      return Unchanged;
    });
  });
}

bool TPointsService::CheckPointsUnchanged(const std::vector<TMPointG*>& Points, TObjList& Conflicts,
                                          std::vector<TMPointG*>& Changed) {
  return RunLocked(Base, Error, [&](TLockManager& manager) {
    TReadScope hold(Base, TChangeScope::TFiles::All);
    std::vector<std::string> names;
    names.reserve(Points.size());
    for (const TMPointG* point : Points) names.push_back(point->Number);
    if (!manager.FindLockedPoints(names, Conflicts)) {
      Error = manager.Error();
      return false;
    }
    if (Conflicts.Count() > 0) return false;
    const std::size_t before = Changed.size();
    CollectChangedPoints(Points, Changed);
    if (!hold.End()) {
      Error = Base.Error;
      return false;
    }
    return Changed.size() == before;
  });
}

void TPointsService::CollectChangedPoints(const std::vector<TMPointG*>& Points, std::vector<TMPointG*>& Changed) {
  for (TMPointG* point : Points)
    if (!PointUnchanged(Base, *point)) Changed.push_back(point);
}

bool TPointsService::UnlockPointName(const std::string& Number) {
  TLockManager* manager = Base.LockManager.get();
  return UnlockResult(manager, Error, manager != nullptr && manager->UnlockPointNames({Number}));
}

bool TPointsService::UnlockAllPoints() {
  TLockManager* manager = Base.LockManager.get();
  return UnlockResult(manager, Error, manager != nullptr && manager->UnlockAllPoints());
}

// --- Parcels -------------------------------------------------------------------

bool TLotsService::LockLotName(const std::string& Number, TObjList& Conflicts) {
  return RunLocked(Base, Error, [&](TLockManager& manager) {
    TNameRequest request;
    request.Lots = {Number};
    request.LotConflicts = &Conflicts;
    return PublishNames(manager, request, Error, {});
  });
}

bool TLotsService::LockLotNamesList(const TStrList& Numbers, TObjList& Conflicts) {
  return RunLocked(Base, Error, [&](TLockManager& manager) {
    TNameRequest request;
    for (std::int32_t i = 0; i < Numbers.Count(); ++i) request.Lots.push_back(Numbers.Get(i));
    request.LotConflicts = &Conflicts;
    return PublishNames(manager, request, Error, {});
  });
}

bool TLotsService::LockLotsByRecNo(const TIntList& RecNos, TObjList& Conflicts) {
  return RunLocked(Base, Error, [&](TLockManager& manager) {
    TNameRequest request;
    Base.LockLotFiles(false);
    for (std::int32_t i = 0; i < RecNos.Count(); ++i) request.Lots.push_back(ReadLotNumber(RecNos.Get(i)));
    if (!Base.UnlockLotFiles(false)) {
      Error = Base.Error;
      return false;
    }
    request.LotConflicts = &Conflicts;
    return PublishNames(manager, request, Error, {});
  });
}

bool TLotsService::LockLotIfUnchanged(const TMLot& Lot, TObjList& Conflicts, bool& Unchanged) {
  Unchanged = true;
  return RunLocked(Base, Error, [&](TLockManager& manager) {
    TNameRequest request;
    request.Lots = {Lot.Number};
    request.LotConflicts = &Conflicts;
    return PublishNames(manager, request, Error, [&] {
      Unchanged = LotUnchanged(Base, Lot);
      return Unchanged;
    });
  });
}

bool TLotsService::LockLotsWithPoints(const std::vector<TMLot*>& Lots, const std::vector<TMPointG*>& Points,
                                      TObjList& LotConflicts, TObjList& PointConflicts,
                                      std::vector<TMLot*>& ChangedLots, std::vector<TMPointG*>& ChangedPoints) {
  return RunLocked(Base, Error, [&](TLockManager& manager) {
    // One state of the base for the search, the change test and the
    // publishing.
    TReadScope hold(Base, TChangeScope::TFiles::All);
    TNameRequest request;
    request.Lots.reserve(Lots.size());
    for (const TMLot* lot : Lots) request.Lots.push_back(lot->Number);
    request.Points.reserve(Points.size());
    for (const TMPointG* point : Points) request.Points.push_back(point->Number);
    request.LotConflicts = &LotConflicts;
    request.PointConflicts = &PointConflicts;
    const bool published = PublishNames(manager, request, Error, [&] {
      const std::size_t lotsBefore = ChangedLots.size();
      const std::size_t pointsBefore = ChangedPoints.size();
      CollectChangedLotsAndPoints(Lots, Points, ChangedLots, ChangedPoints);
      return ChangedLots.size() == lotsBefore && ChangedPoints.size() == pointsBefore;
    });
    if (!hold.End()) {
      if (Error == 0) Error = Base.Error;
      // The call fails: the names it published are taken back, so that
      // nothing stays held that the caller does not know it holds.
      if (published) {
        if (!request.Lots.empty()) manager.UnlockLotNames(request.Lots);
        if (!request.Points.empty()) manager.UnlockPointNames(request.Points);
      }
      return false;
    }
    return published;
  });
}

void TLotsService::CollectChangedLotsAndPoints(const std::vector<TMLot*>& Lots, const std::vector<TMPointG*>& Points,
                                               std::vector<TMLot*>& ChangedLots,
                                               std::vector<TMPointG*>& ChangedPoints) {
  for (TMLot* lot : Lots)
    if (!LotUnchanged(Base, *lot)) ChangedLots.push_back(lot);
  for (TMPointG* point : Points)
    if (!PointUnchanged(Base, *point)) ChangedPoints.push_back(point);
}

bool TLotsService::UnlockLotName(const std::string& Number) {
  TLockManager* manager = Base.LockManager.get();
  return UnlockResult(manager, Error, manager != nullptr && manager->UnlockLotNames({Number}));
}

bool TLotsService::UnlockLotNamesList(const TStrList& Numbers) {
  TLockManager* manager = Base.LockManager.get();
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < Numbers.Count(); ++i) names.push_back(Numbers.Get(i));
  return UnlockResult(manager, Error, manager != nullptr && manager->UnlockLotNames(names));
}

bool TLotsService::UnlockAllLots() {
  TLockManager* manager = Base.LockManager.get();
  return UnlockResult(manager, Error, manager != nullptr && manager->UnlockAllLots());
}
