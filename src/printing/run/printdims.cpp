/*
 * Maps between world coordinates and the pixels of a printed page, and splits the area to print
 * over a grid of pages. The setters derive scales and margin pixels at once, but the area's pixel
 * size comes from the scales in force when SetAreaExtent runs, so those must be set first.
 * BeginMapPage or BeginFramePage then sets mode and origins for one page, finds its world window
 * through the mapping itself and selects the clip. World X runs up the page and world Y to the
 * right, hence the crossed axes throughout.
 */
#include "printing/run/printdims.h"

#include <algorithm>
#include <cmath>

#include "foundation/geometry/rounding.h"
#include "platform/paint/gdi.h"

namespace {

// Pixel values are clamped well inside the 64-bit range before rounding, so
// a point far off the page lands beyond its edge on its own side; NaN raises
// through Round.
constexpr long double kRoundLimit = 1099511627776.0L;  // 2^40

std::int64_t Nearest(long double V) {
  if (V > kRoundLimit)
    V = kRoundLimit;
  else if (V < -kRoundLimit)
    V = -kRoundLimit;
  return Round(V);
}

std::int32_t NearestSat(long double V) { return SaturateInt32(Nearest(V)); }

bool Usable(double V) { return std::isfinite(V) && V > 0.0; }

// Each pair counts half areas from the left and from the top, laid out like a numeric keypad: code
// 3 is {2, 2}, the bottom right corner, and code 5 the middle. Code 0, also used for codes out of
// range, equals code 7, the top left.
constexpr std::array<TPoint, 10> kAnchors{{
    {0, 0}, {0, 2}, {1, 2}, {2, 2}, {0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0},
}};

}  // namespace

std::int64_t PageCount(std::int64_t Extent, std::int64_t Page) {
  // An extent or page size that is not positive still counts as one page. Otherwise the division
  // rounds up: 2500 on pages of 1000 gives 2 + 1 = 3, while 2000 gives 2.
  if (Page <= 0 || Extent <= Page) return 1;
  return Extent / Page + (Extent % Page != 0 ? 1 : 0);
}

TPoint PageAnchor(int Code) {
  if (Code < 0 || Code >= static_cast<int>(kAnchors.size())) Code = 0;
  return kAnchors[static_cast<std::size_t>(Code)];
}

// --- TPrintWindowDimImp ---

TPrintWindowDimImp::TPrintWindowDimImp(double Angle) : TWindowDim(nullptr) {
  FAngle = Angle;
  FRotated = Angle != 0.0;
  FSinA = std::sin(static_cast<long double>(Angle));
  FCosA = std::cos(static_cast<long double>(Angle));
}

bool TPrintWindowDimImp::IsMirrored() const { return Mirror; }

bool TPrintWindowDimImp::Recalc(const TRealRect& R) {
  X1 = R.Left;
  Y1 = R.Top;
  X2 = R.Right;
  Y2 = R.Bottom;
  RecalcMarginPixels();
  return true;
}

// Device y grows downwards, so the y part is subtracted. Unmirrored, with world origin 0, device
// origin (100, 500) and scales of 2, the point X 10, Y 30 lands at x = 60 + 100 = 160, y = 500 -
// 20 = 480. Saturation to 32 bits comes last, after mirroring.
TPoint TPrintWindowDimImp::WorldToDevicePt(const TRealPoint& P) const {
  std::int64_t x = Nearest((static_cast<long double>(P.Y) - WorldOrigin.Y) * ScaleY) + DeviceOriginX;
  const std::int64_t y = DeviceOriginY - Nearest((static_cast<long double>(P.X) - WorldOrigin.X) * ScaleX);
  x = MirrorX(x);
  return TPoint{SaturateInt32(x), SaturateInt32(y)};
}

TRealPoint TPrintWindowDimImp::DeviceToWorldPt(const TPoint& D) const {
  const std::int64_t x = MirrorX(D.X);
  return TRealPoint{(static_cast<double>(DeviceOriginY) - D.Y) / ScaleX + WorldOrigin.X,
                    (static_cast<double>(x) - DeviceOriginX) / ScaleY + WorldOrigin.Y};
}

