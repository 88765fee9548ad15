// The measures of an objects database's objects (area and perimeter of an
// area object's outline, volume), the area object that contains a pointed
// point, and an object's first point.
#include <cmath>
#include <unordered_set>

#include "foundation/geometry/polygon.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/real48.h"
#include "layers/tree/layertree.h"
#include "topo/database/objectdb.h"

namespace {

// Area and perimeter of the points as given: no closing edge is added, the
// outline closes itself.
void OutlineMeasures(const TRealPointsList& Outline, double& Perimeter, double& Area) {
  double area = 0;
  double perimeter = 0;
  for (std::int32_t i = 1; i < Outline.Count(); ++i) {
    const TRealPoint a = Outline.GetPoint(i - 1);
    const TRealPoint b = Outline.GetPoint(i);
    area += (a.X - b.X) * (a.Y + b.Y);
    perimeter += std::hypot(a.X - b.X, a.Y - b.Y);
  }
  Area = std::fabs(0.5 * area);
  Perimeter = perimeter;
}

// Crossings of the upward ray from P with the outline's edges: an edge
// counts when one end lies right of P's X and the other not, and it passes
// strictly above P. An odd count is inside. A vertex at P's X thus belongs
// to the edge on its right only: with both of its edges left out, a point
// right below an outline's peak would read as outside; a vertical edge
// never counts.
bool OutlineContains(const TRealPointsList& Outline, const TRealPoint& P) {
  bool inside = false;
  for (std::int32_t i = 0; i + 1 < Outline.Count(); ++i) {
    const TRealPoint a = Outline.GetPoint(i);
    const TRealPoint b = Outline.GetPoint(i + 1);
    if ((a.X > P.X) == (b.X > P.X)) continue;
    const double y = a.Y + (b.Y - a.Y) / (b.X - a.X) * (P.X - a.X);
    if (y > P.Y) inside = !inside;
  }
  return inside;
}

}  // namespace

bool TObjectDatabase::ComputeAreaAndPerimeter(std::int32_t ObjectNumber, const TRealPointsList* Outline,
                                              double& Perimeter, double& Area) {
  Perimeter = 0;
  Area = 0;
  if (Outline != nullptr) {
    if (Outline->Count() == 0) return false;
    OutlineMeasures(*Outline, Perimeter, Area);
    return true;
  }
  TObjectRecord rec;
  TRealPointsList points;
  if (!GetObjectElements(ObjectNumber, rec, true, points)) return false;
  OutlineMeasures(points, Perimeter, Area);
  return true;
}

bool TObjectDatabase::ObjectVolume(const TObjectRecord& Record, double& Volume, double Area) {
  const bool valid = Record.ObjectType == ObjectArea && Record.VolumeKind >= 1 && Record.VolumeKind <= 3;
  // The values are the value area's 6-byte reals whatever the field type
  // says the record holds.
  if (Record.VolumeKind >= 1 && Record.VolumeKind <= 3)
    Volume = Area * Real48ToDouble(Record.ValueArea.data() + 6 * (Record.VolumeKind - 1));
  return valid;
}

bool TObjectDatabase::FindAreaObjectAt(std::int32_t& ObjectNumber, std::int32_t Layer, std::uint32_t Identifier,
                                       const TRealPoint& Point) {
  TObjectLockScope locks(store_, TObjectFiles::Elements, false);
  if (!locks.Usable()) return false;
  const std::string wanted = ElementKey(static_cast<std::uint16_t>(Layer), Identifier);
  std::string key = IndexKey(wanted);
  std::int32_t recNo = 0;
  std::unordered_set<std::int32_t> tried;
  bool found = false;
  FindKey(store_.ElementIndex2, recNo, key);
  while (IndexFound() && KeyBytes(key) == wanted) {
    TObjectElementRecord rec;
    if (store_.ReadElements(recNo, rec) && (rec.Kind == ElementOutlineFirst || rec.Kind == ElementOutlineNext) &&
        rec.Owner > 0 && tried.insert(rec.Owner).second) {
      // The outline walk moves in ELEMENTY.1 only; the walk here keeps its
      // place in ELEMENTY.2.
      TObjectRecord object;
      TRealPointsList outline;
      if (GetObjectElements(rec.Owner, object, true, outline) && outline.Count() >= 3 &&
          OutlineContains(outline, Point)) {
        ObjectNumber = rec.Owner;
        found = true;
        break;
      }
    }
    NextKey(store_.ElementIndex2, recNo, key);
  }
  return locks.Release() && found;
}

bool TObjectDatabase::FirstObjectPoint(std::int32_t ObjectNumber, TRealPoint& Point) {
  // Sub-objects already followed: a damaged database can make the first
  // entries of sub-objects come back to one of them.
  std::unordered_set<std::int32_t> followed;
  std::int32_t number = ObjectNumber;
  for (;;) {
    if (!followed.insert(number).second) return false;
    std::string key = IndexKey(ObjectNumberKey(static_cast<std::uint32_t>(number)));
    std::int32_t recNo = 0;
    FindKey(store_.ElementIndex1, recNo, key);
    if (!IndexFound()) return false;
    TObjectElementRecord rec;
    if (!store_.ReadElements(recNo, rec) || rec.Owner != number || rec.Count == 0) return false;
    const TElementEntry& first = rec.Entries[0];
    if (first.Layer == SubObjectLayer) {
      number = static_cast<std::int32_t>(first.Id);
      continue;
    }
    TSearchHit hit;
    TSearchHitGuard guard(hit);
    catalogue_.FindByRecordNumber(first.Layer, first.Id, hit);
    if (hit.Object == nullptr) return false;
    Point = hit.Object->GetStartPoint();
    return true;
  }
}
