// The precision fit of a tiled raster: the point-in-square test, a target
// tile outside every square, pixels mapped outside the old raster, the
// extent with and without the ring, the whole fit through a grid of
// crossings with its questions, and a compression failure while resampling
// that leaves everything as it was.
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "rasters/common/tiledfit.h"
#include "rasters/common/tiledkind.h"
#include "rasters/fit/fittransform.h"
#include "rasters/fit/precisionfit.h"

namespace precisionfittest {

using platform::TScriptedResponder;
using tiledfit::LevelPixels;
using tiledfit::SetLevel0;
using tiledfit::TFitTestRaster;

// Gives 1 to 251, so a pixel never equals the 0 that untouched tiles hold. One step right changes
// the value by 7 and one step down by 13 (modulo 251), so resampling that is off by a single pixel
// shows up in the comparisons.
std::uint8_t Value(std::uint32_t X, std::uint32_t Y) { return static_cast<std::uint8_t>((X * 7 + Y * 13) % 251 + 1); }

// A fitted square whose similarity is the shift (Dx, Dy) from the source
// to the target and whose target is the square [X0, X0 + Side]^2.
TPrecisionSquare ShiftSquare(std::int32_t X0, std::int32_t Y0, std::int32_t Side, std::int32_t Dx, std::int32_t Dy) {
  TPrecisionSquare sq;
  // The similarity runs from source to target, so a positive Dx moves the picture right: a target
  // pixel X takes the source pixel X - Dx.
  sq.C1 = Dx;
  sq.C2 = Dy;
  sq.Fitted = true;
  // The corners are source pixels, hence target minus shift. ShiftSquare(0, 0, 16, 8, 0) yields X
  // from -8 to 8, so target columns 0 to 7 map to source columns -8 to -1, outside the raster.
  const TPoint a{X0 - Dx, Y0 - Dy}, b{X0 + Side - Dx, Y0 - Dy}, c{X0 + Side - Dx, Y0 + Side - Dy},
      d{X0 - Dx, Y0 + Side - Dy};
  // The four edges must form a closed outline, each starting where the previous one ends, because
  // the inside test rests on counting crossed edges.
  sq.Edges = {TSquareEdge{0, a, b}, TSquareEdge{0, b, c}, TSquareEdge{0, c, d}, TSquareEdge{0, d, a}};
  return sq;
}

// Only values that occur get a key, which is what makes the map comparable with the one from
// Counts.
std::map<std::uint8_t, std::uint32_t> Histogram(const std::vector<std::uint8_t>& Pixels) {
  std::map<std::uint8_t, std::uint32_t> h;
  for (std::uint8_t p : Pixels) ++h[p];
  return h;
}

// Zero counts are left out to match Histogram. The palette index serves as the pixel value and
// must fit a byte, so this suits palettes of at most 256 entries.
std::map<std::uint8_t, std::uint32_t> Counts(const TNewRaster& Raster) {
  std::map<std::uint8_t, std::uint32_t> h;
  for (std::size_t i = 0; i < Raster.Palette.Entries.size(); ++i)
    if (Raster.Palette.Entries[i].PixelCount != 0)
      h[static_cast<std::uint8_t>(i)] = Raster.Palette.Entries[i].PixelCount;
  return h;
}

TEST(TiledPrecisionFit, APointIsInsideWhenAnOddNumberOfEdgesCrossItsRowToItsRight) {
  TTargetSquare sq;
  sq.Fitted = true;
  // The outline of the square 0..16 both ways. The two horizontal edges never count as crossings;
  // only those at X = 0 and X = 16 do.
  sq.Edges = {std::array<TPoint, 2>{TPoint{0, 0}, TPoint{16, 0}}, {TPoint{16, 0}, TPoint{16, 16}},
              {TPoint{16, 16}, TPoint{0, 16}}, {TPoint{0, 16}, TPoint{0, 0}}};
  struct Case {
    double x, y;
    bool inside;
  };
  // The left and top borders belong to the square, the right and bottom ones do not. At (0, 8)
  // only the edge X = 16 lies to the right, one crossing, inside; at (-1, 8) both do, two
  // crossings, outside; at (16, 8) none does.
  const std::vector<Case> cases = {
      {8, 8, true},   {0, 8, true},    {16, 8, false},  {-1, 8, false}, {8, 0, true},
      {8, 16, false}, {8, -0.1, false}, {15.9, 15.9, true},
  };
  for (const Case& c : cases) EXPECT_EQ(PointInSquare(c.x, c.y, sq), c.inside) << c.x << "," << c.y;
  sq.Fitted = false;
  EXPECT_FALSE(PointInSquare(8, 8, sq)) << "a square without a transformation holds nothing";
}

TEST(TiledPrecisionFit, TilesWithoutASquareKeepTheirFillAndPixelsOutsideTheRasterTakeIt) {
  struct Case {
    std::uint8_t bits;
    std::uint32_t fill;
  };
  for (const Case& c : {Case{1, 1}, Case{8, 9}, Case{24, 0x030201}}) {
    TRasterReader reader;
    TFitTestRaster raster("a.tvn", 0, SmallHeader(c.bits, 32, 32, 16), reader);
    if (c.bits == 8) {
      raster.Palette.Entries.resize(256);
      // Stale counts on purpose: the comparison at the end holds only if resampling starts
      // counting afresh instead of adding to these.
      for (auto& e : raster.Palette.Entries) e.PixelCount = 1000;
    }
    SetLevel0(raster, 32, 32, Value);
    // Must be read before Resample, which replaces the pixels of level 0.
    const std::vector<std::uint8_t> source = LevelPixels(raster, 0);
    // One square over target tile (0, 0), its pixels 8 columns right of
    // their source.
    raster.Squares = {ShiftSquare(0, 0, 16, 8, 0)};
    raster.SquareCount = 1;
    raster.Resample(true, 32, 32, c.fill);

    ASSERT_EQ(raster.Header.Width, 32u);
    const std::vector<std::uint8_t> pixels = LevelPixels(raster, 0);
    // LevelPixels hands out one byte per pixel for 1-bit rasters too, so only 24 bits needs three.
    const std::size_t bpp = c.bits == 24 ? 3 : 1;
    for (std::uint32_t y = 0; y < 32; ++y)
      for (std::uint32_t x = 0; x < 32; ++x)
        for (std::size_t b = 0; b < bpp; ++b) {
          std::uint8_t want = 0;
          if (x < 16 && y < 16) {
            // Inside the square, columns 8 to 15 show source columns 0 to 7. Columns 0 to 7 have
            // no source and take the fill, low byte first: 0x030201 gives 1, 2, 3. A 1-bit raster
            // shows 0 there even though its fill is 1.
            if (x >= 8) want = source[(y * 32 + x - 8) * bpp + b];
            else if (c.bits != 1) want = static_cast<std::uint8_t>(c.fill >> (8 * b));
          } else if (c.bits == 8) {
            // The three tiles without a square hold the fill only at 8 bits; at 1 and 24 bits they
            // stay 0.
            want = static_cast<std::uint8_t>(c.fill);
          }
          ASSERT_EQ(pixels[(y * 32 + x) * bpp + b], want) << int{c.bits} << " bits at " << x << "," << y;
        }
    if (c.bits == 8) {
      // Only the tile that found a square is counted.
      std::vector<std::uint8_t> counted;
      for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x) counted.push_back(pixels[y * 32 + x]);
      EXPECT_EQ(Counts(raster), Histogram(counted));
    }
    EXPECT_DOUBLE_EQ(raster.Squares[0].P, 1.0) << "the inverse coefficients replace P and Q";
  }
}

