// A hatched-area set drawn, as pictures: on an image surface and on the PDF
// printer canvas.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include "common/pdf_pages.h"
#include "common/scratch_folder.h"
#include "drawing/dim_fixture.h"
#include "drawing/realcanvas.h"
#include "fills/layers/filledarea.h"
#include "foundation/errors.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiprint.h"

using namespace platform;

namespace {

constexpr TColor kGround = clWhite;
constexpr TColor kPolygonColour = clRed;
constexpr TColor kViewBackground = 0x00C0FFC0;  // the view's "KolorTla"

// A closed rectangular ring from easting Y0 to Y1 and northing X0 to X1.
std::vector<TFillPoint> Box(double Y0, double X0, double Y1, double X1) {
  return {{Y0, X0}, {Y1, X0}, {Y1, X1}, {Y0, X1}, {Y0, X0}};
}

TPolygonExtent ExtentOf(const std::vector<TFillPoint>& Ring) {
  TPolygonExtent e{Ring[0].Y, Ring[0].Y, Ring[0].X, Ring[0].X};
  for (const TFillPoint& p : Ring) {
    e.MinY = std::min(e.MinY, p.Y);
    e.MaxY = std::max(e.MaxY, p.Y);
    e.MinX = std::min(e.MinX, p.X);
    e.MaxX = std::max(e.MaxX, p.X);
  }
  return e;
}

// A loaded set with colour slot 0 red and style slot 0 holding Style.
struct TOneColourSet {
  explicit TOneColourSet(std::int32_t Style) : set("zbiór") {
    set.SetColor(0, static_cast<std::int32_t>(kPolygonColour));
    set.StyleSlots[0] = Style;
    set.Loaded = true;
  }
  void Add(std::vector<TFillPoint> Ring, std::uint16_t ColourSlot = 0, std::uint16_t StyleSlot = 0) {
    const TPolygonExtent e = ExtentOf(Ring);
    set.AddPolygon(ColourSlot, StyleSlot, e, std::move(Ring));
  }
  TFilledArea set;
};

// A canvas that prints.
class TPrintingCanvas : public TRealCanvas {
public:
  using TRealCanvas::TRealCanvas;
  bool IsPrinting() const override { return true; }
};

// A 200 x 100 white image, one pixel a world unit: world (X, Y) at device
// (Y, 100 - X). A black line runs along device row 60 under what is drawn.
struct TFillSurface {
  explicit TFillSurface(bool Printing = false)
      : bitmap(200, 100, kGround), dim(MakeDim(0, 0, 100, 200, 200, 100)) {
    if (Printing)
      canvas = std::make_unique<TPrintingCanvas>(&bitmap.Canvas(), &dim, nullptr);
    else
      canvas = std::make_unique<TRealCanvas>(&bitmap.Canvas(), &dim, nullptr);
    canvas->Pen->SpecialColor = kViewBackground;
    for (int x = 0; x < 200; ++x) bitmap.Canvas().SetPixel(x, 60, clBlack);
  }
  int Count(TColor C, int Left, int Top, int Right, int Bottom) const {
    int n = 0;
    for (int y = Top; y < Bottom; ++y)
      for (int x = Left; x < Right; ++x) n += bitmap.Pixel(x, y) == C ? 1 : 0;
    return n;
  }
  TBitmap bitmap;
  TWindowDim dim;
  std::unique_ptr<TRealCanvas> canvas;
};

// One polygon of each kind of style over the black line: what the inside
// (device 21..59 x 21..79) shows.
TEST(FillDraw, EachStylePaintsItsFill) {
  struct Case {
    std::int32_t style;
    const char* what;
  } cases[] = {{0, "outline only"}, {1, "solid"}, {24, "checkerboard"}, {29, "horizontal hatch"},
               {25, "rising hatch"}, {-1, "no style"}, {77, "a number above 30"}};
  for (const Case& k : cases) {
    TFillSurface s;
    TOneColourSet one(k.style);
    one.Add(Box(20, 20, 60, 80));  // device x 20..60, y 20..80
    one.set.Draw(*s.canvas);
    const int inside = 39 * 59;
    const int red = s.Count(kPolygonColour, 21, 21, 60, 80);
    const int lineLeft = s.Count(clBlack, 21, 60, 60, 61);
    EXPECT_EQ(s.bitmap.Pixel(20, 40), kPolygonColour) << k.what << ": the outline";
    EXPECT_EQ(s.bitmap.Pixel(100, 40), kGround) << k.what << ": nothing outside";
    switch (k.style) {
      case 1:
        EXPECT_EQ(red, inside) << k.what;
        break;
      case 24:
        // Half the pixels in the colour, the gaps in the view's background,
        // the line under it covered.
        EXPECT_NEAR(red, inside / 2, 1) << k.what;
        EXPECT_EQ(red + s.Count(kViewBackground, 21, 21, 60, 80), inside) << k.what;
        EXPECT_EQ(lineLeft, 0) << k.what;
        break;
      case 25:
      case 29:
        // Lines in the colour, the map (ground and line) between them.
        EXPECT_GT(red, inside / 10) << k.what;
        EXPECT_LT(red, inside / 4) << k.what;
        EXPECT_GT(lineLeft, 20) << k.what;
        EXPECT_EQ(red + s.Count(kGround, 21, 21, 60, 80) + lineLeft, inside) << k.what;
        break;
      default:
        // No fill: the null brush.
        EXPECT_EQ(red, 0) << k.what;
        EXPECT_EQ(lineLeft, 39) << k.what;
        break;
    }
  }
}

// A colour slot that holds no colour (or lies beyond the palette): the
// polygon is outlined in black and not filled, whatever its style.
TEST(FillDraw, APolygonOnAnUnusedColourSlotIsOutlinedInBlack) {
  for (std::uint16_t slot : {std::uint16_t{7}, std::uint16_t{1001}, std::uint16_t{65535}}) {
    TFillSurface s;
    TOneColourSet one(1);
    one.Add(Box(20, 20, 60, 50), slot);
    one.Add(Box(100, 20, 140, 50), 0, 40);  // a style slot beyond the table
    one.set.Draw(*s.canvas);
    EXPECT_EQ(s.bitmap.Pixel(20, 60), clBlack) << slot;
    EXPECT_EQ(s.bitmap.Pixel(40, 65), kGround) << slot;
    EXPECT_EQ(s.Count(kPolygonColour, 0, 0, 100, 100), 0) << slot;
    EXPECT_EQ(s.bitmap.Pixel(100, 60), kPolygonColour) << slot;
    EXPECT_EQ(s.bitmap.Pixel(120, 65), kGround) << slot;
  }
}

// Across the window's left edge the outline runs one pixel outside: column
// 0 shows the fill, not the outline.
TEST(FillDraw, APolygonAcrossTheEdgeHasNoOutlineAlongTheBorder) {
  TFillSurface s;
  TOneColourSet one(0);
  one.Add(Box(-50, 20, 50, 60));  // device x -50..50, y 40..80
  one.set.Draw(*s.canvas);
  for (int y = 45; y < 76; ++y) EXPECT_EQ(s.bitmap.Pixel(0, y), y == 60 ? clBlack : kGround) << y;
  EXPECT_EQ(s.bitmap.Pixel(50, 50), kPolygonColour);
  EXPECT_EQ(s.bitmap.Pixel(0, 40), kPolygonColour);
  EXPECT_EQ(s.bitmap.Pixel(0, 80), kPolygonColour);
}

// Below 4 pixels both ways a polygon is a 4 x 4 square at its centre; 3
// pixels wide but 10 high it is drawn as it is.
TEST(FillDraw, TinyPolygonsBecomeSquares) {
  TFillSurface s;
  TOneColourSet one(1);
  one.Add(Box(20, 20, 23, 22));      // 3 x 2, centre (21.5, 21) -> device (22, 79)
  one.Add(Box(100, 20, 103, 30));    // 3 x 10
  one.Add(Box(-4.5, 50, -1.5, 52));  // 3 x 2, centre outside the window
  one.set.Draw(*s.canvas);
  EXPECT_EQ(s.Count(kPolygonColour, 0, 0, 60, 100), 16);
  EXPECT_EQ(s.Count(kPolygonColour, 20, 77, 24, 81), 16);
  // The tall one: its own 4 x 11 pixels (outline included).
  EXPECT_EQ(s.Count(kPolygonColour, 90, 0, 120, 100), 4 * 11);
  EXPECT_EQ(s.Count(kPolygonColour, 0, 0, 5, 100), 0);
}

// A star whose clipped ring needs more than twice its points draws whole.
TEST(FillDraw, AStarNeedingMoreThanTwiceItsPointsIsFilled) {
  TFillSurface s;
  TOneColourSet one(1);
  std::vector<TFillPoint> star;
  for (int k = 0; k <= 13; ++k) {
    const double a = 0.55 + 2 * std::numbers::pi * ((k * 5) % 13) / 13;
    star.push_back({100 + 150 * std::sin(a), 50 + 150 * std::cos(a)});
  }
  one.Add(std::move(star));
  one.set.Draw(*s.canvas);
  EXPECT_GT(s.Count(kPolygonColour, 0, 0, 200, 100), 200 * 100 / 4);
}

TEST(FillDraw, HiddenOrUnloadedSetsDrawNothing) {
  for (int state = 0; state < 2; ++state) {
    TFillSurface s;
    TOneColourSet one(1);
    one.Add(Box(20, 20, 60, 80));
    if (state == 0) one.set.Visible = false;
    if (state == 1) one.set.Loaded = false;
    one.set.Draw(*s.canvas);
    EXPECT_EQ(s.Count(kPolygonColour, 0, 0, 200, 100), 0) << state;
  }
}

// With the abort flag set the next polygon raises the abort error; nothing
// more is drawn, the canvas is unlocked and has its pen and brush back.
TEST(FillDraw, TheAbortFlagStopsAtTheNextPolygon) {
  TFillSurface s;
  TOneColourSet one(1);
  one.Add(Box(300, 20, 340, 80));  // outside: skipped before any test
  one.Add(Box(20, 20, 60, 80));
  one.Add(Box(100, 20, 140, 80));
  const TBrush brush = s.bitmap.Canvas().Brush();
  const TPen pen = s.bitmap.Canvas().Pen();
  s.canvas->SetAbort(true);
  EXPECT_THROW(one.set.Draw(*s.canvas), EAbortDraw);
  EXPECT_EQ(s.Count(kPolygonColour, 0, 0, 200, 100), 0);
  EXPECT_EQ(s.bitmap.Canvas().Brush(), brush);
  EXPECT_EQ(s.bitmap.Canvas().Pen(), pen);
  std::atomic<bool> locked{false};
  std::thread other([&] {
    if (s.bitmap.Canvas().TryLock()) {
      locked = true;
      s.bitmap.Canvas().Unlock();
    }
  });
  other.join();
  EXPECT_TRUE(locked);
}

// When printing the gaps of a pattern are white, whatever the view's
// background.
TEST(FillDraw, PatternGapsAreWhiteOnPaper) {
  TFillSurface s(true);
  TOneColourSet one(24);
  one.Add(Box(20, 20, 60, 80));
  one.set.Draw(*s.canvas);
  EXPECT_EQ(s.Count(kViewBackground, 0, 0, 200, 100), 0);
  EXPECT_EQ(s.Count(kGround, 21, 21, 60, 80) + s.Count(kPolygonColour, 21, 21, 60, 80), 39 * 59);
  EXPECT_NEAR(s.Count(kGround, 21, 21, 60, 80), 39 * 59 / 2, 1);
}

// On the PDF printer: a solid polygon is dark, a sparse pattern over a
// black view background stays light (its gaps white), an outline-only
// polygon's inside stays white.
TEST(FillDraw, PrintsOnThePdfPrinter) {
  ScratchFolder dir;
  TPrinterSettings printerSettings;
  printerSettings.OutputFile = dir / "szrafury.pdf";
  TPrinter printer(printerSettings);  // 600 dots per inch
  ASSERT_TRUE(printer.BeginDoc());
  TWindowDim dim;
  const int w = printer.Canvas().Width(), h = printer.Canvas().Height();
  dim.X1 = 0;
  dim.Y1 = 0;
  dim.X2 = h;
  dim.Y2 = w;
  dim.SetDeviceSize(w, h);
  TPrintingCanvas canvas(&printer.Canvas(), &dim, nullptr);
  canvas.Pen->SpecialColor = clBlack;
  TFilledArea set("zbiór");
  set.SetColor(0, static_cast<std::int32_t>(clBlack));
  set.StyleSlots[0] = 1;
  set.StyleSlots[1] = 18;  // a single dot every 8 x 8
  set.StyleSlots[2] = 0;
  set.Loaded = true;
  // Device squares of 400 dots at x 600, 1200, 1800, y 600 .. 1000.
  for (std::uint16_t k = 0; k < 3; ++k) {
    std::vector<TFillPoint> ring = Box(600.0 + 600 * k, h - 1000.0, 1000.0 + 600 * k, h - 600.0);
    const TPolygonExtent e = ExtentOf(ring);
    set.AddPolygon(0, k, e, std::move(ring));
  }
  set.Draw(canvas);
  ASSERT_TRUE(printer.EndDoc());
  const pdftest::TGreyPage page = pdftest::Render(printerSettings.OutputFile, 1, 150, dir / "strona");
  // 150 dots per inch: a quarter of the printer's dots.
  EXPECT_TRUE(page.Dark(800 / 4, 800 / 4)) << "solid";
  EXPECT_FALSE(page.Dark(1400 / 4, 800 / 4)) << "pattern gaps white";
  EXPECT_FALSE(page.Dark(2000 / 4, 800 / 4)) << "outline only";
}

}  // namespace
