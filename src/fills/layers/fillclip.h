// The geometry of drawing hatched-area polygons: the window a set is drawn
// into, the test that skips a polygon, shows it as a marker or draws it, the
// clipping of its ring to one pixel beyond the window (four Sutherland-Hodgman
// stages in world coordinates) and the conversion to device points.
//
// Polygon rings are given as they are stored, easting first (TFillPoint),
// and a polygon's extent as min Y, max Y, min X, max X (TPolygonExtent).
//
// TFillClipper holds the work buffers of one drawing call: made at its start,
// used by the one thread that draws, freed at its end. Its buffers take room
// for twice the point count of the largest ring met so far, and grow while
// clipping when a ring needs more (every stage may add a point per
// crossing): they are allocated a few times per call, not per polygon.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "drawing/windowdim.h"
#include "fills/store/fillfile.h"
#include "foundation/geometry/realgeom.h"
#include "platform/paint/gdi.h"

// The window of one drawing: the world rectangle, the clip lines one pixel
// outside it and the size below which a polygon becomes a marker (4 pixels).
struct TFillWindow {
  double MinX = 0.0;
  double MinY = 0.0;
  double MaxX = 0.0;
  double MaxY = 0.0;
  double ClipMinX = 0.0;
  double ClipMinY = 0.0;
  double ClipMaxX = 0.0;
  double ClipMaxY = 0.0;
  double SmallX = 0.0;
  double SmallY = 0.0;
};

// The window of Dims; false (nothing can be drawn) when a scale is not
// positive.
bool MakeFillWindow(const TWindowDim& Dims, TFillWindow& Window);

enum class TFillFit : std::uint8_t {
  Hidden,   // outside the window, or a small one whose centre is outside
  Marker,   // below 4 pixels both ways, centre in the window: a small square
  Polygon,  // drawn as a polygon
};

// True when the extent lies wholly beside the window (below its min Y, above
// its max Y, below its min X or above its max X): the polygon is skipped
// before any of its points is read.
inline bool FillExtentMissesWindow(const TFillWindow& W, const TPolygonExtent& E) {
  return (E.MinY < W.MinY && E.MaxY < W.MinY) || (E.MinY > W.MaxY && E.MaxY > W.MaxY) ||
         (E.MinX < W.MinX && E.MaxX < W.MinX) || (E.MinX > W.MaxX && E.MaxX > W.MaxX);
}

TFillFit FitFillPolygon(const TFillWindow& Window, const TPolygonExtent& Extent);

// The centre of an extent as a world point.
inline TRealPoint FillExtentCentre(const TPolygonExtent& E) {
  return {(E.MinX + E.MaxX) / 2.0, (E.MinY + E.MaxY) / 2.0};
}

// The square of a marker: 4 x 4 device pixels around the device point of
// Centre.
platform::TGdiRect FillMarkerRect(const TWindowDim& Dims, const TRealPoint& Centre);

class TFillClipper {
public:
  // Buffers for rings of up to MaxPoints points without growing.
  explicit TFillClipper(std::size_t MaxPoints = 0);

  // Clips Ring to Window. False when a crossing cannot be computed (a
  // divisor below 1e-10): the polygon is not drawn. The result may be empty
  // (nothing of the ring is in the window).
  bool Clip(const TFillWindow& Window, std::span<const TFillPoint> Ring);

  // The clipped ring in world coordinates.
  const std::vector<TRealPoint>& Clipped() const { return *out_; }
  // The clipped ring as device points through Dims.
  std::span<const platform::TGdiPoint> ToDevice(const TWindowDim& Dims);

private:
  // Stages 2 to 4 over the previous stage's closed ring.
  bool Stage(int Edge, const TFillWindow& Window);

  std::vector<TRealPoint> a_;
  std::vector<TRealPoint> b_;
  std::vector<TRealPoint>* out_ = &a_;
  std::vector<platform::TGdiPoint> device_;
};

// Below this a crossing's divisor makes the polygon undrawable.
inline constexpr double kFillClipEpsilon = 1e-10;