TEST(TiledPrecisionFit, TheExtentIsTheFrameWidenedByOneSquareUnlessCut) {
  TRasterReader reader;
  TFitTestRaster raster("a.tvn", 0, SmallHeader(8, 32, 32, 16), reader);
  raster.Header.Y1 = 100;
  raster.Header.X1 = 200;
  raster.Header.Y2 = 300;
  raster.Header.X2 = 400;
  raster.Grid.LastRow = 4;
  raster.Grid.LastColumn = 2;
  raster.ExtentFromFrame(true);
  EXPECT_EQ((std::vector<double>{raster.Header.RealY1, raster.Header.RealX1, raster.Header.RealY2,
                                 raster.Header.RealX2}),
            (std::vector<double>{100, 200, 300, 400}));
  // Every side moves out by 50, which is 200 / 4, the frame's side over LastRow. LastColumn would
  // give 200 / 2 = 100, so one step serves both axes.
  raster.ExtentFromFrame(false);
  EXPECT_EQ((std::vector<double>{raster.Header.RealY1, raster.Header.RealX1, raster.Header.RealY2,
                                 raster.Header.RealX2}),
            (std::vector<double>{50, 150, 350, 450}));
}

// A 64 x 64 raster with a grid of 3 x 3 crossings 24 pixels apart from
// pixel (8, 8), its corners picked at the raster's corners.
void SetGrid(TNewRaster& Raster) {
  Raster.Palette.Entries.resize(256);
  SetLevel0(Raster, 64, 64, Value);
  // The crossings lie at 8, 32 and 56 both ways, giving 2 x 2 squares over 48 x 48 pixels. The
  // first index of At steps X, the second Y.
  for (int r = 0; r <= 2; ++r)
    for (int c = 0; c <= 2; ++c) Raster.Grid.At(r, c) = TPoint{8 + 24 * r, 8 + 24 * c};
  Raster.Grid.LastRow = 2;
  Raster.Grid.LastColumn = 2;
  Raster.CornerPixels = {TPoint{0, 64}, TPoint{0, 0}, TPoint{64, 0}, TPoint{64, 64}};
}

