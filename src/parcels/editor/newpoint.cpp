#include "parcels/editor/newpoint.h"

#include <cstdint>
#include <mutex>
#include <optional>

#include "cadastre/group/lotsdb.h"
#include "cadastre/windows/pointbrowser.h"
#include "cadbase/database.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/pointsservice.h"
#include "foundation/containers/objlist.h"

TNewPointResult AddPointAtPlace(TLotsDB& Group, double X, double Y, std::int32_t& RecNo) {
  RecNo = -1;
  if (!Group.HasLists()) return TNewPointResult::Cancelled;
  TPointRecord record;
  record.X = X;
  record.Y = Y;
  record.NumberX = X;
  record.NumberY = Y;
  record.Justification = 0;
  TDataBaseService& service = Group.Service();
  {
    TPointGBrowserManager browser(nullptr, 0, &service, Group.Base(),
                                  MakePointBrowserContext(Group.Settings(), Group.View().SurveyDocuments()));
    if (!browser.AddPoint(record, false, true)) return TNewPointResult::Cancelled;
  }
  // Other workstations may have changed the base meanwhile.
  service.CheckBaseChanged();
  TPointGClass stored;
  if (!Group.PointsService().FindPointEx(record.Number, stored, true)) return TNewPointResult::NotLoaded;
  // Loaded into the group's lists in layer mode; the service's mode and
  // error stay as they were for the loading.
  const std::int32_t mode = service.Mode;
  const std::int32_t error = service.ErrorCode;
  service.Attach(*Group.LoadedLots(), *Group.LoadedPoints(), *Group.LoadedConnections(), *Group.ChosenLots(),
                 *Group.ChosenPoints(), kModeLayer);
  TStrList numbers;
  numbers.Add(record.Number);
  service.LoadList(numbers);
  const bool loaded = service.ErrorCode <= 0;
  service.Mode = mode;
  service.ErrorCode = error;
  if (!loaded) return TNewPointResult::NotLoaded;
  RecNo = stored.RecNo;
  return TNewPointResult::Loaded;
}

// Named, not anonymous: the unity build puts this file beside others.
namespace newpoint {

// Whether a workstation other than Self holds Number in the lock file;
// false with Failed set when the lock file could not be searched.
bool HeldByOther(TDataBase& Base, const std::string& Number, bool& Failed) {
  Failed = false;
  if (!Base.LockManager) return false;
  TObjList holders;
  if (!Base.LockManager->FindLockedPoints({Number}, holders)) {
    Failed = true;
    return false;
  }
  for (std::int32_t i = 0; i < holders.Count(); ++i)
    if (const auto* e = holders.ItemAs<TErrorElem>(i); e != nullptr && e->ClientId != Base.ClientId) return true;
  return false;
}

// The loaded copy of the point of record RecNo marked archived, as the
// base now holds it.
void MarkLoadedArchived(TLotsDB& Group, std::int32_t RecNo) {
  if (!Group.HasLists()) return;
  TObjList& points = *Group.LoadedPoints();
  std::unique_lock lock(Group.Lock());
  for (std::int32_t i = 0; i < points.Count(); ++i)
    if (auto* p = points.ItemAs<TMPointG>(i); p->RecNo == RecNo) p->Archive = RecordArchived;
}

}  // namespace newpoint

TAddedPointsRemoval RemoveAddedPoints(TLotsDB& Group, const std::vector<TAddedPoint>& Added) {
  TAddedPointsRemoval result;
  TDataBase& base = Group.Base();
  if (base.ReadOnly) {
    for (const TAddedPoint& a : Added) result.Kept.push_back(a.Number);
    return result;
  }
  // A parcel writer takes the guard: a point checked unused inside it stays
  // unused until it is archived.
  std::optional<TLockGuard> guard;
  if (base.LockManager) {
    guard.emplace(*base.LockManager);
    if (!guard->IsHeld()) {
      for (const TAddedPoint& a : Added) result.Failed.push_back(a.Number);
      return result;
    }
  }
  TPointsService& points = Group.PointsService();
  for (const TAddedPoint& a : Added) {
    TPointGClass stored;
    if (!points.FindPointEx(a.Number, stored, true) || stored.RecNo != a.RecNo || stored.Rec.LinkCount > 0) {
      result.Kept.push_back(a.Number);
      continue;
    }
    bool lockFileFailed = false;
    if (newpoint::HeldByOther(base, a.Number, lockFileFailed)) {
      result.Kept.push_back(a.Number);
      continue;
    }
    if (lockFileFailed ||
        points.DeletePoint(a.Number, stored.Rec.Document, false, nullptr) == kChangeWriteFailed) {
      result.Failed.push_back(a.Number);
      continue;
    }
    newpoint::MarkLoadedArchived(Group, a.RecNo);
    result.Removed.push_back(a.Number);
  }
  if (guard && !guard->Leave()) result.GuardError = base.LockManager->Error();
  return result;
}
