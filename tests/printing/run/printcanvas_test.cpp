#include "printing/run/printcanvas.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "common/defwrite.h"
#include "common/scratch_folder.h"
#include "drawing/strokefont.h"
#include "foundation/errors.h"
#include "foundation/geometry/polygon.h"
#include "foundation/settings/settings.h"
#include "layers/tree/layernode.h"
#include "layers/tree/sublayer.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/paint/gdi.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiprint.h"

namespace {

constexpr int kSize = 200;

// A font of cell height 16 with 'H' (a stroke along the text), 'I' (down its
// left edge) and 'J' (down its right edge), each 16 units wide.
std::string TestFontBytes() {
  defwrite::FontSpec f;
  f.First = 'H';
  f.Height = 16;
  f.A = 12;
  f.B = 0;
  f.D = 0;
  f.Glyphs = {
      {16, {{{0, 0}, {16, 0}}}},
      {16, {{{0, 0}, {0, 16}}}},
      {16, {{{16, 0}, {16, 16}}}},
  };
  return defwrite::FontBytes(f);
}

TRealPolygon Polygon(const std::vector<TRealPoint>& Points) {
  TRealPolygon p;
  for (const TRealPoint& q : Points) p.AddPoint(q);
  return p;
}

bool DarkAt(const platform::TBitmap& B, int X, int Y) { return B.Pixel(X, Y) != platform::clWhite; }

int CanvasDarkCount(const platform::TBitmap& B) {
  int n = 0;
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) n += DarkAt(B, x, y) ? 1 : 0;
  return n;
}

// A 200 x 200 page at 1 pixel a millimetre, printed at 1:100 (10 pixels a
// metre), the area the whole page about world (0, 0): world (X, Y) lands on
// device (100 + 10 Y, 100 - 10 X).
class PrintCanvasTest : public ::testing::Test {
protected:
  PrintCanvasTest() : bitmap(kSize, kSize), canvas(dims, konf, nullptr) {
    folder.Put("litt.ch1", TestFontBytes());
    folder.Put("font.ch1", TestFontBytes());
    FontManager().SetFolder(folder.Path());
    dims.Width = kSize;
    dims.Height = kSize;
    dims.SetScales(1.0, 1.0);
    canvas.SetPrintScale(0.1);
    dims.AreaWidth = kSize;
    dims.AreaHeight = kSize;
    canvas.SetReferencePoint(TRealPoint{0.0, 0.0});
    Bind(bitmap);
  }
  ~PrintCanvasTest() override { FontManager().SetFolder(""); }

  void Bind(platform::TBitmap& B) {
    canvas.BindCanvas(&B.Canvas());
    canvas.Pen->SetStyle(platform::psSolid);
    canvas.Pen->SetColor(0);
    canvas.BeginHandleOutput(TPageOffset{0, 0});
  }

  void Segment(double X1, double Y1, double X2, double Y2) {
    canvas.Line(X1, Y1, X2, Y2);
    canvas.FlushLines();
  }

  bool Dark(int X, int Y) const { return DarkAt(bitmap, X, Y); }

  ScratchFolder folder;
  TKonfiguracja konf;
  TPrintWindowDim dims;
  platform::TBitmap bitmap;
  TPrintRealcanvas canvas;
};

