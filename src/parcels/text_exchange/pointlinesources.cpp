/*
 * Passes the point-line reader's and writer's questions on to the base's services: a point found
 * has just its record copied out, a miss leaves Point untouched, and document calls go through
 * with their results unchanged.
 */
#include "parcels/text_exchange/pointlinesources.h"

#include "cadbase/operats/operatservice.h"
#include "cadbase/services/pointsservice.h"

bool TPointsServiceLookup::FindPoint(std::string_view Number, TPointRecord& Point) {
  TPointGClass found;
  if (!Service_.FindPointEx(Number, found, true)) return false;
  Point = found.Rec;
  return true;
}

std::string TOperatServiceRefs::OperatRefText(std::int32_t Number) { return Service_.OperatRefText(Number); }

std::int32_t TOperatServiceRefs::FindOperatByRef(const std::string& Ref) {
  return Service_.FindOperatByRef(Ref);
}

std::int32_t TOperatServiceRefs::FindOrAddOperatByRef(const std::string& Ref) {
  return Service_.FindOrAddOperatByRef(Ref);
}
