// The parcels group marks what the view's searches name: a loaded parcel or
// point by number, or the loaded control points of chosen classes, as
// points of a view marker. A parcel that is not loaded may still be found
// as a text on the group's number text layer.
//
// GUI thread only: the loaded lists are changed on that thread alone, so
// they are read here without the group's lock.
#include <cstdint>
#include <string>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsdraw.h"
#include "cadastre/group/lotsview.h"
#include "cadbase/database.h"
#include "cadbase/files/basetexts.h"
#include "cadbase/services/lotmodel.h"
#include "foundation/containers/objlist.h"
#include "foundation/geometry/extent.h"
#include "layers/tree/layernode.h"
#include "layers/tree/layertree.h"
#include "objects/grobj.h"
#include "view/core/tvview.h"
#include "view/core/viewhost.h"

bool TLotsDB::MarkLot(TViewMarkerI& Marker, const std::string& Number, TExtent& Extent) {
  if (TObjList* lots = loadedLots_.get()) {
    for (std::int32_t i = 0; i < lots->Count(); ++i) {
      const TMLot& lot = *lots->ItemAs<TMLot>(i);
      if (lot.State == editstate::kLotDeleted || lot.State == editstate::kLotDiscarded || lot.Number != Number) continue;
      Marker.AddPoint(lot.X, lot.Y);
      Extent = lot.Extent;
      return true;
    }
  }
  // Not loaded: the number as a text of the number text layer, searched by
  // the view that shows the group.
  auto* view = dynamic_cast<TTvView*>(&view_);
  if (numberTextLayer_ == nullptr || view == nullptr) return false;
  TSearchHit hit;
  TSearchHitGuard guard(hit);
  view->SearchTextPattern(Number, *numberTextLayer_, hit);
  if (hit.Sublayer == nullptr || hit.Object == nullptr) return false;
  const TRealPoint at = hit.Object->GetStartPoint();
  Marker.AddPoint(at.X, at.Y);
  Extent = MakeExtent(at.X, at.Y, at.X, at.Y);
  return true;
}

bool TLotsDB::MarkPoint(TViewMarkerI& Marker, const std::string& Number) {
  TObjList* points = loadedPoints_.get();
  if (points == nullptr) return false;
  for (std::int32_t i = 0; i < points->Count(); ++i) {
    const TMPointG& point = *points->ItemAs<TMPointG>(i);
    if (point.Number != Number) continue;
    Marker.AddPoint(point.X, point.Y);
    return true;
  }
  return false;
}

bool TLotsDB::MarkControlPoints(TViewMarkerI& Marker, bool Class1, bool Class2, bool Class3, bool Survey) {
  TObjList* points = loadedPoints_.get();
  if (points == nullptr || !base_->ControlClasses) return false;
  const bool wanted[5] = {false, Class1, Class2, Class3, Survey};
  bool marked = false;
  for (std::int32_t i = 0; i < points->Count(); ++i) {
    const TMPointG& point = *points->ItemAs<TMPointG>(i);
    const TControlClass* entry = ControlEntry(*this, point.Feature);
    if (entry == nullptr || !IsControlClass(entry->Class) || !wanted[entry->Class]) continue;
    Marker.AddPoint(point.X, point.Y);
    marked = true;
  }
  return marked;
}
