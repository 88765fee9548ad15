// The digitizer's calibration window: its controls, a tablet reading stored
// in the selected row (1/128 units, halves to even, the selection moving on
// and wrapping to row 1), the position shown by the cursor settings'
// format, and the tablet-to-map fit behind " OK ".
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/gui/app/application.h"
#include "platform/gui/forms/forms.h"
#include "ui/viewer.h"
#include "view/fit/calibrate.h"
#include "view/tools/krzyzconf.h"

namespace {

using namespace platform;

class CalibrateDigitizerTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureApplication();
    savedDecimals = KrzyzConf().Decimals;
  }
  void TearDown() override { KrzyzConf().Decimals = savedDecimals; }

  // Map points at (100 + 2x, 200 + 2y) of the tablet positions given.
  void AddMapPoints(std::initializer_list<TRealPoint> Tablet) {
    int n = 0;
    for (const TRealPoint& t : Tablet) {
      points.push_back(std::make_unique<TPointFit>(std::to_string(++n), 100 + 2 * t.X, 200 + 2 * t.Y, 0.0));
      tablet.push_back(t);
    }
  }
  std::unique_ptr<TCalibrateDigitizer> Open() { return MakeForm<TCalibrateDigitizer>(nullptr, points); }

  TPointFitList points;
  std::vector<TRealPoint> tablet;
  std::int32_t savedDecimals = 2;
};

TEST_F(CalibrateDigitizerTest, OpensAsTheCalibrationWindowOfKindOne) {
  auto w = Open();
  EXPECT_EQ(w->Caption(), "Kalibracja digitizera");
  EXPECT_EQ(w->HelpContext(), 419);
  EXPECT_EQ(w->Kind(), 1);
  EXPECT_EQ(w->BitBtn1->Caption(), " OK ");
  EXPECT_FALSE(w->BitBtn1->Enabled()) << "no points, no fit";
  EXPECT_EQ(w->WspXLabel->Caption(), "X:");
  EXPECT_EQ(w->WspYLabel->Caption(), "Y:");
  EXPECT_EQ(w->WspX->Caption(), "0");
  EXPECT_EQ(w->WspY->Caption(), "0");
  EXPECT_EQ(w->WspX->Parent(), w->Panel2);
}

// Tablet units times 128, to the nearest integer with halves to the even
// neighbour; a value that is no number or leaves the 32-bit range is not
// stored (the point keeps what it had).
TEST_F(CalibrateDigitizerTest, AReadingIsStoredIn128thsWithHalvesToEven) {
  struct Case {
    double Tablet;
    bool Stored;
    std::int32_t Expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {0.5 / 128, true, 0},   {1.5 / 128, true, 2},    {2.5 / 128, true, 2},  {3.5 / 128, true, 4},
      {-0.5 / 128, true, 0},  {-1.5 / 128, true, -2},  {-2.5 / 128, true, -2}, {1.2 / 128, true, 1},
      {1.7 / 128, true, 2},   {10.0, true, 1280},      {-3.25, true, -416},   {nan, false, 0},
      {1e300, false, 0},      {16777216.0, false, 0},  {-16777216.0, true, std::numeric_limits<std::int32_t>::min()},
  };
  AddMapPoints({{0, 0}});
  auto w = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Tablet);
    points[0]->PointedX = 77;
    points[0]->PointedY = 77;
    points[0]->Pointed = false;
    w->Viewer->SetRow(1);
    w->AssignReading(TRealPoint{c.Tablet, 1.0});
    if (c.Stored) {
      EXPECT_EQ(points[0]->PointedX, c.Expected);
      EXPECT_EQ(points[0]->PointedY, 128);
      EXPECT_TRUE(points[0]->Pointed);
    } else {
      EXPECT_EQ(points[0]->PointedX, 77);
      EXPECT_FALSE(points[0]->Pointed);
    }
  }
}

