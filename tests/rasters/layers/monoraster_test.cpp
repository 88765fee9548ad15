// DrawMonoRaster as pictures: the pixels a one-bit image leaves on an image
// surface and on paper, unturned, mirrored and turned.
#include <gtest/gtest.h>

#include <numbers>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/pdf_pages.h"
#include "common/scratch_folder.h"
#include "drawing/dim_fixture.h"
#include "drawing/realcanvas.h"
#include "foundation/errors.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiprint.h"
#include "rasters/common/testraster.h"
#include "rasters/layers/rasterbase.h"
#include "shell/config/config.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

constexpr platform::TColor kRasterColour = 0x0000FF;  // red
constexpr platform::TColor kGround = 0xFFFFFF;

// A one-bit image from rows of '#' (set) and '.', rows of an even number of
// bytes, its part the whole image.
struct TPicture {
  std::vector<std::uint8_t> Bits;
  std::int32_t RowBytes = 0;
  TRect Part;
};

TPicture Picture(const std::vector<std::string>& Rows) {
  TPicture p;
  const int w = static_cast<int>(Rows[0].size());
  p.RowBytes = ((w + 15) / 16) * 2;
  p.Bits.assign(static_cast<std::size_t>(p.RowBytes) * Rows.size(), 0);
  for (std::size_t i = 0; i < Rows.size(); ++i)
    for (int j = 0; j < w; ++j)
      if (Rows[i][static_cast<std::size_t>(j)] == '#')
        p.Bits[i * static_cast<std::size_t>(p.RowBytes) + static_cast<std::size_t>(j / 8)] |=
            static_cast<std::uint8_t>(0x80u >> (j % 8));
  p.Part = {0, 0, w - 1, static_cast<int>(Rows.size()) - 1};
  return p;
}

// A picture of Size x Size with the single pixel (J, I) set.
TPicture OnePixel(int J, int I, int Size = 8) {
  std::vector<std::string> rows(static_cast<std::size_t>(Size), std::string(static_cast<std::size_t>(Size), '.'));
  rows[static_cast<std::size_t>(I)][static_cast<std::size_t>(J)] = '#';
  return Picture(rows);
}

Pixels Painted(const platform::TBitmap& B, platform::TColor C = kRasterColour) {
  Pixels out;
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x)
      if (B.Pixel(x, y) == C) out.insert({x, y});
  return out;
}

// The pixels of the picture's set bits at D + (j, i), or D + (-j, i) mirrored.
Pixels Expected(const TPicture& P, TPoint D, bool Mirrored) {
  Pixels out;
  for (int i = 0; i <= P.Part.Bottom - P.Part.Top; ++i)
    for (int j = 0; j <= P.Part.Right - P.Part.Left; ++j)
      if (P.Bits[static_cast<std::size_t>(i * P.RowBytes + j / 8)] & (0x80u >> (j % 8)))
        out.insert({Mirrored ? D.X - j : D.X + j, D.Y + i});
  return out;
}

// Screen-like dimensions of the output that a print says are mirrored.
class TMirroredDim : public TWindowDim {
public:
  bool IsMirrored() const override { return true; }
};

void ShowWorld(TWindowDim& Dim, int W, int H, double Angle) {
  if (Angle != 0.0) Dim.SetAngle(Angle);
  Dim.X1 = 0;
  Dim.Y1 = 0;
  Dim.X2 = H;
  Dim.Y2 = W;
  Dim.SetDeviceSize(W, H);
}

// The origin that puts the part's top left pixel on the device point D.
TRealPoint OriginFor(const TWindowDim& Dim, TPoint D, const TRect& Part) {
  const TRealPoint corner = Dim.DeviceToWorldPt(D);
  const TRealPoint origin{corner.X - (Dim.Height - Part.Top) / Dim.ScaleX, corner.Y - Part.Left / Dim.ScaleY};
  const TRealPoint back{origin.X + (Dim.Height - Part.Top) / Dim.ScaleX, origin.Y + Part.Left / Dim.ScaleY};
  EXPECT_EQ(Dim.WorldToDevicePt(back), D);
  return origin;
}

