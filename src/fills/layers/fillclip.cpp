/*
 * Sorts hatched polygons into hidden, marker and drawn ones, and cuts the drawn rings to the view.
 * MakeFillWindow must succeed first, since its limits feed both FitFillPolygon and Clip. Clip runs
 * four stages that pass the ring between two buffers, with out_ pointing at the latest result, and
 * ToDevice converts that result. Clipped and ToDevice are meaningful only after Clip returned
 * true.
 */
#include "fills/layers/fillclip.h"

// Written as a negated comparison so that a NaN scale is refused as well as zero and negative
// ones.
bool MakeFillWindow(const TWindowDim& Dims, TFillWindow& Window) {
  // ScaleX is the vertical scale (along world X), ScaleY the horizontal one.
  if (!(Dims.ScaleX > 0.0) || !(Dims.ScaleY > 0.0)) return false;
  // World units per pixel: a scale of 2 gives 0.5, so the clip lines lie 0.5 outside the window
  // and the marker limit is 2.
  const double pixelX = 1.0 / Dims.ScaleX;
  const double pixelY = 1.0 / Dims.ScaleY;
  Window.MinX = std::min(Dims.X1, Dims.X2);
  Window.MaxX = std::max(Dims.X1, Dims.X2);
  Window.MinY = std::min(Dims.Y1, Dims.Y2);
  Window.MaxY = std::max(Dims.Y1, Dims.Y2);
  Window.ClipMinX = Window.MinX - pixelX;
  Window.ClipMaxX = Window.MaxX + pixelX;
  Window.ClipMinY = Window.MinY - pixelY;
  Window.ClipMaxY = Window.MaxY + pixelY;
  Window.SmallX = 4.0 * pixelX;
  Window.SmallY = 4.0 * pixelY;
  return true;
}

TFillFit FitFillPolygon(const TFillWindow& W, const TPolygonExtent& E) {
  if (FillExtentMissesWindow(W, E)) return TFillFit::Hidden;
  // Both sides must be small: a strip 3 pixels wide and 200 long is still drawn as a polygon.
  if (E.MaxY - E.MinY < W.SmallY && E.MaxX - E.MinX < W.SmallX) {
    const TRealPoint c = FillExtentCentre(E);
    const bool inside = c.X >= W.MinX && c.X <= W.MaxX && c.Y >= W.MinY && c.Y <= W.MaxY;
    return inside ? TFillFit::Marker : TFillFit::Hidden;
  }
  return TFillFit::Polygon;
}

platform::TGdiRect FillMarkerRect(const TWindowDim& Dims, const TRealPoint& Centre) {
  const TPoint p = Dims.WorldToDevicePt(Centre);
  // A centre at (100, 50) gives 98, 48, 102, 52.
  return {p.X - 2, p.Y - 2, p.X + 2, p.Y + 2};
}

TFillClipper::TFillClipper(std::size_t MaxPoints) {
  a_.reserve(2 * MaxPoints);
  b_.reserve(2 * MaxPoints);
  device_.reserve(2 * MaxPoints);
}

bool TFillClipper::Clip(const TFillWindow& Window, std::span<const TFillPoint> Ring) {
  if (a_.capacity() < 2 * Ring.size()) {
    a_.reserve(2 * Ring.size());
    b_.reserve(2 * Ring.size());
    device_.reserve(2 * Ring.size());
  }
  // Stage 1, against min Y, reads the stored ring without its closing edge
  // (closed rings repeat their first point).
  a_.clear();
  const double c = Window.ClipMinY;
  bool before = false;
  for (std::size_t i = 0; i < Ring.size(); ++i) {
    const TFillPoint& p = Ring[i];
    // The side is judged at the window's edge, but the crossing is put on the clip line a pixel
    // further out, which keeps the cut edge out of view. With that line at Y = -1, the edge from X
    // 0, Y -3 to X 10, Y 1 is cut at X = 0 + 10 / 4 * 2 = 5.
    const bool inside = !(p.Y < Window.MinY);
    if (i > 0 && inside != before) {
      const TFillPoint& q = Ring[i - 1];
      const double d = p.Y - q.Y;
      if (std::fabs(d) < kFillClipEpsilon) return false;
      a_.push_back({q.X + (p.X - q.X) / d * (c - q.Y), c});
    }
    if (inside) a_.push_back({p.X, p.Y});
    before = inside;
  }
  out_ = &a_;
  for (int edge = 1; edge < 4; ++edge)
    if (!Stage(edge, Window)) return false;
  return true;
}

bool TFillClipper::Stage(int Edge, const TFillWindow& W) {
  const std::vector<TRealPoint>& in = *out_;
  // The stage writes to the buffer it is not reading: stage 1 fills a_, then b_, a_ and b_ follow,
  // so the final ring is in b_.
  std::vector<TRealPoint>& out = out_ == &a_ ? b_ : a_;
  out.clear();
  const std::size_t m = in.size();
  if (m == 0) {
    out_ = &out;
    return true;
  }
  // Edge 1: min X; 2: max Y; 3: max X.
  auto inside = [&](const TRealPoint& p) {
    switch (Edge) {
      case 1:
        return !(p.X < W.MinX);
      case 2:
        return !(p.Y > W.MaxY);
      default:
        return !(p.X > W.MaxX);
    }
  };
  bool before = inside(in[0]);
  // q0 .. qm-1 and q0 again: the ring's closing edge is clipped too.
  for (std::size_t i = 0; i <= m; ++i) {
    // The cut ring need not repeat its first point, so the last step returns to it; if it does
    // repeat, that edge has no length and yields no crossing.
    const TRealPoint& p = in[i < m ? i : 0];
    const bool now = inside(p);
    if (i > 0 && now != before) {
      const TRealPoint& q = in[i - 1];
      if (Edge == 2) {
        const double d = p.Y - q.Y;
        if (std::fabs(d) < kFillClipEpsilon) return false;
        out.push_back({q.X + (p.X - q.X) / d * (W.ClipMaxY - q.Y), W.ClipMaxY});
      } else {
        const double c = Edge == 1 ? W.ClipMinX : W.ClipMaxX;
        const double d = p.X - q.X;
        if (std::fabs(d) < kFillClipEpsilon) return false;
        out.push_back({c, q.Y + (p.Y - q.Y) / d * (c - q.X)});
      }
    }
    // At i == m the first point comes round again; it was already added at i == 0 if inside.
    if (now && i < m) out.push_back(p);
    before = now;
  }
  out_ = &out;
  return true;
}

// The returned span views device_, so the next call overwrites it; an empty clipped ring gives an
// empty span.
std::span<const platform::TGdiPoint> TFillClipper::ToDevice(const TWindowDim& Dims) {
  device_.clear();
  for (const TRealPoint& p : *out_) {
    const TPoint d = Dims.WorldToDevicePt(p);
    device_.push_back({d.X, d.Y});
  }
  return device_;
}
