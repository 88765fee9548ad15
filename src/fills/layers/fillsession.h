// One drawing of a hatched-area set on a real canvas: the canvas locked for
// the whole set, a one-pixel solid pen and the transparent background mode,
// the pattern background (white when printing, else the view's background
// colour) and the work buffers, all for the length of one call. Polygons are
// given one by one in the order they are drawn.
//
// Made and used by the one thread that draws (the view's redraw thread),
// never shared. It reads the window dimensions and the shared pattern brushes
// only. On leaving (also when the abort error passes through) it gives the
// platform canvas its pen, brush, colours and background mode back, unlocks
// it and frees the buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "drawing/realcanvas.h"
#include "fills/layers/fillclip.h"
#include "fills/layers/styles.h"

class TFillDrawing {
public:
  // What earlier layers left in the canvas's line buffer is drawn first.
  explicit TFillDrawing(TRealCanvas& Canvas);
  ~TFillDrawing();
  TFillDrawing(const TFillDrawing&) = delete;
  TFillDrawing& operator=(const TFillDrawing&) = delete;

  // False when the canvas has no platform canvas or no sized window:
  // nothing is drawn.
  bool Ready() const { return ready_; }
  // False for a polygon whose extent lies beside the window (Polygon would
  // skip it): the caller need not look up its slots.
  bool MayShow(const TPolygonExtent& Extent) const { return !FillExtentMissesWindow(window_, Extent); }

  // Draws one polygon: skipped when outside the window, a 4 x 4 square at
  // its centre when below 4 pixels both ways, else its ring clipped to one
  // pixel beyond the window. Colour is its colour slot's value (negative: an
  // unused slot, outlined in black without fill), Style its style slot's.
  // Raises EAbortDraw when the canvas's abort flag is set before the polygon
  // is painted.
  void Polygon(std::int64_t Colour, std::int32_t Style, const TPolygonExtent& Extent,
               std::span<const TFillPoint> Ring);

private:
  void Marker(std::int64_t Colour, std::int32_t Style, const TPolygonExtent& Extent);
  // The clipped ring, converted and painted.
  void Paint(std::int64_t Colour, std::int32_t Style);
  void Select(std::int64_t Colour, std::int32_t Style);

  TRealCanvas& canvas_;
  platform::TCanvas* dc_ = nullptr;
  const TWindowDim* dims_ = nullptr;
  bool ready_ = false;
  TFillWindow window_;
  TFillClipper clipper_;
  // What the platform canvas had before.
  platform::TPen pen_;
  platform::TBrush brush_;
  platform::TColor text_ = 0;
  platform::TColor background_ = 0;
  platform::TBkMode mode_ = platform::TBkMode::Opaque;
};