// A 40 x 30 white image surface, one pixel a world unit.
struct TSurface {
  explicit TSurface(bool Mirrored = false, double Angle = 0.0) : bitmap(40, 30, kGround) {
    dim = Mirrored ? std::make_unique<TMirroredDim>() : std::make_unique<TWindowDim>();
    ShowWorld(*dim, 40, 30, Angle);
    canvas = std::make_unique<TRealCanvas>(&bitmap.Canvas(), dim.get(), nullptr);
  }
  void Draw(TRasterBase& Raster, const TPicture& P, TPoint D) {
    Raster.DrawMonoRaster(*canvas, OriginFor(*dim, D, P.Part), P.Bits, P.RowBytes, P.Part);
  }
  platform::TBitmap bitmap;
  std::unique_ptr<TWindowDim> dim;
  std::unique_ptr<TRealCanvas> canvas;
};

TEST(DrawMonoRaster, SetPixelsTakeTheColourAndClearOnesLeaveTheCanvas) {
  const TPicture p = Picture({"#..#......", ".##......#", "#........#"});
  for (bool mirrored : {false, true}) {
    TSurface s(mirrored);
    const TPoint d{mirrored ? 20 : 5, 4};
    s.bitmap.Canvas().SetPixel(d.X + (mirrored ? -1 : 1), d.Y, platform::clLime);  // under a clear bit
    TTestRaster raster(kRasterColour);
    s.Draw(raster, p, d);
    EXPECT_EQ(Painted(s.bitmap), Expected(p, d, mirrored)) << (mirrored ? "mirrored" : "plain");
    EXPECT_EQ(s.bitmap.Pixel(d.X + (mirrored ? -1 : 1), d.Y), platform::clLime);
    EXPECT_EQ(Painted(s.bitmap).size() + Painted(s.bitmap, kGround).size() + 1, 40u * 30u);
    EXPECT_EQ(s.bitmap.Canvas().Brush().Color, platform::clWhite) << "the canvas's brush put back";
  }
  // A part further inside the raster: only its own pixels, from its own
  // corner.
  TSurface s;
  TPicture part = Picture({"##", "#."});
  part.Part = {7, 3, 8, 4};
  TTestRaster raster(kRasterColour);
  s.Draw(raster, part, {10, 10});
  EXPECT_EQ(Painted(s.bitmap), (Pixels{{10, 10}, {11, 10}, {10, 11}}));
}

// On a view turned by 30 degrees each set pixel lands at the truncated turned
// position with the neighbours the fractions ask for (the horizontal ones
// negated on mirrored output). cos 30 = 0.866, sin 30 = 0.5.
TEST(DrawMonoRaster, TurnedPixelsFillTheirEdgeNeighbours) {
  struct Case {
    int J, I;
    bool Mirrored;
    Pixels Offsets;
  };
  const Case cases[] = {
      {3, 0, false, {{2, 1}}},             // (2.598, 1.5): no neighbour
      {1, 0, false, {{0, 0}, {1, 0}}},     // x fraction 0.866: the right one
      {1, 0, true, {{0, 0}, {-1, 0}}},     // mirrored: the left one
      {0, 1, false, {{0, 0}, {0, 1}}},     // (-0.5, 0.866): the lower one
      {3, 5, false, {{0, 5}, {-1, 5}, {0, 6}}},  // (0.098, 5.830): the left and the lower one
      {3, 5, true, {{0, 5}, {1, 5}, {0, 6}}},    // mirrored: the right and the lower one
      {1, 2, false, {{0, 2}, {1, 2}}},     // x -0.134: the right one
      {1, 2, true, {{0, 2}, {-1, 2}}},     // mirrored
      {3, 7, false, {{0, 7}, {-1, 7}}},    // x -0.902: the left one
      {2, 1, false, {{1, 1}, {1, 2}}},     // y fraction 0.866: the lower one
  };
  for (const Case& k : cases) {
    TSurface s(k.Mirrored, std::numbers::pi / 6);
    const TPoint d{20, 12};
    TTestRaster raster(kRasterColour);
    s.Draw(raster, OnePixel(k.J, k.I), d);
    Pixels expected;
    for (auto [x, y] : k.Offsets) expected.insert({d.X + x, d.Y + y});
    EXPECT_EQ(Painted(s.bitmap), expected) << k.J << "," << k.I << (k.Mirrored ? " mirrored" : "");
  }
}

