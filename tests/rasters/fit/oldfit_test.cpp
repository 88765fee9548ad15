// The row work of an old raster's fits: the row scale, the skew angle, the
// point-in-square test with the stored slopes, and the skew of level 1.
#include "rasters/fit/oldfit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/errors.h"
#include "rasters/formats/tvrformat.h"

namespace oldfit_test {
namespace {

using oldfit::TSkewMode;
using oldfit::TSkewParams;

// A fit point: map Y and X, pixel column and row.
TRasterFitPoint FitPoint(double Y, double X, double Column, double Row) {
  TRasterFitPoint p;
  p.A = Y;
  p.B = X;
  p.D = Column;
  p.E = Row;
  return p;
}

// Map 0..100 both ways on pixel columns 0..100 and rows 0..Rows.
std::vector<TRasterFitPoint> Sheet(double Rows) {
  return {FitPoint(0, 0, 0, Rows), FitPoint(0, 100, 0, 0), FitPoint(100, 100, 100, 0), FitPoint(100, 0, 100, Rows)};
}

TEST(OldFitRowScale, AFactorWithinTheBoundsRescalesTheRowsAndOneOutsideIsRefused) {
  struct TCase {
    const char* Name;
    std::vector<TRasterFitPoint> Points;
    double Factor;
  } cases[] = {
      {"rows 0.8 as long as columns: factor 1.25, refused", Sheet(80), 1.0},
      {"rows 1.25 as long: factor 0.8, applied", Sheet(125), 0.8},
      {"within the bounds", Sheet(110), 100.0 / 110.0},
      {"square pixels", Sheet(100), 1.0},
      {"a single point", {FitPoint(5, 5, 1, 1)}, 1.0},
      {"all map points equal", {FitPoint(5, 5, 1, 1), FitPoint(5, 5, 9, 9)}, 1.0},
      {"no rows apart", {FitPoint(0, 0, 0, 4), FitPoint(100, 100, 100, 4)}, 1.0},
  };
  for (TCase& c : cases) {
    const std::vector<TRasterFitPoint> before = c.Points;
    EXPECT_NEAR(oldfit::RowScaleFactor(c.Points), c.Factor, 1e-12) << c.Name;
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_NEAR(c.Points[i].E, before[i].E * c.Factor, 1e-9) << c.Name;
      EXPECT_EQ(c.Points[i].D, before[i].D) << c.Name;
    }
  }
}

TEST(OldFitSkewAngle, TheTangentMustStayBelowOnePointZeroFiveAndTheCornersTheRightWayUp) {
  const std::array<TPoint, 4> upright{TPoint{1, 100}, TPoint{1, 1}, TPoint{100, 1}, TPoint{100, 100}};
  const std::array<TPoint, 4> upsideDown{TPoint{1, 1}, TPoint{1, 100}, TPoint{100, 100}, TPoint{100, 1}};
  const std::array<TPoint, 4> level{TPoint{1, 50}, TPoint{1, 50}, TPoint{100, 50}, TPoint{100, 50}};
  EXPECT_TRUE(oldfit::SkewAngleAccepted(1.049, upright));
  EXPECT_TRUE(oldfit::SkewAngleAccepted(-1.049, upright));
  EXPECT_TRUE(oldfit::SkewAngleAccepted(0.0, upright));
  EXPECT_FALSE(oldfit::SkewAngleAccepted(1.05, upright));
  EXPECT_FALSE(oldfit::SkewAngleAccepted(-1.05, upright));
  EXPECT_FALSE(oldfit::SkewAngleAccepted(0.0, upsideDown));
  EXPECT_FALSE(oldfit::SkewAngleAccepted(0.0, level));
}

// The slope of an edge as the precision fit stores it, its first end the
// upper one.
TSquareEdge Edge(TPoint A, TPoint B) {
  if (B.Y < A.Y) std::swap(A, B);
  TSquareEdge e{0.0, A, B};
  if (A.X == B.X) {
    e.Slope = 100000.0;
  } else {
    e.Slope = static_cast<double>(B.Y - A.Y) / (B.X - A.X);
    if (e.Slope < 0) e.Slope += 200000.0;
  }
  return e;
}

TPrecisionSquare Square(TPoint A, TPoint B, TPoint C, TPoint D) {
  TPrecisionSquare s;
  s.Edges = {Edge(A, B), Edge(B, C), Edge(C, D), Edge(D, A)};
  s.Fitted = true;
  return s;
}

TEST(OldFitPointInSquare, EdgesOfEverySlopeSplitInsideFromOutside) {
  // A diamond (edges of slopes +1 and -1, both encodings) and a slanted
  // quadrilateral with two vertical edges.
  const TPrecisionSquare diamond = Square({10, 0}, {20, 10}, {10, 20}, {0, 10});
  const TPrecisionSquare slanted = Square({0, 0}, {40, 8}, {40, 48}, {0, 40});
  struct TCase {
    const TPrecisionSquare* Square;
    double X, Y;
    bool Inside;
  } cases[] = {
      {&diamond, 10, 10, true},   {&diamond, 10, 0, true},    {&diamond, 6, 5, true},
      {&diamond, 14, 5, true},    {&diamond, 4, 5, false},    {&diamond, 16, 5, false},
      {&diamond, 10, 19, true},   {&diamond, 10, 20, false},  {&diamond, 10, -1, false},
      {&diamond, 25, 10, false},  {&diamond, -5, 10, false},  {&diamond, 6, 15, true},
      {&diamond, 4, 15, false},   {&slanted, 20, 20, true},   {&slanted, 20, 3, false},
      // A point on a left edge belongs to the square left of it.
      {&slanted, 20, 5, true},    {&slanted, 0, 20, false},   {&slanted, 1, 20, true},
      {&slanted, 40, 20, true},
      {&slanted, 41, 20, false},  {&slanted, -1, 20, false},  {&slanted, 20, 43, true},
      {&slanted, 20, 45, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(oldfit::PointInSquare(*c.Square, c.X, c.Y), c.Inside) << c.X << ", " << c.Y;
}

// A one-level file of W x H pixels whose ink pixels are Ink(x, y).
template <typename F>
tvr::TTvrFile File(std::uint32_t W, std::uint32_t H, F Ink) {
  const std::size_t n = tvr::RowBytes(W);
  std::vector<std::uint8_t> bits(n * H, 0);
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x)
      if (Ink(x, y)) bits[y * n + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
  tvr::TTvrFile f;
  tvr::BuildLevels(f, W, H, bits);
  f.Levels.resize(1);
  return f;
}

// The ink pixels of a level, as (x, y) with y counted from 0.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Ink(const tvr::TTvrLevel& L, const tvr::TRunEncoder& E) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  std::vector<std::uint8_t> row(tvr::RowBytes(L.Width));
  for (std::uint32_t y = 0; y < L.Height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    EXPECT_EQ(tvr::DecodeRow(L.CodedRow(y), E.Codes, E.Escape, row), static_cast<std::int64_t>(row.size()));
    for (std::uint32_t x = 0; x < L.Width; ++x)
      if (row[x / 8] & (0x80u >> (x % 8))) out.emplace_back(x, y);
  }
  return out;
}

TEST(OldFitSkew, TheRowFactorWritesSomeRowsTwiceOrDropsSomeOneAtATime) {
  // A vertical line in every row: each destination row shows it.
  const std::uint32_t h = 200;
  const tvr::TTvrFile f = File(20, h, [](std::uint32_t X, std::uint32_t) { return X == 3; });
  const tvr::TRunEncoder e = tvr::MakeEncoder(f.Header.Codes, f.Header.Escape);
  for (double factor : {1.0, 1.2, 1.25, 0.8, 0.9}) {
    TSkewParams p;
    p.RowFactor = factor;
    p.Corners = {TPoint{1, 200}, TPoint{1, 1}, TPoint{20, 1}, TPoint{20, 200}};
    const oldfit::TSkewResult r = oldfit::Skew(f, e, p);
    EXPECT_NEAR(r.Level.Height, h * factor, 3) << factor;
    EXPECT_EQ(r.Level.Width, 24u) << factor;
    const auto ink = Ink(r.Level, e);
    ASSERT_EQ(ink.size(), r.Level.Height) << factor;
    for (std::uint32_t y = 0; y < r.Level.Height; ++y) EXPECT_EQ(ink[y], std::make_pair(3u, y)) << factor;
  }
}

TEST(OldFitSkew, TurningByTheAngleStraightensALineSlantedByIt) {
  const std::uint32_t w = 200, h = 60;
  for (double tangent : {0.1, -0.1, 0.3, -0.3}) {
    // A line slanted by the tangent through row 30 at the middle.
    const tvr::TTvrFile f = File(w, h, [&](std::uint32_t X, std::uint32_t Y) {
      return static_cast<double>(Y) == std::nearbyint(30 + (X - 100.0) * tangent);
    });
    const tvr::TRunEncoder e = tvr::MakeEncoder(f.Header.Codes, f.Header.Escape);
    TSkewParams p;
    p.Tangent = tangent;
    p.ColumnShift = static_cast<std::int32_t>(std::abs(std::nearbyint(h * tangent)));
    p.RowShift = static_cast<std::int32_t>(std::abs(std::nearbyint(w * tangent)));
    p.Corners = {TPoint{1, 60}, TPoint{1, 1}, TPoint{200, 1}, TPoint{200, 60}};
    const oldfit::TSkewResult r = oldfit::Skew(f, e, p);
    // The row holds the width and the column shift.
    EXPECT_EQ(r.Level.Width, (p.ColumnShift + w) / 8 * 8 + 8) << tangent;
    const auto ink = Ink(r.Level, e);
    ASSERT_FALSE(ink.empty());
    std::uint32_t top = ink.front().second, bottom = top, left = ink.front().first, right = left;
    for (const auto& [x, y] : ink) {
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
      right = std::max(right, x);
    }
    EXPECT_LE(bottom - top, 2u) << tangent;
    // The line keeps its length: w / cos along the new row.
    EXPECT_NEAR(right - left, w * std::sqrt(1 + tangent * tangent) - 1, 3) << tangent;
  }
}

TEST(OldFitSkew, OnlyTheRowsALaterSourceRowCanReachAreHeldUncoded) {
  // A tall sheet full of diagonal strokes: turned by 0.1, a source row
  // spans 64 x sin + 1 destination rows.
  const std::uint32_t w = 64, h = 3000;
  const tvr::TTvrFile f = File(w, h, [](std::uint32_t X, std::uint32_t Y) { return (X + Y) % 5 == 0; });
  const tvr::TRunEncoder e = tvr::MakeEncoder(f.Header.Codes, f.Header.Escape);
  for (double factor : {1.0, 1.2, 0.8}) {
    TSkewParams p;
    p.Tangent = 0.1;
    p.RowFactor = factor;
    p.ColumnShift = static_cast<std::int32_t>(std::nearbyint(h * factor * 0.1));
    p.RowShift = static_cast<std::int32_t>(std::nearbyint(w * 0.1));
    p.Corners = {TPoint{1, 3000}, TPoint{1, 1}, TPoint{64, 1}, TPoint{64, 3000}};
    std::vector<std::uint32_t> progress;
    const oldfit::TSkewResult r = oldfit::Skew(f, e, p, [&](std::uint32_t Row) { progress.push_back(Row); });
    EXPECT_LE(r.MostRowsHeld, static_cast<std::size_t>(p.RowShift) + 4) << factor;
    // The rows shorten by the cosine; the row shift lies above them.
    EXPECT_NEAR(r.Level.Height, h * factor / std::sqrt(1.01) + p.RowShift, 3) << factor;
    EXPECT_EQ(progress.size(), 30u) << factor;
    EXPECT_EQ(progress.back(), 2900u) << factor;
  }
}

TEST(OldFitSkew, AnImageWithoutInkGivesOneBlankRowAndACutOutsideItIsRefused) {
  const tvr::TTvrFile blank = File(16, 10, [](std::uint32_t, std::uint32_t) { return false; });
  const tvr::TRunEncoder e = tvr::MakeEncoder(blank.Header.Codes, blank.Header.Escape);
  TSkewParams p;
  p.Corners = {TPoint{1, 10}, TPoint{1, 1}, TPoint{16, 1}, TPoint{16, 10}};
  const oldfit::TSkewResult r = oldfit::Skew(blank, e, p);
  EXPECT_EQ(r.Level.Height, 1u);
  EXPECT_TRUE(Ink(r.Level, e).empty());

  // Corners beyond the right edge of the image: nothing would be kept.
  const tvr::TTvrFile dot = File(16, 10, [](std::uint32_t X, std::uint32_t Y) { return X == 1 && Y == 1; });
  const tvr::TRunEncoder e2 = tvr::MakeEncoder(dot.Header.Codes, dot.Header.Escape);
  p.Cut = true;
  p.Corners = {TPoint{200, 10}, TPoint{200, 1}, TPoint{300, 1}, TPoint{300, 10}};
  EXPECT_THROW(oldfit::Skew(dot, e2, p), ERangeError);
}

}  // namespace
}  // namespace oldfit_test
