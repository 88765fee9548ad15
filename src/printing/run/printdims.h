// Print window dimensions: the window dimensions of a printed page. World
// coordinates (metres, X up the paper, Y to the right) map onto device
// pixels of a printer page or of a preview recording at a map scale, with a
// device resolution in pixels per millimetre, four paper margins, the size of
// the printed area and a grid of pages that cuts a large area into printer
// pages, mirrored or not, with its rows counted from the top or from the
// bottom, and turned when the source view is.
//
// Device arithmetic of the page grid runs in 64 bits; pixel results saturate
// at the 32-bit range as the window dimensions' own do, so an area at scale
// 1:1 cannot wrap around.
//
// The print run's thread (the GUI thread) changes and reads them; a canvas
// drawing a page only reads them. The device contexts handed to the page
// set-ups are not owned.
#pragma once

#include <array>
#include <cstdint>

#include "drawing/windowdim.h"
#include "foundation/geometry/intpoint.h"
#include "foundation/geometry/realgeom.h"

namespace platform {
class TCanvas;
}

// How far a page lies from the first page of the grid, in device pixels:
// along the row, and down (rows from the top) or up (rows from the bottom)
// the column.
struct TPageOffset {
  std::int64_t X = 0;
  std::int64_t Y = 0;
  friend bool operator==(const TPageOffset&, const TPageOffset&) = default;
};

// The printed area with its margins, in device pixels.
struct TPrintExtent {
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  friend bool operator==(const TPrintExtent&, const TPrintExtent&) = default;
};

// The size of the page grid: the print run walks page offsets
// (column x Width, row x Height) for every column and row, rows in the order
// of FromTop.
struct TPageGrid {
  std::int64_t Columns = 0;
  std::int64_t Rows = 0;
  friend bool operator==(const TPageGrid&, const TPageGrid&) = default;
};

// Pages of Page pixels needed for Extent pixels: the quotient rounded up,
// at least one (an area exactly two pages wide takes two, an empty one
// one). A page without size gives one. The print dialog, the page outline
// of the preview and the print-area tool count with it, as the print run
// walks its page offsets below the total.
std::int64_t PageCount(std::int64_t Extent, std::int64_t Page);

// Where a sheet frame is anchored on the area: a code 0..9 (keypad layout,
// 0 as 7) gives (0 left, 1 centre, 2 right; 0 top, 1 middle, 2 bottom).
// Codes outside 0..9 are taken as 0.
TPoint PageAnchor(int Code);

// The data and conversions of a printed page; the page set-ups are left to
// the printer and preview variants.
class TPrintWindowDimImp : public TWindowDim {
public:
  // No control; Angle (radians) is the source view's rotation.
  explicit TPrintWindowDimImp(double Angle = 0.0);

  // The mirror flag ("Odbicie lustrzane").
  bool IsMirrored() const override;
  // Stores R as the world window and recomputes the margin pixels; true.
  virtual bool Recalc(const TRealRect& R);
  TRealPoint DeviceToWorldPt(const TPoint& D) const override;
  TPoint WorldToDevicePt(const TRealPoint& P) const override;
  // The pair is the device resolution in pixels per millimetre, vertical
  // first: it is stored, and the scales and margin pixels follow.
  // Non-positive or non-finite values are ignored.
  void SetScales(double ResolutionV, double ResolutionH) override;
  // Millimetres on paper: top, left, bottom, right.
  virtual void SetMargins(double Top, double Left, double Bottom, double Right);
  // Sets up the map drawing of one page: origin, world window, clip region
  // selected into Dc (when given).
  virtual void BeginMapPage(const TPageOffset& Page, platform::TCanvas* Dc) = 0;
  // Sets up the sheet-frame drawing of one page in paper millimetres.
  virtual void BeginFramePage(const TPageOffset& Page, int Anchor, platform::TCanvas* Dc) = 0;

