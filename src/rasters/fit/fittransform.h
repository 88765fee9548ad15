// The fit transforms of a tiled raster: one family of classes that rebuilds
// the full-resolution level (level 0) of a TNewRaster into a new pixel grid,
// each new pixel taking the value of the old pixel that MapPoint names
// (nearest pixel). It serves every geometric change of a tiled raster:
// the point fits to the map (affine, orthophoto with terrain heights,
// simplified orthophoto, shift), a rotation by any angle, the quarter turns,
// the mirror and the cut of a rectangle. The point fits also compute their
// mean error and write the fit report the fit windows show.
//
// Coordinates: X is the northing (grows upward), Y the easting (grows to
// the right); a pixel is (column, row) of level 0, counted from 0, rows
// growing downward (TPoint: X the column, Y the row).
//
// What Apply guarantees: the new level is built in memory, tile by tile,
// and put in place only at its end; until then nothing of the raster is
// touched. An abort from the progress window, a singular system of a point
// fit or a failure of the tile compression leaves the raster exactly as it
// was: pixels, size, placement, fit kind, quality and the palette's pixel
// counts. The program's main form is disabled while the level is resampled
// and enabled again on every path. The source is read tile by tile through
// the raster reader's cache (the tiles in display form, which is the
// decoded tile itself for every kind that offers these commands; the
// descriptive raster does not); the two source tiles last used are held by
// the transform, so that the cache may evict them meanwhile. After a transform
// changed the level, the caller rebuilds the coarser levels (Generalize or
// RegeneralizeRegion of the raster).
//
// Threads: GUI thread only (Apply shows the progress window and handles
// window messages while it works). The raster is changed through its
// BeginChange, which stops the view's drawing first.
//
// Ownership: a transform lives for one operation and owns nothing: the
// raster, the fit point records and the terrain description are the
// caller's and must outlive it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/geometry/intpoint.h"
#include "rasters/fit/fitdata.h"

class TNewRaster;
class TOrtoLandDescr;

// The fit kind a raster keeps in its header (byte 207 of the tiled raster
// file, the same numbers in the old raster file and the control file).
inline constexpr std::uint8_t kFitKindNone = 0;
inline constexpr std::uint8_t kFitKindCorners = 1;
inline constexpr std::uint8_t kFitKindPoints = 2;  // similarity
inline constexpr std::uint8_t kFitKindPrecision = 3;
inline constexpr std::uint8_t kFitKindAffine = 4;
inline constexpr std::uint8_t kFitKindOrtho = 5;
inline constexpr std::uint8_t kFitKindSimpleOrtho = 6;

// The kinds of a points fit as the points-fit windows number them (the
// Option of TRasterBase::FitByPoints and ApplyFit): not the stored fit kinds
// above.
inline constexpr std::uint8_t kPointsFitSimilarity = 0;
inline constexpr std::uint8_t kPointsFitAffine = 1;
inline constexpr std::uint8_t kPointsFitOrtho = 2;
inline constexpr std::uint8_t kPointsFitSimpleOrtho = 3;
inline constexpr std::uint8_t kPointsFitShift = 4;
// The stored fit kind a points fit leaves (the shift leaves the kind as it
// was: kFitKindNone is answered for it, and for an unknown option).
std::uint8_t FitKindOfPointsFit(std::uint8_t Option);

// The progress window's captions.
inline constexpr const char* kFitProgressCaption = "Wpasowanie rastra";
inline constexpr const char* kRotateProgressCaption = "Obrót rastra";
inline constexpr const char* kCutProgressCaption = "Obcięcie rastra";

// The messages (stop icon, empty caption) of a system that has no solution,
// of the orthophoto fit (which names the heights too), and of a report file
// that cannot be made.
inline constexpr const char* kFitSingularText =
    "Błąd podczas obliczania parametrów wpasowania.\r\nSprawdź czy punkty do wpasowania nie są takie same lub "
    "zależne liniowo od siebie";
inline constexpr const char* kOrtoFitSingularText =
    "Błąd podczas obliczania parametrów wpasowania.\r\nSprawdź czy punkty do wpasowania nie są takie same, zależne "
    "liniowo od siebie lub czy wszystkie nie mają tych samych wysokości (wspołrzędna Z)";