TEST_F(PrintCanvasTest, PenWidthsInMillimetresOfPaper) {
  struct Case {
    std::string Name;
    bool DivisorMode;
    double Divisor;
    double Resolution;  // pixels a millimetre
    float Width;
    std::int32_t Pixels;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<Case> cases = {
      {"0 mm is the thinnest line", true, 0.5, 5.0, 0.0f, 0},
      {"1 mm at 1:500", true, 0.5, 5.0, 1.0f, 5},
      {"half a pixel to even", true, 0.5, 5.0, 0.5f, 2},
      {"1000 m at 1:1 is capped", true, 0.001, 600 / 25.4, 1000.0f, kMaxPrintPenWidth},
      {"far beyond 32 bits is capped", true, 1.0, 5.0, 3e38f, kMaxPrintPenWidth},
      {"infinite is capped", true, 1.0, 5.0, inf, kMaxPrintPenWidth},
      {"millimetres without the divisor", false, 0.5, 5.0, 2.0f, 10},
      {"negative gives the thinnest", true, 1.0, 5.0, -3.0f, 0},
      {"not a number gives the thinnest", true, 1.0, 5.0, nan, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    dims.SetScales(c.Resolution, c.Resolution);
    canvas.SetPrintScale(c.Divisor);
    dims.SetDivisorMode(c.DivisorMode);
    canvas.SetPrintPenWidths({c.Width, 0.0f, c.Width});
    EXPECT_EQ(canvas.PrintPen().Widths, (std::array<std::int32_t, 3>{c.Pixels, 0, c.Pixels}));
    canvas.SelectPrintPen(2);
    EXPECT_EQ(canvas.Pen->Width(), c.Pixels);
  }
  // Thick lines are the device's: no parallel thin lines.
  canvas.SetPrintPenWidths({3e38f, 0.0f, 0.0f});
  canvas.SelectPrintPen(0);
  EXPECT_EQ(canvas.State & csThickEmulation, 0);
  EXPECT_EQ(canvas.Canvas->Pen().Width, kMaxPrintPenWidth);
}

TEST_F(PrintCanvasTest, PalettesOverSublayerColours) {
  struct Case {
    std::string Name;
    bool PrintColors;
    bool Monochrome;
    std::uint32_t PrintColour;
    platform::TColor Sublayer;  // the pen after the sublayer prepared it
    platform::TColor Object;    // after an object asked for blue
  };
  constexpr std::uint32_t red = 0x0000FF;
  constexpr std::uint32_t green = 0x00FF00;
  constexpr std::uint32_t blue = 0xFF0000;
  const std::vector<Case> cases = {
      {"Ekranowa", false, false, green, red, blue},
      {"Dla wyrysu", true, false, green, green, green},
      {"Dla wyrysu, no print colour", true, false, 0xFFFFFFFF, 0, 0},
      {"Monochrom.", false, true, green, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    platform::TBitmap page(kSize, kSize);
    Bind(page);
    canvas.SetPrintColors(c.PrintColors);
    canvas.SetMonochrome(c.Monochrome);
    TPodwarstwaLiniowa sublayer(nullptr, nullptr, 1, nullptr);
    sublayer.Colour = red;
    sublayer.PrintColour = c.PrintColour;
    sublayer.PrepareCanvas(canvas);
    canvas.Pen->SetStyle(platform::psSolid);
    canvas.Line(5.0, -9.0, 5.0, 9.0);
    canvas.Pen->SetColor(blue);
    canvas.Line(-5.0, -9.0, -5.0, 9.0);
    canvas.FlushLines();
    EXPECT_EQ(page.Pixel(100, 50), c.Sublayer);
    EXPECT_EQ(page.Pixel(100, 150), c.Object);
  }
}

TEST_F(PrintCanvasTest, RegionOfTwoPointsClipsNothing) {
  const TRealPolygon two = Polygon({{-1.0, -1.0}, {1.0, 1.0}});
  canvas.SetClipRegion(&two);
  EXPECT_EQ(canvas.State & (csOutputRestricted | csOutputRestrictable), 0);
  Segment(5.0, -9.0, 5.0, 9.0);
  EXPECT_TRUE(Dark(100, 50));

  const TRealPolygon three = Polygon({{-1.0, -1.0}, {1.0, 1.0}, {1.0, -1.0}});
  canvas.SetClipRegion(&three);
  Segment(-5.0, -9.0, -5.0, 9.0);
  EXPECT_FALSE(Dark(100, 150));
  canvas.SetClipRegion(nullptr);
  Segment(-5.0, -9.0, -5.0, 9.0);
  EXPECT_TRUE(Dark(100, 150));
}

TEST_F(PrintCanvasTest, SegmentCrossingAConcaveRegionTwicePrintsTwoPieces) {
  // A U open towards the top: its arms span Y -8..-3 and 3..8.
  const TRealPolygon u = Polygon({{-8.0, -8.0}, {8.0, -8.0}, {8.0, -3.0}, {-2.0, -3.0}, {-2.0, 3.0},
                                  {8.0, 3.0}, {8.0, 8.0}, {-8.0, 8.0}});
  canvas.SetClipRegion(&u);
  canvas.BeginHandleOutput(TPageOffset{0, 0});
  Segment(5.0, -9.5, 5.0, 9.5);  // device y 50, x 5..195
  for (const auto& [x, dark] : std::vector<std::pair<int, bool>>{
           {10, false}, {25, true}, {65, true}, {100, false}, {135, true}, {175, true}, {190, false}})
    EXPECT_EQ(Dark(x, 50), dark) << x;
  // Below the notch the whole width of the U prints as one piece.
  Segment(-5.0, -9.5, -5.0, 9.5);
  for (int x = 25; x <= 175; x += 10) EXPECT_TRUE(Dark(x, 150)) << x;
}

TEST_F(PrintCanvasTest, TextsAndSymbolsOutsideTheRegionVanishWhole) {
  const TRealPolygon box = Polygon({{-5.0, -5.0}, {5.0, -5.0}, {5.0, 5.0}, {-5.0, 5.0}});
  canvas.Size = 3.0;
  canvas.Justification = 7;
  // Without a region the text reaches into the box.
  canvas.VectorTextOut("HHHHHH", 0, TRealPoint{2.0, -6.0}, 0.0f, TRealPoint{});
  canvas.FlushLines();
  ASSERT_TRUE(Dark(60, 80));

  platform::TBitmap page(kSize, kSize);
  Bind(page);
  canvas.SetClipRegion(&box);
  canvas.BeginHandleOutput(TPageOffset{0, 0});
  canvas.VectorTextOut("HHHHHH", 0, TRealPoint{2.0, -6.0}, 0.0f, TRealPoint{});
  canvas.VectorFractionOut(TRealPoint{2.0, -6.0}, "HH", "HH", 0.0f, 0, TRealPoint{});
  canvas.FlushLines();
  EXPECT_EQ(CanvasDarkCount(page), 0);
  // Anchored inside, it prints whole, also where it leaves the box.
  canvas.VectorTextOut("HHHHHHHHHH", 0, TRealPoint{2.0, 4.0}, 0.0f, TRealPoint{});
  canvas.FlushLines();
  EXPECT_TRUE(Dark(145, 80));
  EXPECT_TRUE(Dark(155, 80));
  // A symbol anchored outside is not drawn at all (the base would refuse a
  // null symbol); inside, the base draws it.
  EXPECT_NO_THROW(canvas.DrawSymbol(nullptr, TRealPoint{0.0, 7.0}, 0.0));
  EXPECT_THROW(canvas.DrawSymbol(nullptr, TRealPoint{0.0, 0.0}, 0.0), EInternalError);
}

TEST_F(PrintCanvasTest, UnclippedSublayerAndTheFrameIgnoreTheRegion) {
  const TRealPolygon box = Polygon({{-5.0, -5.0}, {5.0, -5.0}, {5.0, 5.0}, {-5.0, 5.0}});
  canvas.SetClipRegion(&box);
  canvas.BeginHandleOutput(TPageOffset{0, 0});

  TPodwarstwaLiniowa free(nullptr, nullptr, 1, nullptr);
  free.SetFlag(kNodeNotClipped);
  TPodwarstwaLiniowa clipped(nullptr, nullptr, 2, nullptr);
  free.PrepareCanvas(canvas);
  canvas.Pen->SetStyle(platform::psSolid);
  Segment(8.0, -9.0, 8.0, 9.0);
  EXPECT_TRUE(Dark(100, 20));
  clipped.PrepareCanvas(canvas);
  canvas.Pen->SetStyle(platform::psSolid);
  Segment(-8.0, -9.0, -8.0, 9.0);
  Segment(0.0, -9.0, 0.0, 9.0);
  EXPECT_FALSE(Dark(100, 180));
  EXPECT_FALSE(Dark(20, 100));
  EXPECT_TRUE(Dark(100, 100));

  // The frame, in millimetres from the area's top left corner: never clipped
  // (the region would hide this line), until the next map page.
  canvas.EndHandleOutput(TPageOffset{0, 0}, 7);
  EXPECT_EQ(canvas.State & csOutputRestricted, 0);
  Segment(-10.0, 0.0, -10.0, 199.0);
  EXPECT_TRUE(Dark(100, 10));
  canvas.BeginHandleOutput(TPageOffset{0, 0});
  EXPECT_NE(canvas.State & csOutputRestricted, 0);
}

// Dark pixels of B lie where A has them mirrored (x to Width - x), give or
// take Tolerance pixels each way.
void ExpectMirrored(const platform::TBitmap& A, const platform::TBitmap& B, int Tolerance = 1) {
  int mismatches = 0;
  int dark = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      if (!DarkAt(B, x, y)) continue;
      ++dark;
      const int m = kSize - x;
      bool near = false;
      for (int e = -Tolerance; e <= Tolerance; ++e)
        for (int f = -Tolerance; f <= Tolerance; ++f) near = near || DarkAt(A, m + e, y + f);
      if (!near) ++mismatches;
    }
  EXPECT_GT(dark, 20);
  EXPECT_EQ(mismatches, 0);
}

TEST_F(PrintCanvasTest, MirroredTextIsTheFlippedText) {
  canvas.Size = 3.0;
  canvas.Justification = 1;
  const auto draw = [&] {
    canvas.VectorTextOut("HIJHIJ", 0, TRealPoint{-2.0, -6.0}, 0.4f, TRealPoint{});
    canvas.FlushLines();
  };
  draw();
  platform::TBitmap mirrored(kSize, kSize);
  dims.Mirror = true;
  Bind(mirrored);
  draw();
  ExpectMirrored(bitmap, mirrored);
  ExpectMirrored(mirrored, bitmap);
  EXPECT_FALSE(bitmap.SameAs(mirrored));
}

TEST_F(PrintCanvasTest, MirroredArcKeepsItsCentreAndRunsTheOtherWay) {
  // From north to east about (0, 0), radius 5 m: three quarters, leaving out
  // the north-east one; mirrored, the north-west one is left out.
  const TRealEnds ends{TRealPoint{5.0, 0.0}, TRealPoint{0.0, 5.0}};
  canvas.Arc(ends, TRealPoint{0.0, 0.0}, 5.0);
  canvas.FlushLines();
  platform::TBitmap mirrored(kSize, kSize);
  dims.Mirror = true;
  Bind(mirrored);
  canvas.Arc(ends, TRealPoint{0.0, 0.0}, 5.0);
  canvas.FlushLines();
  // 45 degrees off the axes at 50 pixels: 35 pixels each way.
  const auto quadrants = [](const platform::TBitmap& B) {
    std::array<bool, 4> q{};  // NE, SE, SW, NW
    const int d = 35;
    for (int e = -1; e <= 1; ++e)
      for (int f = -1; f <= 1; ++f) {
        q[0] = q[0] || DarkAt(B, 100 + d + e, 100 - d + f);
        q[1] = q[1] || DarkAt(B, 100 + d + e, 100 + d + f);
        q[2] = q[2] || DarkAt(B, 100 - d + e, 100 + d + f);
        q[3] = q[3] || DarkAt(B, 100 - d + e, 100 - d + f);
      }
    return q;
  };
  EXPECT_EQ(quadrants(bitmap), (std::array<bool, 4>{false, true, true, true}));
  EXPECT_EQ(quadrants(mirrored), (std::array<bool, 4>{true, true, true, false}));
  // The device's arc and the segments may round a pixel apart.
  ExpectMirrored(bitmap, mirrored, 2);
  ExpectMirrored(mirrored, bitmap, 2);
}

TEST_F(PrintCanvasTest, ArcsAsSegmentsWhenTheDeviceMayNotDrawThem) {
  const TRealPolygon box = Polygon({{-5.0, -9.0}, {5.0, -9.0}, {5.0, 9.0}, {-5.0, 9.0}});
  const TRealEnds ends{TRealPoint{7.0, 0.0}, TRealPoint{0.0, 7.0}};
  struct Case {
    std::string Name;
    bool Segments;
    const TRealPolygon* Region;
    bool Buffered;  // segments go through the buffer, the device's arc not
    bool South;     // the arc's bottom (device (100, 170)), outside the region
  };
  const std::vector<Case> cases = {
      {"the device's arc", false, nullptr, false, true},
      {"segments", true, nullptr, true, true},
      {"segments cut by a region", false, &box, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    platform::TBitmap page(kSize, kSize);
    canvas.SetArcsAsSegments(c.Segments);
    canvas.SetClipRegion(c.Region);
    Bind(page);
    canvas.Arc(ends, TRealPoint{0.0, 0.0}, 7.0);
    EXPECT_EQ(canvas.Lines->PartCount() > 0, c.Buffered);
    canvas.FlushLines();
    EXPECT_TRUE(DarkAt(page, 30, 100));  // west, inside the region
    bool south = false;
    for (int y = 168; y <= 172; ++y) south = south || DarkAt(page, 100, y);
    EXPECT_EQ(south, c.South);
  }
}

TEST_F(PrintCanvasTest, NeverSharesBufferOrPenWithTheViewCanvas) {
  platform::TBitmap viewBitmap(kSize, kSize);
  TWindowDim viewDims;
  viewDims.SetDeviceSize(kSize, kSize);
  TDefRealCanvas view(&viewBitmap.Canvas(), konf, &viewDims);
  view.Pen->SetColor(0x123456);
  EXPECT_NE(canvas.Lines, view.Lines);
  EXPECT_NE(canvas.Pen, view.Pen);
  canvas.SetMonochrome(true);
  canvas.SetPrintColor(0x00FF00);
  canvas.Line(5.0, -9.0, 5.0, 9.0);
  EXPECT_EQ(view.Lines->PartCount(), 0);
  canvas.FlushLines();
  EXPECT_EQ(view.Pen->Color(), 0x123456u);
  EXPECT_EQ(CanvasDarkCount(viewBitmap), 0);
  EXPECT_TRUE(Dark(100, 50));
}

TEST_F(PrintCanvasTest, DrawParamsPrintInTheSecondTypeface) {
  EXPECT_EQ(canvas.GetKroj(), 2);
  EXPECT_TRUE(canvas.IsPrinting());
  canvas.Size = 4.5;
  std::unique_ptr<TDrawParams> p = canvas.CreateDrawParams();
  EXPECT_NE(dynamic_cast<TPrintDrawParams*>(p.get()), nullptr);
  EXPECT_EQ(p->GetKroj(), 2);
  EXPECT_EQ(p->Size, 4.5);

  TSkrPrintWindowDim turned(0.3);
  TPrintRealcanvas turnedCanvas(turned, konf, nullptr);
  turned.BeginMapPage(TPageOffset{0, 0}, nullptr);
  std::unique_ptr<TDrawParams> q = turnedCanvas.CreateDrawParams();
  EXPECT_NE(dynamic_cast<TPrintSkrDrawParams*>(q.get()), nullptr);
  EXPECT_EQ(q->GetKroj(), 2);
}

TEST_F(PrintCanvasTest, DocumentCallsReportTheirFailures) {
  // No printer: nothing to start.
  EXPECT_THROW(canvas.BeginDocument(), EPrintError);

  // A PDF that cannot be made: the platform's text, the canvas still on its
  // scratch bitmap and usable.
  platform::TPrinterSettings bad;
  bad.OutputFile = folder / "missing/x.pdf";
  platform::TPrinter badPrinter(bad);
  TPrintRealCanvasPr failing(dims, konf, badPrinter, TPrinterGeometry{300, 300, 2480, 3508});
  platform::TCanvas* scratch = failing.Canvas;
  try {
    failing.BeginDocument();
    ADD_FAILURE() << "no error";
  } catch (const EPrintError& e) {
    EXPECT_NE(std::string(e.what()).find("Nie można rozpocząć wydruku: "), std::string::npos) << e.what();
    // The user reads which file could not be made.
    EXPECT_NE(std::string(e.what()).find("x.pdf"), std::string::npos) << e.what();
  }
  EXPECT_EQ(failing.Canvas, scratch);
  EXPECT_FALSE(std::filesystem::exists(bad.OutputFile));

  // A job that runs: its canvas while it runs, the scratch bitmap after.
  platform::TPrinterSettings good;
  good.OutputFile = folder / "map.pdf";
  platform::TPrinter printer(good);
  TPrintRealCanvasPr job(dims, konf, printer, TPrinterGeometry{300, 600, 2400, 3400});
  EXPECT_DOUBLE_EQ(dims.ResolutionH(), 300 / 25.4);
  EXPECT_DOUBLE_EQ(dims.ResolutionV(), 600 / 25.4);
  EXPECT_EQ(dims.Width, 2400);
  EXPECT_EQ(dims.Height, 3400);
  EXPECT_TRUE(dims.GetDivisorMode());
  platform::TCanvas* jobScratch = job.Canvas;
  job.BeginDocument();
  EXPECT_EQ(job.Canvas, &printer.Canvas());
  job.BeginHandleOutput(TPageOffset{0, 0});
  job.Line(0.0, 0.0, 10.0, 10.0);
  job.NewPage();
  EXPECT_EQ(job.Lines->PartCount(), 0);  // drawn on the page that ended
  job.Line(0.0, 0.0, 10.0, 10.0);
  job.EndDocument();
  EXPECT_EQ(job.Canvas, jobScratch);
  EXPECT_GT(std::filesystem::file_size(good.OutputFile), 0u);

  // An aborted job leaves no file behind and the canvas usable.
  platform::TPrinterSettings aborted;
  aborted.OutputFile = folder / "aborted.pdf";
  platform::TPrinter abortedPrinter(aborted);
  TPrintRealCanvasPr abortedJob(dims, konf, abortedPrinter, TPrinterGeometry{300, 300, 2480, 3508});
  abortedJob.BeginDocument();
  abortedJob.Line(0.0, 0.0, 10.0, 10.0);
  abortedJob.AbortDocument();
  EXPECT_EQ(abortedJob.Lines->PartCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(aborted.OutputFile));
  abortedJob.Line(0.0, 0.0, 10.0, 10.0);
  abortedJob.FlushLines();
}

}  // namespace
