// What the filling of an object tree's area objects hands to a set of
// hatched areas (TObjectFillSinkI): the palette entry and the style entry a
// polygon uses, and the polygon itself with the record of the object tree it
// was found under. The hatched-area set of the fills subsystem implements
// it; the objects database (TObjectDatabase::FillObjectAreas, objectdb.h)
// only calls it.
//
// GUI thread only, like the database that calls it. The sink does not own
// the record it is given; it takes the points.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/geometry/extent.h"

struct TObjectRecord;

class TObjectFillSinkI {
 public:
  virtual ~TObjectFillSinkI() = default;
  // Palette entry Index takes Colour (0x00BBGGRR).
  virtual void SetEntryValue(std::int32_t Index, std::uint32_t Colour) = 0;
  // Style-table entry Index takes Style (the set bounds both as it keeps
  // them: an index above 31 means entry 0, a style above 30 style 1).
  virtual void SetColorStyle(std::int32_t Index, std::int32_t Style) = 0;
  // A polygon of Count points as 2 * Count doubles, each point's Y (easting)
  // first and its X (northing) second; Extent bounds the points in map X and
  // Y (ExtentAddPoint(Extent, X, Y)). Top is the record of the object tree's
  // root: the set describes the polygon by its base type (its code when the
  // base type is "~") and its identifier.
  virtual void AddPolygon(std::int32_t ColourIndex, std::int32_t StyleIndex, const TObjectRecord& Top,
                          std::vector<double> Points, std::int32_t Count, const TExtent& Extent) = 0;
};
