/*
 * Reorders fit points into a raster's own records and guards two ranges: the precision grid's
 * index and the conversion of computed pixels to 32-bit integers.
 */
#include "rasters/fit/fitdata.h"

#include <cmath>
#include <limits>
#include <string>

#include "foundation/errors.h"
#include "view/fit/pointsfit.h"

TRasterFitPoint RasterFitPointOf(const TPointFit& Point) {
  TRasterFitPoint r;
  r.A = Point.Y;
  r.B = Point.X;
  r.C = Point.Z;
  r.D = Point.PointedY;
  r.E = Point.PointedX;
  return r;
}

// Rows lie one after another, 52 crossings each: [-1, -1] is 0, [0, 0] is 53 and [50, 50] is 2703,
// the last element.
std::size_t TPrecisionGrid::Index(int Row, int Column) {
  if (Row < kFirst || Row > kLast || Column < kFirst || Column > kLast)
    throw ERangeError("Siatka wpasowania: punkt [" + std::to_string(Row) + ", " + std::to_string(Column) +
                      "] poza siatką");
  return static_cast<std::size_t>(Row - kFirst) * kSide + static_cast<std::size_t>(Column - kFirst);
}

TPoint& TPrecisionGrid::At(int Row, int Column) { return points_[Index(Row, Column)]; }
const TPoint& TPrecisionGrid::At(int Row, int Column) const { return points_[Index(Row, Column)]; }

bool RoundToInt(double V, std::int32_t& Out) {
  const double r = std::nearbyint(V);
  // The negated test also turns away a NaN, for which both comparisons are false.
  if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max())) return false;
  Out = static_cast<std::int32_t>(r);
  return true;
}