void TPrintWindowDimImp::SetScales(double ResolutionV, double ResolutionH) {
  if (!Usable(ResolutionV) || !Usable(ResolutionH)) return;
  FResolution = {ResolutionV, ResolutionH};
  RecalcScales();
  RecalcMarginPixels();
}

void TPrintWindowDimImp::SetMargins(double Top, double Left, double Bottom, double Right) {
  FMargins = {Top, Left, Bottom, Right};
  RecalcMarginPixels();
}

void TPrintWindowDimImp::SetDivisorMode(bool On) {
  if (On == FDivisorMode) return;
  FDivisorMode = On;
  RecalcScales();
  RecalcMarginPixels();
}

void TPrintWindowDimImp::SetScaleDivisor(float Divisor) {
  if (Divisor == FScaleDivisor || !Usable(Divisor)) return;
  FScaleDivisor = Divisor;
  if (FDivisorMode) RecalcScales();
  RecalcMarginPixels();
}

// The factors change the kept resolution, so repeated calls accumulate and the margin pixels
// change along with the scales.
void TPrintWindowDimImp::ScaleBy(double V, double H) {
  if (!Usable(V) || !Usable(H)) return;
  FResolution[0] *= V;
  FResolution[1] *= H;
  RecalcScales();
  RecalcMarginPixels();
}

void TPrintWindowDimImp::SetAreaExtent(const TRealPoint& WorldSize) {
  TExtPoint v{WorldSize.X, WorldSize.Y};
  // The size is turned as a vector, not as a bounding box; a component can become negative, hence
  // the absolute values.
  if (FRotated) Rotate(v, +1, v);
  AreaWidth = NearestSat(std::fabs(v.Y * ScaleY));
  AreaHeight = NearestSat(std::fabs(v.X * ScaleX));
}

TPrintExtent TPrintWindowDimImp::GetTotalExtent() const {
  return TPrintExtent{static_cast<std::int64_t>(AreaWidth) + MarginLeft + MarginRight,
                      static_cast<std::int64_t>(AreaHeight) + MarginTop + MarginBottom};
}

TPageGrid TPrintWindowDimImp::GetPageGrid() const {
  if (Width <= 0 || Height <= 0) return TPageGrid{};
  const TPrintExtent total = GetTotalExtent();
  // An empty area prints no page.
  const auto count = [](std::int64_t Total, std::int64_t Step) {
    // PageCount answers 1 for a total of 0, so that case must be caught before it.
    return Total <= 0 ? std::int64_t{0} : PageCount(Total, Step);
  };
  return TPageGrid{count(total.Width, Width), count(total.Height, Height)};
}

void TPrintWindowDimImp::RecalcScales() {
  if (FDivisorMode) {
    ScaleX = FResolution[0] / FScaleDivisor;
    ScaleY = FResolution[1] / FScaleDivisor;
  } else {
    ScaleX = FResolution[0];
    ScaleY = FResolution[1];
  }
}

void TPrintWindowDimImp::RecalcMarginPixels() {
  // Margins are multiplied by the resolution, not the scales, so they stay lengths on paper in
  // both modes: margin 10 at resolution 20 is 200 pixels whatever the divisor.
  if (ScaleX == 0.0) return;
  const long double v = FResolution[0];
  const long double h = FResolution[1];
  MarginTop = NearestSat(FMargins[0] * v);
  MarginLeft = NearestSat(FMargins[1] * h);
  MarginBottom = NearestSat(FMargins[2] * v);
  MarginRight = NearestSat(FMargins[3] * h);
}

TPoint TPrintWindowDimImp::TurnedWorldToDevicePt(const TRealPoint& P) const {
  // The qualified call skips virtual dispatch; a plain one would go back to the turned override,
  // which calls this method, without end.
  if (!Rotated()) return TPrintWindowDimImp::WorldToDevicePt(P);
  TExtPoint v{static_cast<long double>(P.X) - WorldOrigin.X, static_cast<long double>(P.Y) - WorldOrigin.Y};
  Rotate(v, +1, v);
  std::int64_t x = Nearest(v.Y * ScaleY + DeviceOriginX);
  const std::int64_t y = DeviceOriginY - Nearest(v.X * ScaleX);
  x = MirrorX(x);
  return TPoint{SaturateInt32(x), SaturateInt32(y)};
}

