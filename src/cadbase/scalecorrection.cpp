#include "cadbase/scalecorrection.h"

#include <cmath>
#include <numbers>

namespace {

// The constants of the stereographic zones 1 to 4: the centre of the
// projection (X0, Y0) in kilometres, the coefficient per square kilometre
// and the constant, in parts per million.
struct TStereoZone {
  double X0;
  double Y0;
  double Coefficient;
  double Constant;
};

constexpr TStereoZone kStereoZones[] = {
    {5467, 4637, 0.00613847055, -200},
    {5806, 4603, 0.00613514556, -200},
    {5999, 3501, 0.00613434346, -200},
    {5627, 3703, 0.00613699929, -200},
};

// Zone 5: only the distance from the central meridian counts.
constexpr std::int32_t kStripZone = 5;
constexpr double kStripY0 = 237;
constexpr double kStripCoefficient = 0.012271;
constexpr double kStripConstant = -17;

constexpr double kKilometre = 0.001;
constexpr double kLengthFactor = 1e-6;
// An area scales with the square of the linear scale.
constexpr double kAreaFactor = 2e-6;

constexpr double kPi = std::numbers::pi;

}  // namespace

double ScaleCorrectionAt(std::int32_t Zone, double X, double Y) {
  const double x = kKilometre * X;
  const double y = kKilometre * Y;
  if (Zone >= 1 && Zone <= 4) {
    const TStereoZone& z = kStereoZones[Zone - 1];
    return ((x - z.X0) * (x - z.X0) + (y - z.Y0) * (y - z.Y0)) * z.Coefficient + z.Constant;
  }
  if (Zone == kStripZone) return (y - kStripY0) * (y - kStripY0) * kStripCoefficient + kStripConstant;
  return 0;
}

double CorrectArea(std::int32_t Zone, double A, double X, double Y) {
  if (Zone == kNoScaleZone) return A;
  return A - ScaleCorrectionAt(Zone, X, Y) * A * kAreaFactor;
}

double CorrectDistanceMid(std::int32_t Zone, double D, double X1, double Y1, double X2, double Y2) {
  if (Zone == kNoScaleZone) return D;
  return D - ScaleCorrectionAt(Zone, (X1 + X2) / 2.0, (Y1 + Y2) / 2.0) * D * kLengthFactor;
}

double Azimuth(double X1, double Y1, double X2, double Y2) {
  const double dX = X2 - X1;
  const double dY = Y2 - Y1;
  const double t = dX == 0 ? kPi / 2 : std::atan(std::fabs(dY / dX));
  if (dX >= 0) return dY >= 0 ? t : 2 * kPi - t;
  return dY >= 0 ? kPi - t : kPi + t;
}

double AngleBetween(double XC, double YC, double XA, double YA, double XB, double YB) {
  const double angle = Azimuth(XC, YC, XA, YA) - Azimuth(XC, YC, XB, YB);
  return angle < 0 ? angle + 2 * kPi : angle;
}

double TZoneScaleCorrection::GetCorrectionAt(const TRealPoint& P) const {
  return ScaleCorrectionAt(Zone, P.X, P.Y);
}