inline constexpr const char* kFitReportNotCreatedText = "Błąd podczas tworzenia pliku z raportem";

// The base: a new grid of NewWidth x NewHeight pixels filled through
// MapPoint. Also made as it is (through the quarter-turn and mirror classes
// below) for the turns and the mirror.
class TFitTransform {
public:
  // Raster: the tiled raster changed (not owned). NewSize: X the column
  // count, Y the row count of the new grid. FillValue: the palette index of
  // an 8-bit raster's new pixels that fall outside the old grid, or the
  // colour of a 24-bit raster's (its low three bytes the pixel's bytes in
  // tile order: blue, green, red); a two-colour raster's are 0.
  TFitTransform(TNewRaster& Raster, TPoint NewSize, std::uint32_t FillValue);
  virtual ~TFitTransform();
  TFitTransform(const TFitTransform&) = delete;
  TFitTransform& operator=(const TFitTransform&) = delete;

  // The source pixel (column, row) whose value the destination pixel Dest
  // takes; it may lie outside the old grid.
  virtual TPoint MapPoint(TPoint Dest) const = 0;
  // Rebuilds level 0 as the new grid: true when the new level is in place
  // (the raster's width and height then the new size, an 8-bit raster's
  // palette counts those of the new pixels); false, and the raster as it
  // was, when the user aborted in the progress window or the new grid is
  // empty. The tile compression's errors (ETvError "Błąd podczas
  // kompresji") and the reader's (a source tile that cannot be read or
  // decoded) are raised, the raster as it was. The placement, the fit kind
  // and the quality are left to the callers (Compute). The coarser levels
  // are not rebuilt.
  virtual bool Apply();
  // Solves the fit (the point fits) and applies it: true when the raster
  // changed. Here: Apply.
  virtual bool Compute();
  // The fit's mean error in map units, each point's residual stored in its
  // record. Here (no fit): 0.
  virtual double MeanError();
  // Writes the fit report (the point fits). Here: nothing.
  virtual void WriteReport();

  TNewRaster& Raster() const { return raster_; }
  std::int32_t NewWidth() const { return newWidth_; }
  std::int32_t NewHeight() const { return newHeight_; }
  std::uint32_t FillValue() const { return fill_; }

  // Shown on the progress window; empty: kFitProgressCaption.
  std::string ProgressCaption;

protected:
  // Compresses one raw tile into Dest (twice the raw size) and answers the
  // compressed length: the raster's tile compression. A test may fail it.
  virtual std::size_t CompressRawTile(std::span<std::uint8_t> Dest, std::span<const std::uint8_t> Raw);

  void SetNewSize(std::int32_t Width, std::int32_t Height) {
    newWidth_ = Width;
    newHeight_ = Height;
  }

private:
  TNewRaster& raster_;
  std::int32_t newWidth_;
  std::int32_t newHeight_;
  std::uint32_t fill_;
};

// The rotation block of TRotateFit: the sine and cosine of the angle, the
// shift added to the destination pixel first and the one added to the
// rotated position.
struct TRotationBlock {
  double Sin = 0.0;
  double Cos = 1.0;
  TPoint PreShift;
  TPoint PostShift;
};

// A rotation by any angle: the destination pixel (c, r) plus the pre-shift
// is rotated, column Round(c cos - r sin) + post-shift column, row
// Round(c sin + r cos) + post-shift row (halves to even).
class TRotateFit : public TFitTransform {
public:
  TRotateFit(TNewRaster& Raster, TPoint NewSize, std::uint32_t FillValue, const TRotationBlock& Rotation);
  TPoint MapPoint(TPoint Dest) const override;

private:
  TRotationBlock rotation_;
};

