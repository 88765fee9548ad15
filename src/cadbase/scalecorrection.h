// The scale correction of the national projection zones and the geodetic
// azimuths. Map coordinates are plane coordinates of a projection: X the
// northing (towards the top of the map), Y the easting, in metres. Lengths
// and areas measured in the plane differ from their true values by the
// zone's scale; these functions give that correction and reduce a length or
// an area by it.
//
// Zones 1 to 5 are the five zones of the 1965 state coordinate system
// (1 to 4 stereographic, 5 a transverse-Mercator strip); 0 and every other
// value mean no correction.
//
// Plain functions without state, and TZoneScaleCorrection, a read-only value
// holding one zone: any thread may use them.
#pragma once

#include <cstdint>

#include "objects/interfaces/scalecorri.h"

// Zone meaning "no correction".
inline constexpr std::int32_t kNoScaleZone = 0;

// The correction k at (X, Y) in parts per million; 0 outside zones 1 to 5.
double ScaleCorrectionAt(std::int32_t Zone, double X, double Y);
// A - k*A*2e-6, k at (X, Y), a point of the area (an area scales with the
// square of the linear scale); A itself for a zone without correction.
double CorrectArea(std::int32_t Zone, double A, double X, double Y);
// D - k*D*1e-6, k at the midpoint of (X1, Y1) and (X2, Y2); D itself for a
// zone without correction. (The overload of objects/interfaces/scalecorri.h takes an
// IScaleCorrection and two points instead.)
double CorrectDistanceMid(std::int32_t Zone, double D, double X1, double Y1, double X2, double Y2);

// The azimuth from point 1 to point 2 in radians, 0 to 2*pi, measured from
// the X axis towards the Y axis (clockwise on the map). Equal points give
// pi/2.
double Azimuth(double X1, double Y1, double X2, double Y2);
// The clockwise angle at C from the direction CB to the direction CA,
// Azimuth(C, A) - Azimuth(C, B) brought into 0 to 2*pi.
double AngleBetween(double XC, double YC, double XA, double YA, double XB, double YB);

// The correction of one zone as the graphic objects ask for it. Holds the
// zone by value and nothing else; read-only after construction.
class TZoneScaleCorrection : public IScaleCorrection {
public:
  explicit TZoneScaleCorrection(std::int32_t Zone = kNoScaleZone) : Zone(Zone) {}

  double GetCorrectionAt(const TRealPoint& P) const override;

  const std::int32_t Zone;
};
