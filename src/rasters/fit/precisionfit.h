// The precision fit of a tiled raster through the grid of squares: each
// square of the grid (rasters/fit/fitreport.h, WritePrecisionFitReport) has
// its own similarity from the raster's pixels to the target pixels; the
// resampling (TNewRaster::Resample, PrecisionFit) builds every target tile
// from the square that holds it. Here: the squares' target edges and
// inverse transformations, and the search of the square that holds a
// target pixel.
//
// Threads: GUI thread, like the fit that uses them. A TSquareMap is owned by
// the one resampling that made it; it copies what it needs of the raster's
// squares.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/geometry/intpoint.h"
#include "rasters/fit/fitdata.h"

class TRasterBase;

// Round with halves to the even neighbour, kept inside 32 bits (the fits'
// pixel arithmetic).
std::int32_t RoundHalfEven(double V);

// The question after a fit's report: "Średni błąd: " with Mean in two
// decimals, " m", a line break and Question.
std::string FitQuestion(double Mean, const std::string& Question);

// A point's row is tested this much further down, so that an edge end
// never lies exactly on the test row.
inline constexpr double kSquareRowNudge = 0.00012345;

// One square of the resampling: its target edges (both ends in target
// pixels) and the inverse of its similarity, source column =
// Round((X - R0) P + (Y - R1) Q), source row = Round((Y - R1) P - (X - R0) Q).
struct TTargetSquare {
  std::array<std::array<TPoint, 2>, 4> Edges{};
  double R0 = 0.0;
  double R1 = 0.0;
  double P = 0.0;
  double Q = 0.0;
  // A square whose corners gave no transformation holds no pixel.
  bool Fitted = false;
};

// Whether the target pixel (X, Y) lies inside Square: its four edges whose
// ends lie strictly on either side of Y + kSquareRowNudge and that cross
// that row right of X are counted; inside when their count is odd.
bool PointInSquare(double X, double Y, const TTargetSquare& Square);

// The squares of a raster's precision fit turned for the resampling.
class TSquareMap {
public:
  // The first SquareCount squares of Raster (InvertSquareTransforms): each
  // source edge's two ends mapped to target pixels, and the inverse of each
  // similarity.
  explicit TSquareMap(const TRasterBase& Raster);

  // The square (1-based) that holds the target pixel (X, Y): the square
  // found last when it still holds it, otherwise the first in index order;
  // -1 when none does. The result is remembered, -1 included.
  std::int32_t FindSquare(double X, double Y);
  const TTargetSquare& Square(std::int32_t Index) const { return squares_.at(static_cast<std::size_t>(Index) - 1); }
  std::int32_t Count() const { return static_cast<std::int32_t>(squares_.size()); }

  // After a resampling put in place: each square of Raster takes the
  // inverse coefficients in place of its P and Q, and the first ends of its
  // target edges as its target corners.
  void StoreInto(TRasterBase& Raster) const;

private:
  std::vector<TTargetSquare> squares_;
  std::int32_t last_ = -1;
};