TEST_F(CalibrateDigitizerTest, ReadingsFillTheRowsInTurnAndWrapToRowOne) {
  AddMapPoints({{1, 1}, {5, 1}, {1, 4}});
  auto w = Open();
  w->Viewer->SetRow(1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w->Viewer->Row(), i + 1);
    EXPECT_FALSE(w->BitBtn1->Enabled()) << "row " << i + 1 << ": not every point is pointed yet";
    w->AssignReading(tablet[static_cast<std::size_t>(i)]);
    EXPECT_EQ(w->Viewer->Cells(4, i + 1), "Tak");
  }
  EXPECT_EQ(w->Viewer->Row(), 1) << "after the last row the first";
  // Every point pointed: the fit runs and " OK " may be pressed.
  EXPECT_TRUE(w->BitBtn1->Enabled());
  EXPECT_NE(w->ErrorPanel->Caption().find("Średni błąd"), std::string::npos);
  // A new reading for row 1 replaces its position.
  w->AssignReading(TRealPoint{2, 2});
  EXPECT_EQ(points[0]->PointedX, 256);
  EXPECT_EQ(w->Viewer->Row(), 2);
}

TEST_F(CalibrateDigitizerTest, ComputeFitsTheTabletToTheMap) {
  AddMapPoints({{1, 1}, {5, 1}, {1, 4}, {6, 7}});
  auto w = Open();
  w->Viewer->SetRow(1);
  for (const TRealPoint& t : tablet) w->AssignReading(t);
  TAffineMatrix rec;
  rec.s = 5.0;
  ASSERT_TRUE(w->Compute(rec));
  EXPECT_NEAR(rec.a, 2.0, 1e-9);
  EXPECT_NEAR(rec.b, 0.0, 1e-9);
  EXPECT_NEAR(rec.c, 100.0, 1e-7);
  EXPECT_NEAR(rec.d, 0.0, 1e-9);
  EXPECT_NEAR(rec.e, 2.0, 1e-9);
  EXPECT_NEAR(rec.f, 200.0, 1e-7);
  EXPECT_EQ(rec.s, 5.0) << "the scale is not the fit's";
  for (const auto& p : points) EXPECT_NEAR(p->Residual, 0.0f, 1e-4f);
  // An inactive point takes no part: the other three still fit.
  points[3]->Active = false;
  points[3]->X = 1e6;
  w->ShowPoints();
  EXPECT_TRUE(w->BitBtn1->Enabled());
  TAffineMatrix again;
  ASSERT_TRUE(w->Compute(again));
  EXPECT_NEAR(again.c, 100.0, 1e-7);
}

TEST_F(CalibrateDigitizerTest, PointsOnOneLineGiveNoFitAndKeepTheRecord) {
  AddMapPoints({{1, 1}, {2, 2}, {3, 3}});
  auto w = Open();
  w->Viewer->SetRow(1);
  for (const TRealPoint& t : tablet) w->AssignReading(t);
  EXPECT_FALSE(w->BitBtn1->Enabled());
  TAffineMatrix rec;
  rec.c = 42.0;
  EXPECT_FALSE(w->Compute(rec));
  EXPECT_EQ(rec.c, 42.0);
  EXPECT_EQ(rec.a, 1.0);
}

TEST_F(CalibrateDigitizerTest, ThePositionIsShownAsTheCursorSettingsFormatCoordinates) {
  KrzyzConf().Decimals = 3;
  auto w = Open();
  w->ShowPosition(TRealPoint{12.34567, -0.0001});
  EXPECT_EQ(w->WspX->Caption(), "12.346");
  EXPECT_EQ(w->WspY->Caption(), "0.000");
}

TEST_F(CalibrateDigitizerTest, AReadingWithoutPointsChangesNothing) {
  auto w = Open();
  w->AssignReading(TRealPoint{1, 1});
  EXPECT_TRUE(points.empty());
  EXPECT_FALSE(w->BitBtn1->Enabled());
}

}  // namespace