TRealPoint TPrintWindowDimImp::TurnedDeviceToWorldPt(const TPoint& D) const {
  if (!Rotated()) return TPrintWindowDimImp::DeviceToWorldPt(D);
  const std::int64_t x = MirrorX(D.X);
  // Pixels become world units before the turn, since the two scales may differ and turning unequal
  // units would skew the result.
  TExtPoint v{(static_cast<long double>(DeviceOriginY) - D.Y) / ScaleX,
              (static_cast<long double>(x) - DeviceOriginX) / ScaleY};
  Rotate(v, -1, v);
  return TRealPoint{static_cast<double>(v.X + WorldOrigin.X), static_cast<double>(v.Y + WorldOrigin.Y)};
}

// --- TPrintWindowDim ---

void TPrintWindowDim::BeginMapPage(const TPageOffset& Page, platform::TCanvas* Dc) {
  WorldOrigin = ReferencePoint;
  SetDivisorMode(true);
  SetRotatedFlag(true);

  const std::int64_t W = Width;
  const std::int64_t H = Height;
  const std::int64_t aw = AreaWidth;
  const std::int64_t ah = AreaHeight;
  const std::int64_t left = MarginLeft;
  const std::int64_t top = MarginTop;
  const std::int64_t right = MarginRight;
  const std::int64_t bottom = MarginBottom;
  const std::int64_t px = Page.X;
  const std::int64_t py = Page.Y;

  const TPrintExtent total = GetTotalExtent();
  const bool firstColumn = px == 0;
  const bool lastColumn = total.Width - px < W;
  bool topRow;
  bool bottomRow;
  if (FromTop) {
    topRow = py == 0;
    bottomRow = total.Height - py < H;
  } else {
    bottomRow = py == 0;
    topRow = total.Height - py < H;
  }

  // The pixel of the area's centre, where the reference point lands, counted from this page and
  // possibly outside it. With aw 3000, left 100 and px 2000, x is 1500 - 2000 + 100 = -400.
  DeviceOriginX = SaturateInt32(aw / 2 - px + left);
  DeviceOriginY = SaturateInt32(FromTop ? ah / 2 - py + top : H - ah / 2 + py - bottom);

  // The part of the area this page shows.
  std::int64_t w = std::min(aw - px + left, W);
  if (firstColumn) w -= left;
  std::int64_t h;
  if (FromTop) {
    h = std::min(ah - py + top, H);
    if (topRow) h -= top;
  } else {
    h = std::min(ah - py + bottom, H);
    if (bottomRow) h -= bottom;
  }

  // The world window: the page's part (5 pixels more) about its centre,
  // grown to cover itself turned when rotated. The growth is taken from the
  // unturned sides, so that no turn makes it infinite.
  double sX = static_cast<double>(h + 5) / ScaleX;
  double sY = static_cast<double>(w + 5) / ScaleY;
  if (FRotated) {
    const double r = DiagonalRatio(std::fabs(sX), std::fabs(sY));
    if (std::isfinite(r)) {
      sX *= r;
      sY *= r;
    }
  }
  std::int64_t cx = w / 2;
  if (firstColumn) cx += left;
  std::int64_t cy;
  if (FromTop) {
    cy = h / 2;
    if (topRow) cy += top;
  } else {
    cy = H - h / 2;
    if (bottomRow) cy -= bottom;
  }
  // The centre was worked out for an unmirrored page and DeviceToWorldPt mirrors its argument, so
  // it is mirrored here first. That call also needs the origins and scales set above.
  cx = MirrorX(cx);
  const TRealPoint c = DeviceToWorldPt(TPoint{SaturateInt32(cx), SaturateInt32(cy)});
  X1 = c.X - sX / 2;
  Y1 = c.Y - sY / 2;
  X2 = c.X + sX / 2;
  Y2 = c.Y + sY / 2;

  // The area's rectangle on this page, cut by the margins of the outer edges.
  std::int64_t r1[4];
  if (FromTop)
    r1[0] = 0, r1[1] = 0, r1[2] = aw - px + left, r1[3] = ah - py + top;
  else
    r1[0] = 0, r1[1] = H - ah + py - bottom, r1[2] = aw - px + left, r1[3] = H;
  // Inner edges get no margin, so the map runs on to the neighbouring page without a gap.
  std::int64_t r2[4] = {firstColumn ? left : 0, topRow ? top : 0, lastColumn ? W - right : W,
                        bottomRow ? H - bottom : H};
  SelectPageClip(r1, r2, Dc);
}

