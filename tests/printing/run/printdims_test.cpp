#include "printing/run/printdims.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "platform/paint/gdi.h"
#include "platform/paint/gdiimage.h"

static void PrintTo(const TPoint& P, std::ostream* Os) { *Os << "(" << P.X << ", " << P.Y << ")"; }

namespace {

// A page of 1000 x 1400 pixels at 5 pixels a millimetre (200 x 280 mm); at
// 1:500 one metre is 10 pixels.
constexpr std::int32_t kW = 1000;
constexpr std::int32_t kH = 1400;

void SetupPage(TPrintWindowDimImp& D) {
  D.Width = kW;
  D.Height = kH;
  D.SetDivisorMode(true);
  D.SetScaleDivisor(0.5f);
  D.SetScales(5.0, 5.0);
}

// The 2 x 2 grid: an area of 200 m (X) by 150 m (Y) about (1000, 5000),
// margins 10, 20, 6, 4 mm (50, 100, 30, 20 pixels): 1620 x 2080 pixels in all.
void SetupGrid(TPrintWindowDim& D, bool FromTop, bool Mirror = false) {
  SetupPage(D);
  D.SetMargins(10.0, 20.0, 6.0, 4.0);
  D.ReferencePoint = TRealPoint{1000.0, 5000.0};
  D.SetAreaExtent(TRealPoint{200.0, 150.0});
  D.FromTop = FromTop;
  D.Mirror = Mirror;
}

TEST(PrintWindowDim, ConversionsAtFiveHundred) {
  struct Case {
    std::string Name;
    double Angle;
    bool Mirror;
    TRealPoint World;
    TPoint Device;  // checked when the angle is 0
  };
  // Origin (1000, 5000) at device (400, 600); 10 pixels a metre.
  const std::vector<Case> cases = {
      {"origin", 0.0, false, {1000.0, 5000.0}, {400, 600}},
      {"up and right", 0.0, false, {1012.3, 5004.56}, {446, 477}},
      {"half pixel to even", 0.0, false, {1000.05, 5000.25}, {402, 600}},
      {"mirrored", 0.0, true, {1012.3, 5004.56}, {kW - 446, 477}},
      {"mirrored origin", 0.0, true, {1000.0, 5000.0}, {kW - 400, 600}},
      {"rotated 30", std::numbers::pi / 6, false, {1031.7, 4977.2}, {}},
      {"rotated 30 mirrored", std::numbers::pi / 6, true, {963.1, 5020.9}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TSkrPrintWindowDim d(c.Angle);
    SetupPage(d);
    d.WorldOrigin = TRealPoint{1000.0, 5000.0};
    d.DeviceOriginX = 400;
    d.DeviceOriginY = 600;
    d.Mirror = c.Mirror;
    const TPoint dev = d.WorldToDevicePt(c.World);
    if (c.Angle == 0.0) {
      EXPECT_EQ(dev, c.Device);
    }
    const TRealPoint back = d.DeviceToWorldPt(dev);
    // Within half a pixel (0.05 m) both ways.
    EXPECT_LE(std::hypot(back.X - c.World.X, back.Y - c.World.Y), 0.05 * std::numbers::sqrt2 + 1e-9);
    if (c.Angle != 0.0) {
      // The turn is about the origin: the distance from it is kept.
      const double dw = std::hypot(c.World.X - 1000.0, c.World.Y - 5000.0) * 10.0;
      const double dd = std::hypot(dev.X - (c.Mirror ? kW - 400.0 : 400.0), dev.Y - 600.0);
      EXPECT_NEAR(dd, dw, 1.0);
    }
  }
}

TEST(PrintWindowDim, RotationTurnsClockwiseOnThePage) {
  // World X (up) turned by +90 degrees points along +Y (right) on the device.
  TSkrPrintWindowDim d(std::numbers::pi / 2);
  SetupPage(d);
  d.DeviceOriginX = 400;
  d.DeviceOriginY = 600;
  EXPECT_EQ(d.WorldToDevicePt(TRealPoint{10.0, 0.0}), (TPoint{500, 600}));
  EXPECT_EQ(d.WorldToDevicePt(TRealPoint{0.0, 10.0}), (TPoint{400, 700}));
}

TEST(PrintWindowDim, MarginPixelsRoundHalvesToEven) {
  TPrintWindowDim d;
  SetupPage(d);
  d.SetMargins(0.5, 1.5, 1.5, 0.5);
  EXPECT_EQ(d.MarginTop, 2);
  EXPECT_EQ(d.MarginLeft, 8);
  EXPECT_EQ(d.MarginBottom, 8);
  EXPECT_EQ(d.MarginRight, 2);
}

TEST(PrintWindowDim, NoScaleYetLeavesMarginPixels) {
  TPrintWindowDim d;
  d.MarginLeft = 7;
  d.MarginTop = 9;
  d.SetMargins(10.0, 10.0, 10.0, 10.0);
  d.SetScaleDivisor(2.0f);
  d.SetDivisorMode(true);
  EXPECT_EQ(d.ScaleX, 0.0);
  EXPECT_EQ(d.MarginLeft, 7);
  EXPECT_EQ(d.MarginTop, 9);
  EXPECT_EQ(d.MarginRight, 0);
}

TEST(PrintWindowDim, ScalesFollowTheDivisorMode) {
  TPrintWindowDim d;
  SetupPage(d);
  EXPECT_DOUBLE_EQ(d.ScaleX, 10.0);
  EXPECT_DOUBLE_EQ(d.ScaleY, 10.0);
  d.SetDivisorMode(false);
  EXPECT_DOUBLE_EQ(d.ScaleX, 5.0);
  d.SetScaleDivisor(0.25f);  // out of divisor mode: the scales stay
  EXPECT_DOUBLE_EQ(d.ScaleX, 5.0);
  d.SetDivisorMode(true);
  EXPECT_DOUBLE_EQ(d.ScaleX, 20.0);
  // A divisor or resolution that would make the scales infinite is refused.
  d.SetScaleDivisor(0.0f);
  d.SetScaleDivisor(-1.0f);
  d.SetScales(0.0, 5.0);
  d.SetScales(std::numeric_limits<double>::quiet_NaN(), 5.0);
  EXPECT_DOUBLE_EQ(d.ScaleX, 20.0);
  EXPECT_DOUBLE_EQ(d.ScaleY, 20.0);
}

TEST(PrintWindowDim, ScaleByChangesOnlyWhatItIsGiven) {
  TPrintWindowDim d;
  SetupPage(d);
  d.SetMargins(10.0, 10.0, 10.0, 10.0);
  d.ScaleBy(1.0, 1.0);
  EXPECT_DOUBLE_EQ(d.ScaleX, 10.0);
  EXPECT_DOUBLE_EQ(d.ScaleY, 10.0);
  EXPECT_EQ(d.MarginTop, 50);
  d.ScaleBy(1.01, 1.0);
  EXPECT_DOUBLE_EQ(d.ScaleX, 10.1);
  EXPECT_DOUBLE_EQ(d.ScaleY, 10.0);
  EXPECT_EQ(d.MarginTop, 50);  // 50.5 to even
  EXPECT_EQ(d.MarginBottom, 50);
  EXPECT_EQ(d.MarginLeft, 50);
  d.SetAreaExtent(TRealPoint{100.0, 100.0});
  EXPECT_EQ(d.AreaHeight, 1010);
  EXPECT_EQ(d.AreaWidth, 1000);
}

TEST(PrintWindowDim, PageCountRoundsUpToAtLeastOnePage) {
  struct Case {
    std::int64_t Extent;
    std::int64_t Page;
    std::int64_t Pages;
  };
  for (const Case& c : {Case{2000, 1000, 2}, Case{2001, 1000, 3}, Case{1999, 1000, 2}, Case{1, 1000, 1},
                        Case{0, 1000, 1}, Case{-5, 1000, 1}, Case{5000, 0, 1}, Case{5000, -3, 1},
                        Case{std::int64_t{1} << 40, 1, std::int64_t{1} << 40}})
    EXPECT_EQ(PageCount(c.Extent, c.Page), c.Pages) << c.Extent << " / " << c.Page;
}

TEST(PrintWindowDim, PageGridUsesOffsetBelowTotal) {
  struct Case {
    std::int32_t AreaWidth;
    std::int32_t AreaHeight;
    TPageGrid Grid;
  };
  // No margins: the total extent is the area.
  const std::vector<Case> cases = {
      {kW, kH, {1, 1}},          {kW + 1, kH, {2, 1}},  {2 * kW, kH, {2, 1}},
      {2 * kW + 1, kH + 1, {3, 2}}, {1, 1, {1, 1}},        {0, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    TPrintWindowDim d;
    SetupPage(d);
    d.AreaWidth = c.AreaWidth;
    d.AreaHeight = c.AreaHeight;
    EXPECT_EQ(d.GetPageGrid(), c.Grid) << c.AreaWidth << " x " << c.AreaHeight;
  }
  // Margins count: an area one page wide less its margins fits on one.
  TPrintWindowDim d;
  SetupPage(d);
  d.SetMargins(10.0, 20.0, 10.0, 20.0);
  d.AreaWidth = kW - 200;
  d.AreaHeight = kH - 100;
  EXPECT_EQ(d.GetPageGrid(), (TPageGrid{1, 1}));
  d.AreaWidth += 1;
  EXPECT_EQ(d.GetPageGrid(), (TPageGrid{2, 1}));
  // A page without a size has no grid (and no endless walk).
  d.Width = 0;
  EXPECT_EQ(d.GetPageGrid(), (TPageGrid{}));
}

struct PageCase {
  std::string Name;
  bool FromTop;
  bool Mirror;
  TPageOffset Page;
  std::int32_t Dx0, Dy0;
  double X1, Y1, X2, Y2;
  TRect Clip;
};

TEST(PrintWindowDim, MapPagesOfATwoByTwoGrid) {
  const std::vector<PageCase> cases = {
      {"top left from top", true, false, {0, 0}, 850, 1050, 964.75, 4924.75, 1100.25, 5015.25,
       {99, 49, 1001, 1401}},
      {"top right from top", true, false, {kW, 0}, -150, 1050, 964.75, 5014.75, 1100.25, 5075.25,
       {-1, 49, 601, 1401}},
      {"bottom left from top", true, false, {0, kH}, 850, -350, 899.75, 4924.75, 965.25, 5015.25,
       {99, -1, 1001, 651}},
      {"first row from bottom", false, false, {0, 0}, 850, 370, 899.75, 4924.75, 1037.25, 5015.25,
       {99, -1, 1001, 1371}},
      {"second row from bottom", false, false, {0, kH}, 850, 1770, 1036.75, 4924.75, 1100.25,
       5015.25, {99, 769, 1001, 1401}},
      {"top left mirrored", true, true, {0, 0}, 850, 1050, 964.75, 4924.75, 1100.25, 5015.25,
       {-1, 49, 901, 1401}},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPrintWindowDim d;
    SetupGrid(d, c.FromTop, c.Mirror);
    ASSERT_EQ(d.GetTotalExtent(), (TPrintExtent{1620, 2080}));
    ASSERT_EQ(d.GetPageGrid(), (TPageGrid{2, 2}));
    platform::TBitmap bitmap(kW, kH);
    d.BeginMapPage(c.Page, &bitmap.Canvas());
    EXPECT_EQ(d.DeviceOriginX, c.Dx0);
    EXPECT_EQ(d.DeviceOriginY, c.Dy0);
    EXPECT_NEAR(d.X1, c.X1, 1e-9);
    EXPECT_NEAR(d.Y1, c.Y1, 1e-9);
    EXPECT_NEAR(d.X2, c.X2, 1e-9);
    EXPECT_NEAR(d.Y2, c.Y2, 1e-9);
    EXPECT_EQ(d.ClipRect(), c.Clip);
    // The region is selected into the device context.
    const platform::TGdiRect box = bitmap.Canvas().ClipBox();
    EXPECT_EQ(box, (platform::TGdiRect{c.Clip.Left, c.Clip.Top, c.Clip.Right, c.Clip.Bottom}));
  }
}

TEST(PrintWindowDim, AreaCornersLandOnTheMargins) {
  // From the top the area's top left corner sits at (left, top) of the
  // first page; from the bottom its bottom edge sits `bottom` above the
  // bottom of the first printed page, which is the area's bottom row.
  TPrintWindowDim top;
  SetupGrid(top, true);
  top.BeginMapPage({0, 0}, nullptr);
  EXPECT_EQ(top.WorldToDevicePt(TRealPoint{1100.0, 4925.0}), (TPoint{100, 50}));
  top.BeginMapPage({kW, kH}, nullptr);
  EXPECT_EQ(top.WorldToDevicePt(TRealPoint{900.0, 5075.0}), (TPoint{600, 650}));

  TPrintWindowDim bottom;
  SetupGrid(bottom, false);
  bottom.BeginMapPage({0, 0}, nullptr);
  EXPECT_EQ(bottom.WorldToDevicePt(TRealPoint{900.0, 4925.0}), (TPoint{100, kH - 30}));
  bottom.BeginMapPage({0, kH}, nullptr);
  // The rows continue: a world point on the seam is at y 0 of one page and
  // y H of the other.
  const TPoint upper = bottom.WorldToDevicePt(TRealPoint{1037.0, 5000.0});
  bottom.BeginMapPage({0, 0}, nullptr);
  const TPoint lower = bottom.WorldToDevicePt(TRealPoint{1037.0, 5000.0});
  EXPECT_EQ(lower.Y + kH, upper.Y);

  TPrintWindowDim mirrored;
  SetupGrid(mirrored, true, true);
  mirrored.BeginMapPage({0, 0}, nullptr);
  EXPECT_EQ(mirrored.WorldToDevicePt(TRealPoint{1100.0, 4925.0}), (TPoint{kW - 100, 50}));
}

TEST(PrintWindowDim, RotatedPageWindowCoversTheTurnedPage) {
  // At 45 degrees the square part of the page turned is a vector along one
  // world axis: the window must still be finite and cover the part's corners.
  TSkrPrintWindowDim d(std::numbers::pi / 4);
  SetupPage(d);
  d.ReferencePoint = TRealPoint{1000.0, 5000.0};
  d.AreaWidth = 600;
  d.AreaHeight = 600;
  d.BeginMapPage({0, 0}, nullptr);
  ASSERT_TRUE(d.Rotated());
  ASSERT_TRUE(std::isfinite(d.X1) && std::isfinite(d.X2) && std::isfinite(d.Y1) && std::isfinite(d.Y2));
  EXPECT_LT(d.X2 - d.X1, 1000.0);
  for (const TPoint corner : {TPoint{0, 0}, TPoint{600, 0}, TPoint{0, 600}, TPoint{600, 600}}) {
    const TRealPoint w = d.DeviceToWorldPt(corner);
    EXPECT_TRUE(d.PointInWindow(w)) << corner.X << ", " << corner.Y;
  }
}

TEST(PrintWindowDim, FramePageAnchors) {
  const auto origin = [](int Anchor, TPageOffset Page) {
    TPrintWindowDim d;
    SetupGrid(d, true);
    d.BeginFramePage(Page, Anchor, nullptr);
    EXPECT_FALSE(d.GetDivisorMode());
    EXPECT_DOUBLE_EQ(d.ScaleX, 5.0);  // one world unit a millimetre
    return d.WorldToDevicePt(TRealPoint{0.0, 0.0});
  };
  EXPECT_EQ(origin(0, {0, 0}), (TPoint{100, 50}));
  EXPECT_EQ(origin(7, {0, 0}), origin(0, {0, 0}));
  EXPECT_EQ(origin(5, {0, 0}), (TPoint{850, 1050}));
  EXPECT_EQ(origin(3, {kW, kH}), (TPoint{1600 - kW, 2050 - kH}));
  EXPECT_EQ(origin(42, {0, 0}), origin(0, {0, 0}));

  TPrintWindowDim d;
  SetupGrid(d, true);
  platform::TBitmap bitmap(kW, kH);
  d.BeginMapPage({0, 0}, &bitmap.Canvas());
  d.BeginFramePage({0, 0}, 7, &bitmap.Canvas());
  // The page's corners in millimetres from the area's corner; the whole page
  // unclipped.
  EXPECT_DOUBLE_EQ(d.X1, -270.0);
  EXPECT_DOUBLE_EQ(d.Y1, -20.0);
  EXPECT_DOUBLE_EQ(d.X2, 10.0);
  EXPECT_DOUBLE_EQ(d.Y2, 180.0);
  EXPECT_EQ(d.ClipRect(), (TRect{0, 0, kW, kH}));
  EXPECT_EQ(bitmap.Canvas().ClipBox(), (platform::TGdiRect{0, 0, kW, kH}));
  // Back to the map: everything it needs is set again.
  d.BeginMapPage({0, 0}, nullptr);
  EXPECT_TRUE(d.GetDivisorMode());
  EXPECT_EQ(d.DeviceOriginX, 850);
}

TEST(PrintWindowDim, AreaAtOneToOneDoesNotOverflow) {
  // 11.81 pixels a millimetre (300 dpi) at 1:1: 200 km are 2.4e9 pixels,
  // beyond 32 bits; the extent saturates and the grid stays in 64 bits.
  TPrintWindowDim d;
  d.Width = 2480;
  d.Height = 3508;
  d.SetDivisorMode(true);
  d.SetScaleDivisor(0.001f);
  d.SetScales(300 / 25.4, 300 / 25.4);
  d.SetMargins(10.0, 10.0, 10.0, 10.0);
  d.SetAreaExtent(TRealPoint{200000.0, 200000.0});
  EXPECT_EQ(d.AreaWidth, std::numeric_limits<std::int32_t>::max());
  const TPrintExtent total = d.GetTotalExtent();
  EXPECT_GT(total.Width, std::numeric_limits<std::int32_t>::max());
  const TPageGrid grid = d.GetPageGrid();
  EXPECT_GT(grid.Columns, 800000);
  d.BeginMapPage({0, 0}, nullptr);
  EXPECT_GT(d.DeviceOriginX, 0);
  d.BeginMapPage({(grid.Columns - 1) * d.Width, (grid.Rows - 1) * d.Height}, nullptr);
  EXPECT_LT(d.DeviceOriginX, 0);
  EXPECT_LT(d.DeviceOriginY, 0);
}

}  // namespace
