// The tiled raster's geometric operations: the quarter turns and the
// mirror with their placement, the cut to a map rectangle, the fit by the
// sheet's corners answered yes, no and cancel (upright and turned), and the
// mean error of a points fit with too few points.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/common/tiledfit.h"
#include "rasters/common/tiledkind.h"
#include "rasters/fit/fittransform.h"

namespace tiledfittest {

using platform::TScriptedResponder;
using tiledfit::LevelPixels;
using tiledfit::SetLevel0;
using tiledfit::TFitTestRaster;

// Values run from 1 to 251, so no source pixel is 0. One column to the right adds 7 and one row
// down adds 13, modulo 251, so a shifted, swapped or mirrored read shows up: Value(39, 0) is 273 %
// 251 + 1 = 23, Value(39, 23) is 572 % 251 + 1 = 71.
std::uint8_t Value(std::uint32_t X, std::uint32_t Y) { return static_cast<std::uint8_t>((X * 7 + Y * 13) % 251 + 1); }

// Y comes before X, as in Place and TMapRect. Y runs along the columns and X up the rows, so Y2 -
// Y1 goes with the pixel width and X2 - X1 with the height. Tests compare these doubles exactly,
// which is why they use whole numbers.
std::vector<double> Extent(const TNewRaster& R) {
  return {R.Header.RealY1, R.Header.RealX1, R.Header.RealY2, R.Header.RealX2};
}
std::vector<double> Frame(const TNewRaster& R) { return {R.Header.Y1, R.Header.X1, R.Header.Y2, R.Header.X2}; }

// Sets the extent and the frame to the same rectangle; a test that needs them apart changes the
// header afterwards. The pixel size follows from the rectangle and the level's size, so most tests
// here pass one map unit per pixel.
void Place(TNewRaster& R, double Y1, double X1, double Y2, double X2) {
  R.Header.RealY1 = R.Header.Y1 = Y1;
  R.Header.RealX1 = R.Header.X1 = X1;
  R.Header.RealY2 = R.Header.Y2 = Y2;
  R.Header.RealX2 = R.Header.X2 = X2;
}

// 3000 x 2000 pixels cover 300 x 200 map units. After the turn the corner (1000, 5000) stays and
// the sides swap to 200 x 300, giving 1200 and 5300 as the far edges.
TEST(TiledTurn, AQuarterTurnKeepsTheSouthWestCornerAndSwapsTheSizes) {
  TRasterReader reader;
  TFitTestRaster raster("a.tvn", 0, SmallHeader(8, 3000, 2000, 256), reader);
  SetLevel0(raster, 3000, 2000, Value);
  Place(raster, 1000, 5000, 1300, 5200);
  raster.Rotate90();
  ASSERT_EQ(raster.Header.Width, 2000u);
  ASSERT_EQ(raster.Header.Height, 3000u);
  EXPECT_EQ(Extent(raster), (std::vector<double>{1000, 5000, 1200, 5300}));
  EXPECT_EQ(Frame(raster), (std::vector<double>{1000, 5000, 1200, 5300}));
  EXPECT_GT(raster.Levels.size(), 1u) << "the coarser levels rebuilt";
  // Clockwise: the old bottom-left pixel is the new top-left one.
  const std::vector<std::uint8_t> pixels = LevelPixels(raster, 0);
  // Samples the six million pixels in steps of 7 rows and 5 columns. New pixel (c, r) comes from
  // old column r and old row 1999 - c.
  for (std::uint32_t r = 0; r < 3000; r += 7)
    for (std::uint32_t c = 0; c < 2000; c += 5)
      ASSERT_EQ(pixels[std::size_t{r} * 2000 + c], Value(r, 1999 - c)) << c << "," << r;
  EXPECT_EQ(pixels[0], Value(0, 1999));
  // The steps above miss the last row and column (2999 % 7 is 3, 1999 % 5 is 4), so the far corner
  // is checked on its own: it was the old top-right pixel.
  EXPECT_EQ(pixels[std::size_t{2999} * 2000 + 1999], Value(2999, 0));
}

// The turns of each case add up to no change, so pixels, width and extent must all come back. The
// raster is 40 x 24, not square, so a quarter turn that forgot to swap the sizes would be noticed.
TEST(TiledTurn, TurningBackGivesThePixelsAndPlacementBack) {
  struct Case {
    const char* what;
    std::vector<TRasterTurn> turns;
  };
  const std::vector<Case> cases = {
      {"180 twice", {TRasterTurn::Rotate180, TRasterTurn::Rotate180}},
      {"mirror twice", {TRasterTurn::Mirror, TRasterTurn::Mirror}},
      {"90 four times",
       {TRasterTurn::Rotate90, TRasterTurn::Rotate90, TRasterTurn::Rotate90, TRasterTurn::Rotate90}},
      {"90 then 270", {TRasterTurn::Rotate90, TRasterTurn::Rotate270}},
  };
  for (const Case& c : cases) {
    TRasterReader reader;
    TFitTestRaster raster("a.tvn", 0, SmallHeader(8, 40, 24, 16), reader);
    SetLevel0(raster, 40, 24, Value);
    Place(raster, 10, 20, 50, 44);
    const std::vector<std::uint8_t> before = LevelPixels(raster, 0);
    // The result is also looked at after the first turn, because a Turn that did nothing would
    // pass the round trip too.
    for (std::size_t i = 0; i < c.turns.size(); ++i) {
      ASSERT_TRUE(raster.Turn(c.turns[i])) << c.what;
      if (i == 0 && c.turns[0] == TRasterTurn::Rotate180) {
        EXPECT_EQ(LevelPixels(raster, 0)[0], Value(39, 23)) << "turned once";
        EXPECT_EQ(Extent(raster), (std::vector<double>{10, 20, 50, 44})) << "half a turn keeps the placement";
      }
      // The mirror swaps left and right: the first pixel now comes from the last column of the
      // same row.
      if (i == 0 && c.turns[0] == TRasterTurn::Mirror) {
        EXPECT_EQ(LevelPixels(raster, 0)[0], Value(39, 0));
      }
    }
    EXPECT_EQ(raster.Header.Width, 40u) << c.what;
    EXPECT_EQ(LevelPixels(raster, 0), before) << c.what;
    EXPECT_EQ(Extent(raster), (std::vector<double>{10, 20, 50, 44})) << c.what;
  }
}

TEST(TiledCut, ARectangleOverTheWholeRasterKeepsEveryPixelAndTheFrameBecomesTheExtent) {
  TRasterReader reader;
  TFitTestRaster raster("a.tvn", 0, SmallHeader(8, 40, 24, 16), reader);
  SetLevel0(raster, 40, 24, Value);
  Place(raster, 100, 200, 140, 224);
  // The frame now differs from the extent, so the later comparison of the two proves that Cut
  // rewrote the frame.
  raster.Header.Y1 = 105;  // a frame inside the extent
  raster.Header.X2 = 220;
  const std::vector<std::uint8_t> before = LevelPixels(raster, 0);
  // The area reaches past the raster on all four sides. It is clipped to the raster, so the extent
  // stays at 100..140 by 200..224 and no empty margin is added.
  ASSERT_TRUE(raster.Cut(TMapRect{90, 190, 150, 230}));
  EXPECT_EQ(raster.Header.Width, 40u);
  EXPECT_EQ(raster.Header.Height, 24u);
  EXPECT_EQ(LevelPixels(raster, 0), before);
  EXPECT_EQ(Extent(raster), (std::vector<double>{100, 200, 140, 224}));
  EXPECT_EQ(Frame(raster), Extent(raster));

  // A part: columns 10..29, rows 4..15 of the 40 x 24 pixels.
  ASSERT_TRUE(raster.Cut(TMapRect{110, 208, 130, 220}));
  // One unit is one pixel and rows count down from X = 224. Y 110..130 gives columns 10 to 29,
  // hence width 20; X 208..220 gives rows 224 - 220 = 4 to 224 - 208 - 1 = 15, hence height 12.
  ASSERT_EQ(raster.Header.Width, 20u);
  ASSERT_EQ(raster.Header.Height, 12u);
  EXPECT_EQ(LevelPixels(raster, 0)[0], Value(10, 4));
  EXPECT_EQ(Extent(raster), (std::vector<double>{110, 208, 130, 220}));
}

TEST(TiledCut, ARectangleOutsideTheRasterIsRefused) {
  TRasterReader reader;
  TFitTestRaster raster("a.tvn", 0, SmallHeader(8, 40, 24, 16), reader);
  SetLevel0(raster, 40, 24, Value);
  Place(raster, 100, 200, 140, 224);
  const tvn::TTvnHeader header = raster.Header;
  const std::vector<std::uint8_t> data = raster.Levels[0]->Data;
  // The first area lies far from the raster. The second only touches its edge at Y = 140, and a
  // shared edge with no width counts as outside.
  for (const TMapRect& area : {TMapRect{0, 0, 50, 50}, TMapRect{140, 200, 160, 224}}) {
    TScriptedResponder responder;
    // The answer is queued before Cut, since the message box comes up inside that call.
    responder.AnswerMessageBox(platform::IDOK);
    EXPECT_FALSE(raster.Cut(area));
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, "Wskazany obszar do obcięcia znajduje się poza rastrem");
    EXPECT_EQ(responder.Shown()[0].flags, platform::MB_OK | platform::MB_ICONERROR);
  }
  // Compared after both refusals, against copies taken before the first, so neither may leave a
  // trace.
  EXPECT_EQ(raster.Header, header);
  EXPECT_EQ(raster.Levels[0]->Data, data);
}