  // Scales from the resolution divided by the scale divisor (map drawing)
  // or from the resolution itself (millimetres).
  void SetDivisorMode(bool On);
  bool GetDivisorMode() const { return FDivisorMode; }
  // Map scale denominator / 1000. Non-positive or non-finite values are
  // ignored: they would make the scales infinite.
  void SetScaleDivisor(float Divisor);
  float GetScaleDivisor() const { return FScaleDivisor; }
  // The dialog's corrections: the vertical resolution times V, the
  // horizontal one times H. Non-positive or non-finite factors are ignored.
  void ScaleBy(double V, double H);
  // The area's world size (dX, dY) as the device extent of the area.
  void SetAreaExtent(const TRealPoint& WorldSize);
  // The area with its margin pixels.
  TPrintExtent GetTotalExtent() const;
  // Pages along the total extent: offsets 0, W, 2W ... below its width and
  // 0, H, 2H ... below its height. None while the page has no size.
  TPageGrid GetPageGrid() const;

  double ResolutionV() const { return FResolution[0]; }
  double ResolutionH() const { return FResolution[1]; }
  // Millimetres: top, left, bottom, right.
  const std::array<double, 4>& Margins() const { return FMargins; }

  // Margin pixels, recomputed from the millimetres while ScaleX is not 0.
  std::int32_t MarginLeft = 0;
  std::int32_t MarginTop = 0;
  std::int32_t MarginRight = 0;
  std::int32_t MarginBottom = 0;
  // The world point at the device origin.
  TRealPoint WorldOrigin{};
  // The world centre of the area to print.
  TRealPoint ReferencePoint{};
  // The device point of WorldOrigin.
  std::int32_t DeviceOriginX = 0;
  std::int32_t DeviceOriginY = 0;
  // The printed area without margins, in device pixels.
  std::int32_t AreaWidth = 0;
  std::int32_t AreaHeight = 0;
  // "Odbicie lustrzane": every device x becomes Width - x.
  bool Mirror = false;
  // "Od góry": rows of pages counted from the top of the area.
  bool FromTop = true;

  // The device rectangle the last page set-up clipped to (right and bottom
  // outside).
  TRect ClipRect() const { return FClip; }

protected:
  void RecalcScales();
  void RecalcMarginPixels();
  // The rotated flag on or off with the angle kept.
  void SetRotatedFlag(bool On) { FRotated = On && FAngle != 0.0; }
  // Device x mirrored when the output is.
  std::int64_t MirrorX(std::int64_t X) const { return IsMirrored() ? Width - X : X; }
  // The conversions of a turned source view: about the world origin while
  // the rotated flag is set, else the plain ones.
  TPoint TurnedWorldToDevicePt(const TRealPoint& P) const;
  TRealPoint TurnedDeviceToWorldPt(const TPoint& D) const;
  // Clips Dc (when given) to R and keeps it as ClipRect.
  void SelectClip(const TRect& R, platform::TCanvas* Dc);
  // A page set-up's clip: the part of the area on the page (Area) within
  // the page's printable part (Page), both left, top, right, bottom in
  // device pixels, mirrored with the output and one pixel wider each way.
  void SelectPageClip(std::int64_t (&Area)[4], std::int64_t (&Page)[4], platform::TCanvas* Dc);

private:
  TRect FClip{};
  std::array<double, 4> FMargins{};
  bool FDivisorMode = false;
  // Pixels per millimetre: vertical, horizontal.
  std::array<double, 2> FResolution{};
  float FScaleDivisor = 1.0f;
};

// The page set-ups of a printer page.
class TPrintWindowDim : public TPrintWindowDimImp {
public:
  using TPrintWindowDimImp::TPrintWindowDimImp;

  void BeginMapPage(const TPageOffset& Page, platform::TCanvas* Dc) override;
  void BeginFramePage(const TPageOffset& Page, int Anchor, platform::TCanvas* Dc) override;

};

// The printer page of a turned source view: conversions turn about the
// world origin while the rotated flag is set.
class TSkrPrintWindowDim : public TPrintWindowDim {
public:
  using TPrintWindowDim::TPrintWindowDim;

  TRealPoint DeviceToWorldPt(const TPoint& D) const override;
  TPoint WorldToDevicePt(const TRealPoint& P) const override;
};
