/*
 * Builds the canvas and window dimensions that a print job or its preview draws with, as a pair
 * that is replaced and freed together. Both creation paths run alike: the old pair goes, new
 * dimensions are made turned or straight after the source view, the canvas is made on them, and a
 * shared last step applies the arc setting and the stored world window. The window may be set
 * before or after a canvas is made, since it is kept and applied to each new one.
 */
#include "printing/run/printcontainer.h"

#include "drawing/windowdim.h"
#include "foundation/settings/printcfg.h"
#include "platform/paint/gdiprint.h"
#include "printing/preview/metacanvas.h"
#include "printing/run/printdims.h"

TPrinterGeometry ReadPrinterGeometry(const platform::TPrinter& Printer) {
  return TPrinterGeometry{static_cast<double>(Printer.DpiX()), static_cast<double>(Printer.DpiY()),
                          Printer.PageWidth(), Printer.PageHeight()};
}

TPrintCanvasContainer::TPrintCanvasContainer(TWindowDim& SourceDims, TKonfiguracja& Konfiguracja)
    : konfiguracja_(Konfiguracja), sourceDims_(SourceDims) {}

TPrintCanvasContainer::~TPrintCanvasContainer() { FreeCanvas(); }

std::unique_ptr<TPrintCanvasContainer> TPrintCanvasContainer::Clone() const {
  auto clone = std::make_unique<TPrintCanvasContainer>(sourceDims_, konfiguracja_);
  clone->window_ = window_;
  return clone;
}

void TPrintCanvasContainer::FreeCanvas() {
  // The canvas draws through the dimensions: it goes first.
  canvas_.reset();
  printDims_.reset();
}

void TPrintCanvasContainer::CreatePrinterCanvas() { CreatePrinterCanvas(platform::Printer()); }

void TPrintCanvasContainer::CreatePrinterCanvas(platform::TPrinter& Printer) {
  FreeCanvas();
  const double angle = sourceDims_.Rotated() ? sourceDims_.Angle() : 0.0;
  std::unique_ptr<TPrintWindowDimImp> dims;
  if (sourceDims_.Rotated())
    dims = std::make_unique<TSkrPrintWindowDim>(angle);
  else
    dims = std::make_unique<TPrintWindowDim>(angle);
  auto canvas = std::make_unique<TPrintRealCanvasPr>(*dims, konfiguracja_, Printer, ReadPrinterGeometry(Printer));
  // Moving the pointer leaves the dimensions at the same address, so the reference given to the
  // canvas stays good. Were the canvas constructor to throw, both members would still be null.
  printDims_ = std::move(dims);
  canvas_ = std::move(canvas);
  Finish();
}

void TPrintCanvasContainer::CreatePreviewCanvas(const TPrinterGeometry& Reference) {
  FreeCanvas();
  const double angle = sourceDims_.Rotated() ? sourceDims_.Angle() : 0.0;
  std::unique_ptr<TMetafileWindowDim> dims;
  if (sourceDims_.Rotated())
    dims = std::make_unique<TSkrMetafileWindowDim>(angle);
  else
    dims = std::make_unique<TMetafileWindowDim>(angle);
  auto canvas = std::make_unique<TPreviewRealCanvas>(*dims, Reference, konfiguracja_);
  printDims_ = std::move(dims);
  canvas_ = std::move(canvas);
  Finish();
}

void TPrintCanvasContainer::Finish() {
  // "Luki i okregi Windows" off: arcs and circles go out as segments.
  canvas_->SetArcsAsSegments(PrintConf().SplitArcs);
  ApplyWindow();
}

void TPrintCanvasContainer::SetWindow(const TRealRect& R) {
  window_ = R;
  ApplyWindow();
}

void TPrintCanvasContainer::ApplyWindow() {
  if (canvas_ == nullptr) return;
  printDims_->Recalc(window_);
  // Left 0, Right 10, Top 0 and Bottom 4 give the reference point (5, 2).
  canvas_->SetReferencePoint(TRealPoint{(window_.Left + window_.Right) / 2, (window_.Top + window_.Bottom) / 2});
}
