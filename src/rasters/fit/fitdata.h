// The fit data a raster keeps for its fits and their reports: the fit-point
// records, the precision grid of measured crossings with the computed ring
// around them, and the squares of the precision fit.
//
// Plain data, owned by the raster that holds it (rasters/layers/rasterbase.h);
// GUI thread only, like the fits that fill it.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/geometry/intpoint.h"
#include "foundation/geometry/realgeom.h"

struct TPointFit;

// One fit point of a raster fit. A and B are the world coordinates (A the
// Y value, B the X value) as the fit operations fill them, C a third value
// these routines do not use, D and E the pixel column and row; Residual is
// written by WriteFitReport. The routines leave the records in their fitting
// form (exchanged, flipped and centred).
struct TRasterFitPoint {
  double A = 0.0;
  double B = 0.0;
  double C = 0.0;
  double D = 0.0;
  double E = 0.0;
  float Residual = 0.0f;
};

// The record a raster point fit makes of a fit point of the fit-point
// windows: A := its Y, B := its X, C := its Z, D := the second pixel
// coordinate picked on the raster (PointedY), E := the first (PointedX).
TRasterFitPoint RasterFitPointOf(const TPointFit& Point);

// The precision grid: pixel positions of the crossings [row, column], rows
// and columns -1 to 50. The measured crossings occupy rows 0..LastRow and
// columns 0..LastColumn; a ring one step outside them is computed, so both
// must stay at kGridMaxMeasured or less (the fits refuse a larger grid).
class TPrecisionGrid {
public:
  static constexpr int kFirst = -1;
  static constexpr int kLast = 50;
  static constexpr int kMaxMeasured = kLast - 1;

  // The crossing [Row, Column]; ERangeError outside -1..50, so that no
  // computation writes past the grid.
  TPoint& At(int Row, int Column);
  const TPoint& At(int Row, int Column) const;
  // Whether the measured crossings with their ring fit the grid.
  bool MeasuredFits() const {
    return LastRow >= 0 && LastColumn >= 0 && LastRow <= kMaxMeasured && LastColumn <= kMaxMeasured;
  }

  std::int32_t LastRow = 0;
  std::int32_t LastColumn = 0;

private:
  static constexpr int kSide = kLast - kFirst + 1;
  static std::size_t Index(int Row, int Column);
  std::array<TPoint, kSide * kSide> points_{};
};

// One edge of a precision square: its slope (for the resampling) and its
// two corners in pixels.
struct TSquareEdge {
  double Slope = 0.0;
  TPoint First;
  TPoint Second;
};

// One square of the precision fit: the similarity transformation from its
// measured corners to its ideal ones (S = (1 + P) s - Q t + C1,
// T = Q s + (1 + P) t + C2), valid only when Fitted; its four edges; the four
// target corners the resampling fills.
struct TPrecisionSquare {
  double C1 = 0.0;
  double C2 = 0.0;
  double P = 0.0;
  double Q = 0.0;
  bool Fitted = false;
  std::array<TSquareEdge, 4> Edges{};
  std::array<TRealPoint, 4> Targets{};
};

// Rounds V to the nearest integer, halves to the even one (the fits' pixel
// arithmetic); false, Out unchanged, when the result is no 32-bit integer
// (V infinite, not a number, or too large).
bool RoundToInt(double V, std::int32_t& Out);