TEST(TiledPrecisionFit, TheGridResamplesTheRasterOntoItsSquares) {
  struct Case {
    int cutAnswer;
    std::uint32_t size;
    std::int32_t shift;  // source = target + shift
    std::vector<double> extent;
  };
  // Cut, the target is the grid itself: 2 x 24 = 48 pixels starting at source pixel 8. Uncut, a
  // ring of one square adds 24 on each side: 96 pixels starting at 8 - 24 = -16. The extent grows
  // likewise by 64 / 2 = 32 map units.
  const std::vector<Case> cases = {
      {platform::IDYES, 48, 8, {0, 0, 64, 64}},
      {platform::IDNO, 96, -16, {-32, -32, 96, 96}},
  };
  for (const Case& c : cases) {
    TRasterReader reader;
    TFitTestRaster raster("a.tvn", 0, SmallHeader(8, 64, 64, 16), reader);
    SetGrid(raster);
    raster.Background = 5;
    auto form = platform::MakeForm<platform::TForm>();
    platform::Application().SetMainForm(form.get());
    TScriptedResponder responder;
    // Answers are used up in the order queued: first the cut, then the fit.
    responder.AnswerMessageBox(c.cutAnswer);
    responder.AnswerMessageBox(platform::IDYES);
    const bool done = raster.PrecisionFit();
    // Cleared before the first ASSERT, since a failing one leaves the test and destroys the form
    // while the application would still point to it.
    platform::Application().SetMainForm(nullptr);
    ASSERT_TRUE(done);
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[0].text, "Obcięcie do ramki ?");
    EXPECT_EQ(responder.Shown()[0].flags, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
    EXPECT_EQ(responder.Shown()[1].text, "Średni błąd: 0.00 m\r\nDokonać wpasowania ?");
    EXPECT_EQ(raster.Header.FitKind, kFitKindPrecision);
    EXPECT_EQ(raster.Header.Quality, 0.0);
    ASSERT_EQ(raster.Header.Width, c.size);
    ASSERT_EQ(raster.Header.Height, c.size);
    EXPECT_EQ((std::vector<double>{raster.Header.RealY1, raster.Header.RealX1, raster.Header.RealY2,
                                   raster.Header.RealX2}),
              c.extent);
    EXPECT_GT(raster.Levels.size(), 1u) << "the coarser levels rebuilt";
    const std::vector<std::uint8_t> pixels = LevelPixels(raster, 0);
    for (std::uint32_t y = 0; y < c.size; ++y)
      for (std::uint32_t x = 0; x < c.size; ++x) {
        // Signed arithmetic is needed: uncut, target 0 maps to -16 and takes the background 5,
        // target 16 maps to 0, and target 80 maps to 64, again background.
        const std::int32_t sx = static_cast<std::int32_t>(x) + c.shift, sy = static_cast<std::int32_t>(y) + c.shift;
        const std::uint8_t want = sx >= 0 && sy >= 0 && sx < 64 && sy < 64
                                      ? Value(static_cast<std::uint32_t>(sx), static_cast<std::uint32_t>(sy))
                                      : 5;
        ASSERT_EQ(pixels[y * c.size + x], want) << x << "," << y;
      }
    EXPECT_EQ(Counts(raster), Histogram(pixels)) << "every tile found a square: every pixel counted";
    EXPECT_TRUE(form->Enabled());
    ASSERT_FALSE(raster.MainFormEnabled.empty());
    EXPECT_FALSE(raster.MainFormEnabled.front()) << "the main form is disabled while resampling";
  }
}

