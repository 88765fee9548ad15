// The row work of fitting an old two-colour raster (rasters/formats/
// tvrformat.h) to the map: the row scale chosen from the fit points, the
// test of the skew angle, the point-in-square test of the precision grid,
// and the skew itself, which turns level 1 by a small angle (or maps it
// through the squares of the precision fit), rescales its rows and cuts it
// to the sheet frame.
//
// The skew never holds a decoded image. It decodes one source row at a
// time and sets its ink pixels in the destination rows they map to; a
// destination row stays uncoded only while a later source row can still
// reach it (the rows a source row spans, a few more than the width times
// the angle's sine), then it is coded with the raster's own code table and
// appended to row data that grows in 1 MiB steps. A second pass decodes the
// kept rows one at a time, moves them to the first kept byte when cutting
// and codes them into the new level.
//
// Coordinates: pixel columns count from the left and rows from the top;
// source pixels from 0, destination rows from 1, the four corners from 1.
//
// Plain functions: any thread, each call on its own data. Nothing here
// changes a raster: Skew builds the new level and placement for its caller
// to put in place.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "foundation/geometry/intpoint.h"
#include "rasters/fit/fitdata.h"
#include "rasters/formats/tvrformat.h"

namespace oldfit {

// A row factor outside these bounds is not applied (factor 1).
inline constexpr double kMinRowFactor = 0.8;
inline constexpr double kMaxRowFactor = 1.2;
// The tangent of the largest skew taken (refused from this value on).
inline constexpr double kMaxSkewTangent = 1.05;

// The factor by which the rows of Points must be stretched so that a pixel
// measures on the map the same down a column as along a row: for each point
// the points farthest from it in Y and in X (the first such, A the Y value,
// B the X value) add their map and pixel distances to the sums; 1 with one
// point or none, with a zero sum, or outside 0.8 to 1.2. An accepted factor
// multiplies every point's row (E).
double RowScaleFactor(std::span<TRasterFitPoint> Points);

// Whether a skew by Tangent is taken: |Tangent| below 1.05 and corner 1
// (bottom left) on a lower row, a greater row number, than corner 2 (top
// left). Corners: column X, row Y.
bool SkewAngleAccepted(double Tangent, const std::array<TPoint, 4>& Corners);

// Whether pixel (X, Y) lies in Square: an odd number of its edges lie to
// the right of the point on the point's row. An edge (its first end the
// upper one, Y1 <= Y2) counts when Y1 <= Y < Y2 and either both its ends
// lie at or right of X, or X lies between them and the point's slope t to
// the first end exceeds the edge's stored slope. Slopes are encoded as the
// precision fit stores them: 100000 for a vertical edge, dy / dx when it is
// positive (or zero), dy / dx + 200000 when negative; t alike (100000 when
// X equals the first end's column).
bool PointInSquare(const TPrecisionSquare& Square, double X, double Y);

enum class TSkewMode : std::uint8_t {
  Rotate = 1,   // turn by the angle of Tangent
  Squares = 2,  // map each pixel through the precision square it lies in
};

struct TSkewParams {
  TSkewMode Mode = TSkewMode::Rotate;
  // Rotate: the shift that keeps the turned image right of column 0 (the
  // height times the tangent) and below row 1 (the width times the
  // tangent); only the one the turn's direction needs is used. Squares:
  // ColumnShift is the target width, RowShift unused.
  std::int32_t ColumnShift = 0;
  std::int32_t RowShift = 0;
  // Source rows are written about RowFactor times each (above 1 some
  // twice, below 1 some dropped).
  double RowFactor = 1.0;
  // Squares: the target height v.
  std::int32_t RowOffset = 0;
  bool Cut = false;
  double Tangent = 0.0;
  // The sheet frame: minimum Y, minimum X, maximum Y, maximum X.
  double MinY = 0, MinX = 0, MaxY = 0, MaxX = 0;
  // Rotate: the sheet corners on the source (1 bottom left, 2 top left, 3
  // top right, 4 bottom right; column X and row Y counted from 1).
  std::array<TPoint, 4> Corners{};
  // Squares: the squares (only the fitted ones are used), their bounding
  // box in source pixels (smallest x, smallest y, largest x, largest y) and
  // the number of squares across.
  std::span<const TPrecisionSquare> Squares;
  std::array<std::int32_t, 4> GridBox{};
  std::int32_t SquaresAcross = 1;
};

struct TSkewResult {
  // Level 1 of the fitted raster: its width a multiple of 8.
  tvr::TTvrLevel Level;
  // The new placement Y1, X1 (lower left), Y2, X2 (upper right).
  double PlaceY1 = 0, PlaceX1 = 0, PlaceY2 = 0, PlaceX2 = 0;
  // Rotate: the corners on the new image (as the source's, from 1).
  std::array<TPoint, 4> Corners{};
  // The most destination rows held uncoded at one time.
  std::size_t MostRowsHeld = 0;
};

// Told the source row reached, every 100 rows.
using TSkewProgress = std::function<void(std::uint32_t Row)>;

// Skews level 1 of File (its rows coded by its header's table) as Params
// say; the new rows are coded by Encoder. ERangeError "Zbyt duży raster
// wynikowy" when the result would pass the format's size, or "Obszar po
// obcięciu jest pusty" when the cut keeps nothing; EOutOfMemory; the file
// is never changed.
TSkewResult Skew(const tvr::TTvrFile& File, const tvr::TRunEncoder& Encoder, const TSkewParams& Params,
                 const TSkewProgress& Progress = {});

}  // namespace oldfit
