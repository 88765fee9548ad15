#include "parcels/editor/newpoint.h"

#include <cstdint>

#include "cadastre/group/lotsdb.h"
#include "cadastre/windows/pointbrowser.h"
#include "cadbase/loading/dataservice.h"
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
