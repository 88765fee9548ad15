/*
 * Paints the polygons of one set on a platform canvas that stays locked from construction to
 * destruction. The constructor saves the canvas's pen, brush, colours and background mode and sets
 * its own; the destructor puts them back and unlocks. Between the two, Polygon sorts each polygon
 * by its extent into hidden, marker or ring, and Select sets the colours of the last two just
 * before they are drawn.
 */
#include "fills/layers/fillsession.h"

TFillDrawing::TFillDrawing(TRealCanvas& Canvas) : canvas_(Canvas) {
  dc_ = Canvas.Canvas;
  dims_ = Canvas.Dims();
  if (dc_ == nullptr || dims_ == nullptr || !MakeFillWindow(*dims_, window_)) return;
  // The set lies over what earlier layers drew.
  Canvas.FlushLines();
  dc_->Lock();
  // Set only once the lock is held, so a drawing that gave up above neither restores nor unlocks
  // anything in the destructor.
  ready_ = true;
  pen_ = dc_->Pen();
  brush_ = dc_->Brush();
  text_ = dc_->TextColor();
  background_ = dc_->BkColor();
  mode_ = dc_->BkMode();
  platform::TPen pen;
  pen.Style = platform::psSolid;
  pen.Width = 1;
  dc_->SetPen(pen);
  dc_->SetBkMode(platform::TBkMode::Transparent);
  // Pattern gaps: white on paper, the view's background on the screen (the
  // canvas pen's special colour is that background, set by the view).
  dc_->SetBkColor(Canvas.IsPrinting() ? platform::clWhite : (Canvas.Pen->SpecialColor & 0xFFFFFFu));
}

TFillDrawing::~TFillDrawing() {
  if (!ready_) return;
  dc_->SetPen(pen_);
  dc_->SetBrush(brush_);
  dc_->SetTextColor(text_);
  dc_->SetBkColor(background_);
  dc_->SetBkMode(mode_);
  dc_->Unlock();
}

void TFillDrawing::Select(std::int64_t Colour, std::int32_t Style) {
  const TFillPaint paint = FillPaintOf(Colour, Style);
  if (dc_->Pen().Color != paint.PenColor) {
    platform::TPen pen = dc_->Pen();
    pen.Color = paint.PenColor;
    dc_->SetPen(pen);
  }
  dc_->SetBrush(paint.Brush);
}

void TFillDrawing::Polygon(std::int64_t Colour, std::int32_t Style, const TPolygonExtent& Extent,
                           std::span<const TFillPoint> Ring) {
  if (!ready_) return;
  const TFillFit fit = FitFillPolygon(window_, Extent);
  if (fit == TFillFit::Hidden) return;
  if (fit == TFillFit::Marker) {
    Marker(Colour, Style, Extent);
    return;
  }
  // Clip keeps its result in clipper_, where Paint fetches it with ToDevice, so the two calls must
  // stay in this order.
  if (!clipper_.Clip(window_, Ring)) return;
  Paint(Colour, Style);
}

void TFillDrawing::Marker(std::int64_t Colour, std::int32_t Style, const TPolygonExtent& Extent) {
  canvas_.TestAbort();
  Select(Colour, Style);
  dc_->Rectangle(FillMarkerRect(*dims_, FillExtentCentre(Extent)));
}

void TFillDrawing::Paint(std::int64_t Colour, std::int32_t Style) {
  const std::span<const platform::TGdiPoint> device = clipper_.ToDevice(*dims_);
  if (device.size() < 2) return;
  canvas_.TestAbort();
  Select(Colour, Style);
  dc_->Polygon(device.data(), static_cast<int>(device.size()));
}