// The quarter turns and the mirror, made with the size of the turned grid.
// TRotate90: clockwise, source (r, W - 1 - c). TRotate180: (W - 1 - c,
// H - 1 - r). TRotate270: (H - 1 - r, c). TRotateMirror: (W - 1 - c, r),
// left and right exchanged. (W, H the new size.)
class TRotate90 : public TFitTransform {
public:
  using TFitTransform::TFitTransform;
  TPoint MapPoint(TPoint Dest) const override;
};
class TRotate180 : public TFitTransform {
public:
  using TFitTransform::TFitTransform;
  TPoint MapPoint(TPoint Dest) const override;
};
class TRotate270 : public TFitTransform {
public:
  using TFitTransform::TFitTransform;
  TPoint MapPoint(TPoint Dest) const override;
};
class TRotateMirror : public TFitTransform {
public:
  using TFitTransform::TFitTransform;
  TPoint MapPoint(TPoint Dest) const override;
};

// The cut of the rectangle NewSize whose first column and row are Offset:
// source (c + offset column, r + offset row); fill value 0.
class TCut : public TFitTransform {
public:
  TCut(TNewRaster& Raster, TPoint NewSize, TPoint Offset);
  TPoint MapPoint(TPoint Dest) const override;

private:
  TPoint offset_;
};

// The affine fit to points, and the base of the other point fits.
//
// Points: the active fit points as records (A the map Y, B the map X, C the
// height Z, D the pixel column, E the pixel row; Residual written by
// MeanError), Count of them; not owned. The transforms do not check the
// count: the fit windows let a fit run only with at least 3 points (affine,
// shift), 4 (simplified orthophoto) or 6 (orthophoto), so that the mean
// error's divisor 2n - 4 is positive; with fewer the systems are singular or
// the mean error is 0.
//
// Calling order of the tiled raster: a point fit calls WriteReport (which
// calls MeanError) and then Compute; the shift only Compute; the mean error
// shown while points are edited only MeanError.
//
// A singular system (equal or collinear points, too few of them, for the
// orthophoto fit also all heights equal) or an arithmetic fault while the
// new grid is sized: the fit's message (kFitSingularText, or
// kOrtoFitSingularText for the orthophoto fit; stop icon, empty caption),
// then Compute answers false (MeanError answers -1 without residuals) and
// the raster is unchanged.
class TAfiFit : public TFitTransform {
public:
  // The new size starts at 0 x 0; Compute computes it.
  TAfiFit(TNewRaster& Raster, std::uint32_t FillValue, TRasterFitPoint* Points, std::int32_t Count);

  // The destination pixel's map point (Y = minimum Y + c x pixel width,
  // X = maximum X - r x pixel height) through the map-to-pixel coefficients.
  TPoint MapPoint(TPoint Dest) const override;
  // Apply, then both the raster's frame and its extent set to the new map
  // rectangle.
  bool Apply() override;
  // The pixel-to-map solution, the new map rectangle, size and pixel sizes,
  // the map-to-pixel solution, Apply, then fit kind 4 and, when WriteReport
  // ran, its mean error as the quality. True when the raster changed;
  // nothing of the raster changed otherwise.
  bool Compute() override;
  // The pixel-to-map solution; each point's residual (distance between its
  // map point and its pixel's image); sqrt(sum r^2 / (2n - 4)), 0 when 2n - 4
  // is not positive; -1 after the message of a singular system.
  double MeanError() override;
  // MeanError kept for Compute (which stores it as the raster's quality
  // once the new level is in place), then the report written into
  // the raster's report file (a temporary "Ras...tmp" named on the first
  // report): the raster's name, an empty line, one line per point (its
  // number in 2 characters, then ReportLine), an empty line and "Średni
  // błąd: " with the mean in a field of 4 with 2 decimals. A file that
  // cannot be made or written whole: kFitReportNotCreatedText; the fit goes
  // on. Nothing when the system is singular.
  void WriteReport() override;
  // One point's line: " %11s %11s %11s" with X, Y and the residual, each
  // with 2 decimals.
  virtual std::string ReportLine(const TRasterFitPoint& Point) const;