void TPrintWindowDim::BeginFramePage(const TPageOffset& Page, int Anchor, platform::TCanvas* Dc) {
  WorldOrigin = TRealPoint{0.0, 0.0};
  SetDivisorMode(false);
  SetRotatedFlag(false);

  const std::int64_t W = Width;
  const std::int64_t H = Height;
  const TPoint a = PageAnchor(Anchor);
  // The change of mode does not recompute AreaWidth, so the frame is placed on the same pixel size
  // as the map. Multiplying before halving keeps odd sizes whole: 2 * 301 / 2 is 301.
  DeviceOriginX = SaturateInt32(a.X * static_cast<std::int64_t>(AreaWidth) / 2 - Page.X + MarginLeft);
  if (FromTop)
    DeviceOriginY = SaturateInt32(a.Y * static_cast<std::int64_t>(AreaHeight) / 2 - Page.Y + MarginTop);
  else
    DeviceOriginY = SaturateInt32(a.Y * static_cast<std::int64_t>(AreaHeight) / 2 + (H - AreaHeight) +
                                  Page.Y - MarginBottom);

  // The corners are swapped left for right when mirrored, so that X1 and Y1 still get the smaller
  // world values.
  const TPoint c1 = IsMirrored() ? TPoint{Width, Height} : TPoint{0, Height};
  const TPoint c2 = IsMirrored() ? TPoint{0, 0} : TPoint{Width, 0};
  const TRealPoint w1 = DeviceToWorldPt(c1);
  const TRealPoint w2 = DeviceToWorldPt(c2);
  X1 = w1.X;
  Y1 = w1.Y;
  X2 = w2.X;
  Y2 = w2.Y;
  SelectClip(TRect{0, 0, SaturateInt32(W), SaturateInt32(H)}, Dc);
}

void TPrintWindowDimImp::SelectPageClip(std::int64_t (&Area)[4], std::int64_t (&Page)[4],
                                        platform::TCanvas* Dc) {
  // Both arrays are changed in place. The left edge is saved because it is overwritten before the
  // right edge needs it: at width 2000, 100 to 1100 becomes 900 to 1900.
  if (IsMirrored()) {
    const std::int64_t W = Width;
    for (std::int64_t* r : {Area, Page}) {
      const std::int64_t l = r[0];
      r[0] = W - r[2];
      r[2] = W - l;
    }
  }
  SelectClip(TRect{SaturateInt32(std::max(Area[0], Page[0]) - 1), SaturateInt32(std::max(Area[1], Page[1]) - 1),
                   SaturateInt32(std::min(Area[2], Page[2]) + 1), SaturateInt32(std::min(Area[3], Page[3]) + 1)},
             Dc);
}

void TPrintWindowDimImp::SelectClip(const TRect& R, platform::TCanvas* Dc) {
  FClip = R;
  // FClip is kept as given even without a canvas. Rectangles that do not overlap can arrive here
  // reversed; the region below then becomes empty instead.
  if (Dc == nullptr) return;
  const platform::TRegion region =
      platform::TRegion::Rect(platform::TGdiRect{R.Left, R.Top, std::max(R.Left, R.Right), std::max(R.Top, R.Bottom)});
  platform::TCanvasLock lock(*Dc);
  Dc->SelectClipRegion(&region);
}

// --- TSkrPrintWindowDim ---

TPoint TSkrPrintWindowDim::WorldToDevicePt(const TRealPoint& P) const { return TurnedWorldToDevicePt(P); }

TRealPoint TSkrPrintWindowDim::DeviceToWorldPt(const TPoint& D) const { return TurnedDeviceToWorldPt(D); }
