#include "cadbase/scalecorrection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <vector>

namespace {

struct CorrectionCase {
  std::int32_t Zone;
  double X;
  double Y;
  double K;           // expected correction, parts per million
  double Length;      // 1000 corrected at (X, Y)
  double Area;        // 10 000 corrected at (X, Y)
};

// Each zone at a point where its correction is known; a zone without
// correction leaves lengths and areas as given.
TEST(ScaleCorrection, ZonesAtKnownPoints) {
  const std::vector<CorrectionCase> cases{
      {1, 5467000, 4637000, -200, 1000.2, 10004},
      {5, 5467000, 237000, -17, 1000.017, 10000.34},
      {5, 100, 237000, -17, 1000.017, 10000.34},
      {5, 5467000, 337000, 105.71, 1000 - 0.10571, 10000 - 2.1142},
      {0, 5467000, 4637000, 0, 1000, 10000},
      {6, 5467000, 4637000, 0, 1000, 10000},
      {-1, 5467000, 4637000, 0, 1000, 10000},
  };
  for (const CorrectionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "zone " << c.Zone << " at " << c.X << ", " << c.Y);
    EXPECT_NEAR(ScaleCorrectionAt(c.Zone, c.X, c.Y), c.K, 1e-9);
    EXPECT_NEAR(CorrectArea(c.Zone, 10000, c.X, c.Y), c.Area, 1e-9);
    // The segment's midpoint is (X, Y).
    EXPECT_NEAR(CorrectDistanceMid(c.Zone, 1000, c.X - 300, c.Y + 40, c.X + 300, c.Y - 40), c.Length, 1e-9);
    const TZoneScaleCorrection zone(c.Zone);
    EXPECT_DOUBLE_EQ(zone.GetCorrectionAt(TRealPoint{c.X, c.Y}), ScaleCorrectionAt(c.Zone, c.X, c.Y));
    // The interface's own length reduction agrees with the zone's.
    EXPECT_DOUBLE_EQ(CorrectDistanceMid(zone, TRealPoint{c.X - 300, c.Y + 40}, TRealPoint{c.X + 300, c.Y - 40}, 1000),
                     CorrectDistanceMid(c.Zone, 1000, c.X - 300, c.Y + 40, c.X + 300, c.Y - 40));
  }
  // Zone 0 gives back its input bit for bit, whatever the point.
  EXPECT_EQ(CorrectArea(0, 1234.5678, 1e300, -1e300), 1234.5678);
  EXPECT_EQ(CorrectDistanceMid(0, 1234.5678, 1e300, 1e300, 1e300, 1e300), 1234.5678);
}

// Zones 2 to 4 at their own centres, and zone 1 off its centre: the squared
// distance in kilometres counts, not the one in metres.
TEST(ScaleCorrection, StereographicZonesUseKilometres) {
  EXPECT_NEAR(ScaleCorrectionAt(2, 5806000, 4603000), -200, 1e-9);
  EXPECT_NEAR(ScaleCorrectionAt(3, 5999000, 3501000), -200, 1e-9);
  EXPECT_NEAR(ScaleCorrectionAt(4, 5627000, 3703000), -200, 1e-9);
  EXPECT_NEAR(ScaleCorrectionAt(1, 5467000 + 30000, 4637000 + 40000), 2500 * 0.00613847055 - 200, 1e-9);
}

struct AzimuthCase {
  double X;
  double Y;
  double Expected;
};

TEST(ScaleCorrection, AzimuthFromOriginToEachQuarterAndAxis) {
  const std::vector<AzimuthCase> cases{
      {1, 1, std::numbers::pi / 4},      {-1, 1, 3 * std::numbers::pi / 4}, {-1, -1, 5 * std::numbers::pi / 4}, {1, -1, 7 * std::numbers::pi / 4},
      {0, 5, std::numbers::pi / 2},      {0, -5, 3 * std::numbers::pi / 2}, {0, 0, std::numbers::pi / 2},       {3, 0, 0},
      {-3, 0, std::numbers::pi},
  };
  for (const AzimuthCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "to " << c.X << ", " << c.Y);
    EXPECT_NEAR(Azimuth(0, 0, c.X, c.Y), c.Expected, 1e-12);
    // The same direction from another start.
    EXPECT_NEAR(Azimuth(100, -50, 100 + c.X, -50 + c.Y), c.Expected, 1e-12);
  }
}

TEST(ScaleCorrection, AngleBetweenIsClockwiseFromBToA) {
  EXPECT_NEAR(AngleBetween(0, 0, 0, 1, 1, 0), std::numbers::pi / 2, 1e-12);
  EXPECT_NEAR(AngleBetween(0, 0, 1, 0, 0, 1), 3 * std::numbers::pi / 2, 1e-12);
  // The same at another vertex; one direction twice gives 0.
  EXPECT_NEAR(AngleBetween(10, 10, 10, 11, 11, 10), std::numbers::pi / 2, 1e-12);
  EXPECT_NEAR(AngleBetween(10, 10, 12, 12, 11, 11), 0, 1e-12);
}

}  // namespace