TEST(DrawMonoRaster, ATurnedPixelOutsideTheClientAreaGoesWithItsNeighbours) {
  // (1, 2) turned lands on (x0, y0 + 2) with its right neighbour.
  TTestRaster raster(kRasterColour);
  TSurface inside(false, std::numbers::pi / 6);
  inside.Draw(raster, OnePixel(1, 2), {0, 12});
  EXPECT_EQ(Painted(inside.bitmap), (Pixels{{0, 14}, {1, 14}}));
  TSurface outside(false, std::numbers::pi / 6);
  outside.Draw(raster, OnePixel(1, 2), {-1, 12});
  EXPECT_TRUE(Painted(outside.bitmap).empty()) << "the neighbour at x 0 is dropped with its pixel";
}

TEST(DrawMonoRaster, AnAbortedTurnedDrawingUnlocksTheCanvasAndPaintsNothing) {
  TSurface s(false, std::numbers::pi / 6);
  TTestRaster raster(kRasterColour);
  s.canvas->SetAbort(true);
  EXPECT_THROW(s.Draw(raster, OnePixel(1, 1), {20, 12}), EAbortDraw);
  bool locked = false;
  std::thread other([&] {
    locked = s.bitmap.Canvas().TryLock();
    if (locked) s.bitmap.Canvas().Unlock();
  });
  other.join();
  EXPECT_TRUE(locked) << "the canvas lock was given back";
  EXPECT_TRUE(Painted(s.bitmap).empty());
}

TEST(DrawMonoRaster, BitsShorterThanThePartAreRefused) {
  TSurface s;
  TTestRaster raster(kRasterColour);
  const std::vector<std::uint8_t> bits(3, 0xFF);
  EXPECT_THROW(raster.DrawMonoRaster(*s.canvas, {0, 0}, bits, 2, TRect{0, 0, 15, 1}), EInternalError);
  EXPECT_THROW(raster.DrawMonoRaster(*s.canvas, {0, 0}, bits, 2, TRect{0, 0, 16, 0}), EInternalError)
      << "a row wider than its bytes";
}

// A canvas that prints onto the printer's page.
class TPaperCanvas : public TRealCanvas {
public:
  using TRealCanvas::TRealCanvas;
  bool IsPrinting() const override { return true; }
};

// On paper the picture is the same whether it goes in one transfer or, with
// "Punktowy wydruk rastra", pixel by pixel.
TEST(DrawMonoRaster, PrintsTheSamePictureWithAndWithoutPointPrint) {
  // 240 x 120: blocks of 60 pixels, set where the block's column and row
  // add up to an even number.
  std::vector<std::string> rows(120, std::string(240, '.'));
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 240; ++x)
      if ((x / 60 + y / 60) % 2 == 0) rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
  const TPicture p = Picture(rows);
  for (bool pointPrint : {false, true}) {
    ScratchFolder dir;
    platform::TPrinterSettings printerSettings;
    printerSettings.OutputFile = dir / "raster.pdf";
    platform::TPrinter printer(printerSettings);  // 600 dots per inch
    ASSERT_TRUE(printer.BeginDoc());
    TWindowDim dim;
    ShowWorld(dim, printer.Canvas().Width(), printer.Canvas().Height(), 0.0);
    TPaperCanvas canvas(&printer.Canvas(), &dim, nullptr);
    TConfig settings;
    settings.PointRasterPrint = pointPrint;
    TTestRaster raster(platform::clBlack, &settings);
    raster.DrawMonoRaster(canvas, OriginFor(dim, {600, 600}, p.Part), p.Bits, p.RowBytes, p.Part);
    ASSERT_TRUE(printer.EndDoc());
    const pdftest::TGreyPage page = pdftest::Render(printerSettings.OutputFile, 1, 150, dir / "strona");
    // 150 dots per inch: a quarter of the printer's dots.
    for (int by = 0; by < 2; ++by)
      for (int bx = 0; bx < 4; ++bx)
        EXPECT_EQ(page.Dark((600 + 60 * bx + 30) / 4, (600 + 60 * by + 30) / 4), (bx + by) % 2 == 0)
            << "block " << bx << "," << by << (pointPrint ? " point print" : "");
    EXPECT_FALSE(page.Dark(100, 100));
    EXPECT_FALSE(page.Dark((600 + 240 + 20) / 4, (600 + 30) / 4));
  }
}

}  // namespace