// The corners enclose the sheet in pixels and the frame gives its place on the map. In the upright
// cases 48 x 32 pixels match 48 x 32 units; yes keeps just that box, while no keeps the 8 pixels
// around it as well, so the extent grows from 100, 200, 148, 232 to 92, 192, 156, 240.
TEST(TiledFitByCorners, TheAnswerDecidesBetweenTheCornersBoxAndTheWholeRaster) {
  struct Case {
    const char* what;
    std::array<TPoint, 4> corners;  // south-west, north-west, north-east, south-east
    std::vector<double> frame;
    int answer;
    std::uint32_t width, height;
    // These give the source pixel expected at output column C and row R. The result may fall
    // outside the source: in the turned case row 0 asks for column 64 - 0 = 64, one past the last,
    // so that whole row must be background, and row 63 reads column 1.
    std::function<std::int32_t(std::int32_t C, std::int32_t R)> sourceColumn, sourceRow;
    std::vector<double> extent;
  };
  const std::vector<Case> cases = {
      {"upright, cut",
       {TPoint{8, 40}, TPoint{8, 8}, TPoint{56, 8}, TPoint{56, 40}},
       {100, 200, 148, 232},
       platform::IDYES,
       48,
       32,
       [](auto C, auto) { return C + 8; },
       [](auto, auto R) { return R + 8; },
       {100, 200, 148, 232}},
      {"upright, whole",
       {TPoint{8, 40}, TPoint{8, 8}, TPoint{56, 8}, TPoint{56, 40}},
       {100, 200, 148, 232},
       platform::IDNO,
       64,
       48,
       [](auto C, auto) { return C; },
       [](auto, auto R) { return R; },
       {92, 192, 156, 240}},
      // North points to the image's right: the sheet stands up turned a
      // quarter counterclockwise.
      {"north to the right, cut",
       {TPoint{0, 0}, TPoint{64, 0}, TPoint{64, 48}, TPoint{0, 48}},
       {0, 0, 48, 64},
       platform::IDYES,
       48,
       64,
       [](auto, auto R) { return 64 - R; },
       [](auto C, auto) { return C; },
       {0, 0, 48, 64}},
  };
  for (const Case& c : cases) {
    TRasterReader reader;
    TFitTestRaster raster("a.tvn", 0, SmallHeader(8, 64, 48, 16), reader);
    SetLevel0(raster, 64, 48, Value);
    // FitByCorners matches the corner pixels to this frame, so it has to be placed before the
    // call.
    Place(raster, c.frame[0], c.frame[1], c.frame[2], c.frame[3]);
    raster.CornerPixels = c.corners;
    raster.Background = 3;
    TScriptedResponder responder;
    responder.AnswerMessageBox(c.answer);
    ASSERT_TRUE(raster.FitByCorners()) << c.what;
    ASSERT_EQ(responder.Shown().size(), 1u);
    // The error is zero because the corner rectangle and the frame have equal sides, also in the
    // turned case, where 64 pixels towards north meet 64 units.
    EXPECT_EQ(responder.Shown()[0].text, "Średni błąd: 0.00 m\r\nObcięcie do ramki ?");
    EXPECT_EQ(responder.Shown()[0].flags, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
    EXPECT_EQ(raster.Header.FitKind, kFitKindCorners);
    EXPECT_EQ(raster.Header.Quality, 0.0);
    ASSERT_EQ(raster.Header.Width, c.width) << c.what;
    ASSERT_EQ(raster.Header.Height, c.height) << c.what;
    EXPECT_EQ(Extent(raster), c.extent) << c.what;
    const std::vector<std::uint8_t> pixels = LevelPixels(raster, 0);
    for (std::uint32_t r = 0; r < c.height; ++r)
      for (std::uint32_t col = 0; col < c.width; ++col) {
        const std::int32_t sc = c.sourceColumn(static_cast<std::int32_t>(col), static_cast<std::int32_t>(r));
        const std::int32_t sr = c.sourceRow(static_cast<std::int32_t>(col), static_cast<std::int32_t>(r));
        // A source pixel outside the 64 x 48 raster has no value to copy, so the background set
        // above is expected there.
        const std::uint8_t want = sc >= 0 && sr >= 0 && sc < 64 && sr < 48
                                      ? Value(static_cast<std::uint32_t>(sc), static_cast<std::uint32_t>(sr))
                                      : 3;
        ASSERT_EQ(pixels[std::size_t{r} * c.width + col], want) << c.what << " at " << col << "," << r;
      }
  }
}

// Two ways to give up: cancel at the message box, or a yes followed by no background colour. The
// second case answers yes so that the missing colour alone can cause the refusal.
TEST(TiledFitByCorners, CancelOrNoBackgroundChangesNothing) {
  for (const bool background : {true, false}) {
    TRasterReader reader;
    TFitTestRaster raster("a.tvn", 0, SmallHeader(8, 64, 48, 16), reader);
    SetLevel0(raster, 64, 48, Value);
    Place(raster, 100, 200, 148, 232);
    raster.CornerPixels = {TPoint{8, 40}, TPoint{8, 8}, TPoint{56, 8}, TPoint{56, 40}};
    raster.GiveBackground = background;
    const tvn::TTvnHeader header = raster.Header;
    const std::vector<std::uint8_t> data = raster.Levels[0]->Data;
    TScriptedResponder responder;
    responder.AnswerMessageBox(background ? platform::IDCANCEL : platform::IDYES);
    EXPECT_FALSE(raster.FitByCorners());
    // The colour is asked for only after the box is answered: cancel leaves the count at 0, yes
    // brings it to 1.
    EXPECT_EQ(raster.ColorsPicked, background ? 0 : 1);
    EXPECT_EQ(raster.Header, header);
    EXPECT_EQ(raster.Levels[0]->Data, data);
    // The picked corners also survive a refusal.
    EXPECT_EQ(raster.CornerPixels[0], (TPoint{8, 40}));
  }
}

// A fit point at map (Y, X) picked at pixel (Column, Row).
std::unique_ptr<TPointFit> Point(double Y, double X, std::int32_t Column, std::int32_t Row, bool Active = true) {
  // The constructor takes X before Y, the reverse of this helper. The column goes to PointedY and
  // the row to PointedX, in keeping with Y running along the columns.
  auto p = std::make_unique<TPointFit>("p", X, Y, 0.0);
  p->PointedY = Column;
  p->PointedX = Row;
  p->Active = Active;
  // A leftover that is not zero, so a later residual of 0 proves that the computation wrote it.
  p->Residual = 9.0f;
  return p;
}

TEST(TiledFitByPoints, ASimilarityAnsweredYesFitsAndEveryRefusalChangesNothing) {
  // Pixel (c, r) of the 64 x 48 raster lies at map (c, 48 - r).
  const std::vector<std::pair<std::int32_t, std::int32_t>> square = {{8, 8}, {56, 8}, {56, 40}, {8, 40}};
  // Pixel (8, 8) gives map (8, 40). This is the placement the raster already has, so a right fit
  // moves nothing.
  const auto pointsAt = [](const std::vector<std::pair<std::int32_t, std::int32_t>>& Places) {
    TPointFitList points;
    for (const auto& [c, r] : Places) points.push_back(Point(c, 48 - r, c, r));
    return points;
  };
  struct Case {
    const char* what;
    std::uint8_t kind;
    std::vector<std::pair<std::int32_t, std::int32_t>> places;
    // Queued in this order before the fit. The affine and the shift on the square have none, as
    // they are expected to go through without a question.
    std::vector<int> answers;
    bool done;
    std::uint8_t fitKind;
  };
  const std::vector<Case> cases = {
      {"similarity, yes", kPointsFitSimilarity, square, {platform::IDYES}, true, kFitKindPoints},
      {"similarity, no", kPointsFitSimilarity, square, {platform::IDNO}, false, 0},
      {"affine of points on a line", kPointsFitAffine, {{8, 8}, {16, 16}, {24, 24}},
       {platform::IDOK, platform::IDOK}, false, 0},
      {"affine", kPointsFitAffine, square, {}, true, kFitKindAffine},
      {"shift", kPointsFitShift, square, {}, true, 0},
  };
  for (const Case& c : cases) {
    TRasterReader reader;
    TFitTestRaster raster("a.tvn", 0, SmallHeader(8, 64, 48, 16), reader);
    SetLevel0(raster, 64, 48, Value);
    Place(raster, 0, 0, 64, 48);
    // A value of its own, so that the header comparison catches a refused fit that had already
    // stored its error.
    raster.Header.Quality = 7.5;
    const tvn::TTvnHeader header = raster.Header;
    const std::vector<std::uint8_t> pixels = LevelPixels(raster, 0);
    const TPointFitList points = pointsAt(c.places);
    TScriptedResponder responder;
    for (int a : c.answers) responder.AnswerMessageBox(a);
    ASSERT_EQ(raster.FitByPoints(points, c.kind, nullptr), c.done) << c.what;
    // A refusal must also leave the single level alone, with no coarser ones built. The fitKind of
    // such a case is not looked at.
    if (!c.done) {
      EXPECT_EQ(raster.Header, header) << c.what << ": nothing changed";
      EXPECT_EQ(raster.Levels.size(), 1u) << c.what;
      continue;
    }
    EXPECT_EQ(raster.Header.FitKind, c.fitKind) << c.what;
    EXPECT_EQ(raster.Header.Width, 64u) << c.what;
    EXPECT_EQ(LevelPixels(raster, 0), pixels) << c.what << ": the points sit where the pixels are";
    // The extent may be off by up to one map unit, which is one pixel here.
    EXPECT_NEAR(raster.Header.RealY1, 0.0, 1.0) << c.what;
    EXPECT_NEAR(raster.Header.RealX2, 48.0, 1.0) << c.what;
    EXPECT_EQ(raster.Levels.size() > 1, c.kind != kPointsFitShift) << c.what << ": the shift does not generalize";
    if (c.kind == kPointsFitSimilarity) {
      EXPECT_EQ(responder.Shown().back().text, "Średni błąd: 0.00 m\r\nDokonać wpasowania ?");
      // The points span columns 8 to 56 and rows 8 to 40, so the frame becomes Y 8..56 and X 48 -
      // 40 = 8 to 48 - 8 = 40, while the extent still covers the whole raster.
      EXPECT_EQ(Frame(raster), (std::vector<double>{8, 8, 56, 40})) << "the frame round the points";
      EXPECT_EQ(Extent(raster), (std::vector<double>{0, 0, 64, 48}));
    }
  }
}

TEST(TiledComputeFitError, TooFewPointsGiveMinusOneAndChangeNothing) {
  TRasterReader reader;
  TFitTestRaster raster("a.tvn", 0, SmallHeader(8, 64, 48, 16), reader);
  SetLevel0(raster, 64, 48, Value);
  Place(raster, 0, 0, 64, 48);
  // Two marked records of the raster's own. ComputeFitError works on the list passed to it, and
  // these must be the same afterwards.
  raster.FitPoints.assign(2, TRasterFitPoint{1, 2, 3, 4, 5, 0});
  const tvn::TTvnHeader header = raster.Header;
  // Pixel (c, r) lies at map (c, 48 - r); six points, of which some inactive.
  const std::vector<std::pair<std::int32_t, std::int32_t>> places = {{0, 0},   {60, 0},  {60, 40},
                                                                     {0, 40},  {30, 20}, {10, 30}};
  struct Case {
    std::uint8_t kind;
    std::size_t active;  // the first this many are active
  };
  // The list holds six points each time, so a count that ignored Active would find more points
  // than the case allows.
  for (const Case& c : {Case{kPointsFitSimilarity, 2}, Case{kPointsFitAffine, 2}, Case{kPointsFitOrtho, 5},
                        Case{kPointsFitSimpleOrtho, 3}, Case{kPointsFitShift, 2}}) {
    TPointFitList points;
    for (std::size_t i = 0; i < places.size(); ++i)
      points.push_back(Point(places[i].first, 48 - places[i].second, places[i].first, places[i].second, i < c.active));
    // A mean error cannot be negative, so -1 is distinct from a perfect fit's 0. The residuals of
    // active and inactive points alike go from 9 to 0.
    EXPECT_EQ(raster.ComputeFitError(points, c.kind), -1.0) << int{c.kind};
    for (const auto& p : points) EXPECT_EQ(p->Residual, 0.0f) << int{c.kind};
  }
  // Enough points for a similarity: a perfect fit, the records kept.
  TPointFitList points;
  for (std::size_t i = 0; i < 4; ++i)
    points.push_back(Point(places[i].first, 48 - places[i].second, places[i].first, places[i].second));
  // By the rule above pixel (50, 50) would lie at map (50, -2), far from (5, 5). Being inactive,
  // the point must not spoil the zero error, and its old residual is cleared too.
  points.push_back(Point(5, 5, 50, 50, false));
  EXPECT_NEAR(raster.ComputeFitError(points, kPointsFitSimilarity), 0.0, 1e-9);
  for (const auto& p : points) EXPECT_NEAR(p->Residual, 0.0f, 1e-6f);
  ASSERT_EQ(raster.FitPoints.size(), 2u);
  EXPECT_EQ(raster.FitPoints[0].A, 1.0) << "the raster's fit points restored";
  EXPECT_EQ(raster.Header, header);
}

}  // namespace tiledfittest