  // The results, for the callers and the tests.
  // Pixel-to-map (after MeanError, Compute): Y = mean Y + Pm[0] + Pm[1] u +
  // Pm[2] v, X = mean X + Qm[0] + Qm[1] u + Qm[2] v, u and v the column and
  // row less their means.
  const std::array<double, 3>& PixelToMapY() const { return pixelToMapY_; }
  const std::array<double, 3>& PixelToMapX() const { return pixelToMapX_; }
  // The new map rectangle (after Compute): minimum Y, minimum X, maximum Y,
  // maximum X.
  const std::array<double, 4>& NewMapRect() const { return newRect_; }
  double PixelWidth() const { return pixelWidth_; }
  double PixelHeight() const { return pixelHeight_; }
  // Whether the last solution failed (its message shown).
  bool Singular() const { return singular_; }

protected:
  // The centroid: mean Y, mean X, mean column, mean row.
  void ComputeCentroid();
  // Solves pixel-to-map (ToMap) or map-to-pixel into the coefficients; false
  // after the message when the system is singular.
  bool SolveLeastSquares(bool ToMap);
  // The new map rectangle, size and pixel sizes from the pixel-to-map
  // solution; false after the message for an arithmetic fault.
  bool ComputeExtent();
  // Map point of a destination pixel.
  void DestinationMapPoint(TPoint Dest, double& Y, double& X) const;
  // Shows Text (stop icon, empty caption) and marks the solution singular.
  void Refuse(const char* Text);
  // The residuals' mean error: sqrt(sum / (2n - 4)).
  double MeanOfResiduals() const;
  // The message of this fit's singular system.
  virtual const char* SingularText() const { return kFitSingularText; }

  TRasterFitPoint* points_;
  std::int32_t count_;
  // Map-to-pixel coefficients of the column and the row.
  std::array<double, 3> p_{};
  std::array<double, 3> q_{};
  std::array<double, 3> pixelToMapY_{};
  std::array<double, 3> pixelToMapX_{};
  // Mean Y, mean X, mean column, mean row.
  std::array<double, 4> centroid_{};
  std::array<double, 4> newRect_{};
  double pixelWidth_ = 0.0;
  double pixelHeight_ = 0.0;
  bool singular_ = false;
  // The mean error of the last WriteReport, for Compute.
  bool reported_ = false;
  double reportedMean_ = 0.0;
};

// The orthophoto fit with heights: eleven projective coefficients L1..L11
// (a, b the map point less the mean Y and X, Z not centred):
// column = (L1 a + L2 b + L3 Z + L4) / d + mean column, row = (L5 a + L6 b +
// L7 Z + L8) / d + mean row, d = L9 a + L10 b + L11 Z + 1. Each destination
// pixel's Z is the terrain description's height at its map point. Fit kind
// 5; the report lines have four columns (X, Y, Z, residual).
class TOrtoFit : public TAfiFit {
public:
  // Terrain: the heights (not owned).
  TOrtoFit(TNewRaster& Raster, std::uint32_t FillValue, TRasterFitPoint* Points, std::int32_t Count,
           TOrtoLandDescr& Terrain);
  TPoint MapPoint(TPoint Dest) const override;
  bool Compute() override;
  double MeanError() override;
  // " %11s %11s %11s %11s" with X, Y, Z and the residual.
  std::string ReportLine(const TRasterFitPoint& Point) const override;

  const std::array<double, 11>& Coefficients() const { return l_; }

protected:
  const char* SingularText() const override { return kOrtoFitSingularText; }

private:
  bool SolveProjective();
  std::array<double, 11> l_{};
  TOrtoLandDescr& terrain_;
};

// The simplified orthophoto fit: the plane projective L1..L8 without
// heights, column = (L1 a + L2 b + L3) / d + mean column, row = (L4 a + L5 b +
// L6) / d + mean row, d = L7 a + L8 b + 1. Fit kind 6.
class TSimpleOrtoFit : public TAfiFit {
public:
  using TAfiFit::TAfiFit;
  TPoint MapPoint(TPoint Dest) const override;
  bool Compute() override;
  double MeanError() override;

  const std::array<double, 11>& Coefficients() const { return l_; }

private:
  bool SolvePlaneProjective();
  std::array<double, 11> l_{};
};

// The shift: only the raster's frame and extent move to the new map
// rectangle of the pixel-to-map solution; pixels, size and fit kind stay.
class TMoveFit : public TAfiFit {
public:
  using TAfiFit::TAfiFit;
  bool Compute() override;
};