TEST(TiledPrecisionFit, DecliningAQuestionOrTheBackgroundChangesNothing) {
  struct Case {
    const char* what;
    std::vector<int> answers;
    bool background;
  };
  // The last case agrees to both questions, so the missing background alone must stop the fit.
  const std::vector<Case> cases = {
      {"cancel at the cut", {platform::IDCANCEL}, true},
      {"no to the fit", {platform::IDYES, platform::IDNO}, true},
      {"no background", {platform::IDNO, platform::IDYES}, false},
  };
  for (const Case& c : cases) {
    TRasterReader reader;
    TFitTestRaster raster("a.tvn", 0, SmallHeader(8, 64, 64, 16), reader);
    SetGrid(raster);
    raster.GiveBackground = c.background;
    const tvn::TTvnHeader header = raster.Header;
    const std::vector<std::uint8_t> data = raster.Levels[0]->Data;
    TScriptedResponder responder;
    for (int a : c.answers) responder.AnswerMessageBox(a);
    EXPECT_FALSE(raster.PrecisionFit()) << c.what;
    EXPECT_EQ(raster.Header, header) << c.what;
    EXPECT_EQ(raster.Levels[0]->Data, data) << c.what;
    // No answer may be left over: this proves the fit got as far as the intended question and did
    // not stop earlier.
    EXPECT_EQ(responder.Pending(), 0) << c.what;
  }
}

TEST(TiledPrecisionFit, ACompressionFailureWhileResamplingLeavesTheRasterAsItWas) {
  TRasterReader reader;
  TFitTestRaster raster("a.tvn", 0, SmallHeader(8, 64, 64, 16), reader);
  SetGrid(raster);
  // 256 entries of 16 add up to the 4096 pixels of 64 x 64. Nonzero counts reveal a palette that
  // was cleared and not restored.
  for (auto& e : raster.Palette.Entries) e.PixelCount = 16;
  // Kind and quality differ from what a finished precision fit writes (kFitKindPrecision and 0.0),
  // so a value set too early would be noticed.
  raster.Header.FitKind = kFitKindCorners;
  raster.Header.Quality = 0.25;
  // The cut target of 48 x 48 has nine tiles of 16 x 16, so the failure falls in the middle of the
  // work, with some tiles already done.
  raster.FailAfter = 3;
  const tvn::TTvnHeader header = raster.Header;
  const tvn::TPaletteBlock palette = raster.Palette;
  const std::vector<std::uint8_t> data = raster.Levels[0]->Data;
  auto form = platform::MakeForm<platform::TForm>();
  platform::Application().SetMainForm(form.get());
  TScriptedResponder responder;
  responder.AnswerMessageBox(platform::IDYES);
  responder.AnswerMessageBox(platform::IDYES);
  try {
    raster.PrecisionFit();
    ADD_FAILURE() << "the failure was not raised";
  } catch (const ETvError& e) {
    EXPECT_STREQ(e.what(), "Błąd podczas kompresji");
  }
  platform::Application().SetMainForm(nullptr);
  EXPECT_TRUE(form->Enabled()) << "the main form enabled again";
  // Compression is exempt from the check: it is set to the saved value first, so that the
  // comparison judges only the other header fields.
  raster.Header.Compression = header.Compression;
  EXPECT_EQ(raster.Header, header) << "fit kind, quality, size and placement as they were";
  EXPECT_EQ(raster.Palette, palette) << "the pixel counts as they were";
  ASSERT_EQ(raster.Levels.size(), 1u);
  EXPECT_EQ(raster.Levels[0]->Data, data);
}

}  // namespace precisionfittest
