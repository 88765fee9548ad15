// The old raster's fits: by points with the row scale chosen, by corners
// with and without the cut, through the precision grid, and the refusals
// that leave the raster as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/scratch_folder.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/formats/tvrformat.h"
#include "rasters/layers/raster.h"
#include "view/fit/pointsfit.h"

namespace rasterfit_test {
namespace {

using TPixel = std::pair<std::int32_t, std::int32_t>;

// A raster W x H with the ink pixels Ink (column, row from 0), its report
// in Folder.
std::unique_ptr<TModRaster> Sheet(const ScratchFolder& Folder, std::uint32_t W, std::uint32_t H,
                                  const std::set<TPixel>& Ink) {
  const std::size_t n = tvr::RowBytes(W);
  std::vector<std::uint8_t> bits(n * H, 0);
  for (const auto& [x, y] : Ink)
    if (x >= 0 && y >= 0 && static_cast<std::uint32_t>(x) < W && static_cast<std::uint32_t>(y) < H)
      bits[static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x) / 8] |=
          static_cast<std::uint8_t>(0x80u >> (x % 8));
  auto r = std::make_unique<TModRaster>("arkusz.tvr", 0x0000FF, nullptr);
  r->SetImage(W, H, bits);
  r->ReportFile = Folder / "raport.tmp";
  return r;
}

void SetFrame(TModRaster& R, double Y1, double X1, double Y2, double X2) {
  R.Header().FrameY1 = Y1;
  R.Header().FrameX1 = X1;
  R.Header().FrameY2 = Y2;
  R.Header().FrameX2 = X2;
}

std::set<TPixel> InkOf(const TModRaster& R) {
  std::set<TPixel> out;
  std::vector<std::uint8_t> row(tvr::RowBytes(R.Width()));
  for (std::uint32_t y = 0; y < R.Height(); ++y) {
    R.ReadRow(0, y, row);
    for (std::uint32_t x = 0; x < R.Width(); ++x)
      if (row[x / 8] & (0x80u >> (x % 8))) out.emplace(x, y);
  }
  return out;
}

// Everything a refused fit must leave: the header's bytes, the levels and
// the corners.
struct TSnapshot {
  std::array<std::uint8_t, tvr::kHeaderSize> Header{};
  std::vector<std::vector<std::uint8_t>> Data;
  std::vector<std::vector<std::uint32_t>> Offsets;
  std::array<TPoint, 4> Corners{};
  explicit TSnapshot(const TModRaster& R) : Header(tvr::EncodeHeader(R.Header())), Corners(R.CornerPixels) {
    for (int i = 0; i < R.LevelCount(); ++i) {
      Data.push_back(R.Level(i).Data);
      Offsets.push_back(R.Level(i).Offsets);
    }
  }
  bool operator==(const TSnapshot&) const = default;
};

std::unique_ptr<TPointFit> Point(double Y, double X, std::int32_t Column, std::int32_t Row, bool Active = true) {
  auto p = std::make_unique<TPointFit>("p", X, Y, 0.0);
  p->PointedY = Column;
  p->PointedX = Row;
  p->Active = Active;
  return p;
}

// Map 0..100 both ways at the four corners of columns 0..100, rows
// 0..Rows, and the points Extra.
TPointFitList Points(std::int32_t Rows, std::vector<std::array<std::int32_t, 4>> Extra = {}) {
  TPointFitList list;
  list.push_back(Point(0, 0, 0, Rows));
  list.push_back(Point(0, 100, 0, 0));
  list.push_back(Point(100, 100, 100, 0));
  list.push_back(Point(100, 0, 100, Rows));
  for (const auto& e : Extra) list.push_back(Point(e[0], e[1], e[2], e[3]));
  return list;
}

std::set<TPixel> Column(std::int32_t X, std::int32_t H) {
  std::set<TPixel> ink;
  for (std::int32_t y = 0; y < H; ++y) ink.emplace(X, y);
  return ink;
}

TEST(OldRasterFit, ThePointFitStretchesTheRowsOnlyByAFactorThatFitsBetter) {
  struct TCase {
    const char* Name;
    std::int32_t Rows;  // of the points
    std::vector<std::array<std::int32_t, 4>> Extra;
    double Height;  // of the result
    const char* Question;
  } cases[] = {
      // Rows 1.25 times as dense as columns: factor 0.8, a perfect fit.
      {"factor 0.8 applied", 125, {}, 126 * 0.8, "Średni błąd: 0.00 m\r\nDokonać wpasowania ?"},
      {"factor 1.25 refused", 80, {}, 81, "Średni błąd: 7.86 m\r\nDokonać wpasowania ?"},
      // A factor of 1.023 from the extremes fits worse (3.75 against 3.65).
      {"worse factor not kept", 100, {{50, 50, 50, 60}}, 101, "Średni błąd: 3.65 m\r\nDokonać wpasowania ?"},
  };
  for (const TCase& c : cases) {
    ScratchFolder dir;
    platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    auto r = Sheet(dir, 104, static_cast<std::uint32_t>(c.Rows + 1), Column(2, c.Rows + 1));
    responder.AnswerMessageBox(platform::IDYES);
    ASSERT_TRUE(r->FitByPoints(Points(c.Rows, c.Extra), 3, nullptr)) << c.Name;
    EXPECT_EQ(responder.Shown().back().text, c.Question) << c.Name;
    EXPECT_EQ(responder.Shown().back().flags, platform::MB_YESNO | platform::MB_ICONQUESTION) << c.Name;
    EXPECT_NEAR(r->Height(), c.Height, 1.0) << c.Name;
    EXPECT_EQ(InkOf(*r), Column(2, static_cast<std::int32_t>(r->Height()))) << c.Name;
    EXPECT_EQ(r->Header().FitKind, 2) << c.Name;
    EXPECT_EQ(r->Header().State, 2) << c.Name;
    EXPECT_EQ(r->LevelCount(), 1) << c.Name;
    EXPECT_EQ(r->GetStoredRect(), (TRealRect{0, 0, 100, 100})) << c.Name;
  }
}

TEST(OldRasterFit, TheMeanErrorGivesEachActivePointItsResidualAndMinusOneWhenItCannotBeComputed) {
  ScratchFolder dir;
  auto r = Sheet(dir, 104, 101, {});
  const TSnapshot before(*r);
  TPointFitList list = Points(100, {{50, 50, 50, 60}});
  list.push_back(Point(10, 10, 90, 90, false));
  list.back()->Residual = 7.0f;
  EXPECT_NEAR(r->ComputeFitError(list, 1), 3.65, 0.005);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_GT(list[i]->Residual, 0.0f) << i;
  EXPECT_GT(list[4]->Residual, list[0]->Residual);
  EXPECT_EQ(list[5]->Residual, 0.0f);
  EXPECT_EQ(r->ApplyFit(list, 1), r->ComputeFitError(list, 1));

  TPointFitList same;
  same.push_back(Point(5, 5, 1, 1));
  same.push_back(Point(5, 5, 9, 9));
  EXPECT_EQ(r->ComputeFitError(same, 0), -1.0);
  EXPECT_EQ(r->ComputeFitError(TPointFitList{}, 0), -1.0);
  EXPECT_TRUE(TSnapshot(*r) == before);
}

// A sheet 160 x 120 whose frame is turned by a tangent of 0.05: corners 1
// to 4 at (6, 110), (11, 10), (151, 17), (146, 117), one map unit a pixel;
// the frame drawn, and one pixel outside it at each end.
std::unique_ptr<TModRaster> TurnedSheet(const ScratchFolder& Dir) {
  const std::array<TPoint, 4> corners{TPoint{6, 110}, TPoint{11, 10}, TPoint{151, 17}, TPoint{146, 117}};
  std::set<TPixel> ink{{2, 2}, {157, 118}};
  for (std::size_t i = 0; i < 4; ++i) {
    const TPoint& a = corners[i];
    const TPoint& b = corners[(i + 1) % 4];
    for (int k = 0; k <= 400; ++k)
      ink.emplace(static_cast<std::int32_t>(std::lround(a.X - 1 + (b.X - a.X) * k / 400.0)),
                  static_cast<std::int32_t>(std::lround(a.Y - 1 + (b.Y - a.Y) * k / 400.0)));
  }
  auto r = Sheet(Dir, 160, 120, ink);
  r->CornerPixels = corners;
  SetFrame(*r, 1000, 500, 1000 + std::hypot(140, 7), 500 + std::hypot(5, 100));
  return r;
}

TEST(OldRasterFit, NoToTheCutKeepsTheWholeTurnedImageAndPlacesItWhereTheCutOneLies) {
  ScratchFolder dir;
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  auto cut = TurnedSheet(dir);
  auto whole = TurnedSheet(dir);
  responder.AnswerMessageBox(platform::IDYES);
  ASSERT_TRUE(cut->FitByCorners());
  EXPECT_EQ(responder.Shown().back().text, "Średni błąd: 0.00 m\r\nObcięcie do ramki ?");
  EXPECT_EQ(responder.Shown().back().flags, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
  responder.AnswerMessageBox(platform::IDNO);
  ASSERT_TRUE(whole->FitByCorners());

  // The whole turned image: the width and the column shift (6), every
  // row down to the lowest pixel; the pixels outside the frame stay.
  EXPECT_EQ(whole->Width(), 168u);
  EXPECT_EQ(whole->Height(), 119u);
  const std::set<TPixel> wholeInk = InkOf(*whole);
  EXPECT_TRUE(wholeInk.count({2, 9}));
  EXPECT_TRUE(wholeInk.count({162, 118}));
  // Cut to the frame: its top and bottom edges now level, the outside
  // pixels gone, the image from the byte of the left edge.
  EXPECT_EQ(cut->Width(), 144u);
  EXPECT_EQ(cut->Height(), 102u);
  std::set<std::int32_t> edgeRows;
  for (const auto& [x, y] : InkOf(*cut))
    if (x > 20 && x < 130 && (y < 10 || y > 90)) edgeRows.insert(y);
  EXPECT_TRUE(edgeRows.count(0) && edgeRows.count(101));
  for (std::int32_t y : edgeRows) EXPECT_TRUE(y <= 1 || y >= 100) << y;
  EXPECT_FALSE(InkOf(*cut).count({162 - 8, 118 - 16}));
  // The corners follow the image.
  EXPECT_EQ(cut->CornerPixels[1].Y, 17);
  EXPECT_EQ(whole->CornerPixels, cut->CornerPixels);

  for (const TModRaster* r : {cut.get(), whole.get()}) {
    EXPECT_EQ(r->Header().FitKind, 1);
    EXPECT_EQ(r->Header().State, 2);
    EXPECT_NEAR(r->Header().MeanError, 0.0, 1e-6);
    EXPECT_EQ(r->LevelCount(), 1);
    EXPECT_NEAR(r->Header().PlaceY2 - r->Header().PlaceY1, r->Width() * std::hypot(140, 7) / 141, 1e-9);
  }
  // The same world place for the same pixel: the whole image starts one
  // byte left and 16 rows above, and reaches one row lower.
  const double pw = std::hypot(140, 7) / 141, ph = std::hypot(5, 100) / 101;
  EXPECT_NEAR(cut->Header().PlaceY1 - whole->Header().PlaceY1, 8 * pw, 1e-9);
  EXPECT_NEAR(cut->Header().PlaceX1 - whole->Header().PlaceX1, 1 * ph, 1e-9);
  EXPECT_NEAR(whole->Header().PlaceX2 - cut->Header().PlaceX2, 16 * ph, 1e-9);
  EXPECT_NEAR(cut->Header().PlaceX1, 500.0, 1e-9);
}

TEST(OldRasterFit, ARefusedOrCancelledCornerFitLeavesTheRasterAsItWas) {
  struct TCase {
    const char* Name;
    bool UpsideDown;
    int Answer;
    bool Refused;  // "Zbyt duży kąt skręcenia" follows the question
  } cases[] = {
      {"cancelled", false, platform::IDCANCEL, false},
      {"upside down, cut", true, platform::IDYES, true},
      {"upside down, no cut", true, platform::IDNO, true},
  };
  for (const TCase& c : cases) {
    ScratchFolder dir;
    platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    auto r = TurnedSheet(dir);
    if (c.UpsideDown)
      r->CornerPixels = {TPoint{11, 10}, TPoint{6, 110}, TPoint{146, 117}, TPoint{151, 17}};
    const TSnapshot before(*r);
    responder.AnswerMessageBox(c.Answer);
    if (c.Refused) responder.AnswerMessageBox(platform::IDOK);
    EXPECT_FALSE(r->FitByCorners()) << c.Name;
    if (c.Refused) {
      EXPECT_EQ(responder.Shown().back().text, "Zbyt duży kąt skręcenia") << c.Name;
      EXPECT_EQ(responder.Shown().back().flags, platform::MB_OK | platform::MB_ICONERROR) << c.Name;
    }
    EXPECT_TRUE(TSnapshot(*r) == before) << c.Name;
  }
}

// A raster 128 x 128 with a precision grid of 2 x 2 squares of side 40 from
// pixel (20, 30), frame 0..80 both ways.
std::unique_ptr<TModRaster> GridSheet(const ScratchFolder& Dir) {
  auto r = Sheet(Dir, 128, 128, {{25, 35}, {60, 70}, {99, 109}, {5, 5}, {125, 125}});
  SetFrame(*r, 0, 0, 80, 80);
  r->CornerPixels = {TPoint{20, 110}, TPoint{20, 30}, TPoint{100, 30}, TPoint{100, 110}};
  r->Grid.LastRow = 2;
  r->Grid.LastColumn = 2;
  for (int i = 0; i <= 2; ++i)
    for (int j = 0; j <= 2; ++j) r->Grid.At(i, j) = {20 + 40 * i, 30 + 40 * j};
  return r;
}

TEST(OldRasterFit, ThePrecisionFitMapsEachPixelThroughItsSquare) {
  struct TCase {
    const char* Name;
    int Cut;
    std::set<TPixel> Ink;
    std::uint32_t Width, Height;
    double Y1, X1, Y2, X2;
  } cases[] = {
      // The grid alone: the squares' pixels from (20, 30) on; outside them
      // nothing.
      {"cut", platform::IDYES, {{5, 5}, {40, 40}, {79, 79}}, 88, 80, 0, 0, 88, 80},
      // With the ring of squares around the grid: one square more each way.
      {"no cut", platform::IDNO, {{25, 15}, {45, 45}, {80, 80}, {119, 119}, {145, 135}}, 168, 136, -40, -16, 128, 120},
  };
  for (const TCase& c : cases) {
    ScratchFolder dir;
    platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    auto r = GridSheet(dir);
    responder.AnswerMessageBox(c.Cut);
    responder.AnswerMessageBox(platform::IDYES);
    ASSERT_TRUE(r->PrecisionFit()) << c.Name;
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[0].text, "Obcięcie do ramki ?");
    EXPECT_EQ(responder.Shown()[1].text, "Średni błąd: 0.00 m\r\nDokonać wpasowania ?");
    EXPECT_EQ(InkOf(*r), c.Ink) << c.Name;
    EXPECT_EQ(r->Width(), c.Width) << c.Name;
    EXPECT_EQ(r->Height(), c.Height) << c.Name;
    EXPECT_EQ(r->Header().FitKind, 3) << c.Name;
    EXPECT_EQ(r->Header().State, 2) << c.Name;
    EXPECT_NEAR(r->Header().PlaceY1, c.Y1, 1e-9) << c.Name;
    EXPECT_NEAR(r->Header().PlaceX1, c.X1, 1e-9) << c.Name;
    EXPECT_NEAR(r->Header().PlaceY2, c.Y2, 1e-9) << c.Name;
    EXPECT_NEAR(r->Header().PlaceX2, c.X2, 1e-9) << c.Name;
  }
}

TEST(OldRasterFit, APrecisionFitCancelledOrDeclinedChangesNothing) {
  for (int answer : {platform::IDCANCEL, platform::IDNO}) {
    ScratchFolder dir;
    platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    auto r = GridSheet(dir);
    const TSnapshot before(*r);
    if (answer == platform::IDNO) responder.AnswerMessageBox(platform::IDYES);
    responder.AnswerMessageBox(answer);
    EXPECT_FALSE(r->PrecisionFit()) << answer;
    EXPECT_TRUE(TSnapshot(*r) == before) << answer;
  }
}

}  // namespace
}  // namespace rasterfit_test
