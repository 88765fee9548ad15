// The print canvas container: what one print job needs of the map view, and
// what it makes for the job. The view's print commands make a container and
// hand it to the print dialog, which owns it from then on; the dialog's
// preview works on a clone that gets a recording canvas instead of the
// printer's.
//
// Threads: the GUI thread only. The container owns its print window
// dimensions and its canvas (the canvas is freed first); the view's window
// dimensions, the view's configuration and the printer are not owned and
// must outlive the container.
#pragma once

#include <memory>

#include "foundation/containers/object.h"
#include "foundation/geometry/realgeom.h"
#include "printing/run/printcanvas.h"

class TKonfiguracja;
class TPrintWindowDimImp;
class TWindowDim;

namespace platform {
class TPrinter;
}

// What a print canvas needs of Printer: its dots per inch and its printable
// area in dots.
TPrinterGeometry ReadPrinterGeometry(const platform::TPrinter& Printer);

class TPrintCanvasContainer : public TObject {
public:
  // Keeps both; no print dimensions and no canvas yet.
  TPrintCanvasContainer(TWindowDim& SourceDims, TKonfiguracja& Konfiguracja);
  ~TPrintCanvasContainer() override;
  TPrintCanvasContainer(const TPrintCanvasContainer&) = delete;
  TPrintCanvasContainer& operator=(const TPrintCanvasContainer&) = delete;

  // A container of the same view, configuration and world window, without
  // print dimensions or canvas.
  std::unique_ptr<TPrintCanvasContainer> Clone() const;

  // The canvas and dimensions are replaced by a printer page's (turned when
  // the view is) on the program's printer, or on Printer: the view's
  // rotation, arcs drawn as segments when the print settings' "Luki i okregi
  // Windows" is off, and the world window applied.
  void CreatePrinterCanvas();
  void CreatePrinterCanvas(platform::TPrinter& Printer);
  // The same with a recording canvas of the preview against Reference (the
  // printer's resolution).
  void CreatePreviewCanvas(const TPrinterGeometry& Reference);

  // Stores the area to print, then ApplyWindow.
  void SetWindow(const TRealRect& R);
  // With a canvas: the dimensions take the world window and the canvas its
  // centre as reference point. Without one nothing.
  void ApplyWindow();

  // The canvas and its dimensions, or null before the first Create*Canvas.
  TPrintRealcanvas* Canvas() const { return canvas_.get(); }
  TPrintWindowDimImp* PrintDims() const { return printDims_.get(); }
  const TRealRect& Window() const { return window_; }
  TKonfiguracja& Konfiguracja() const { return konfiguracja_; }
  TWindowDim& SourceDims() const { return sourceDims_; }

private:
  // Frees the canvas, then the dimensions.
  void FreeCanvas();
  // What every new canvas takes: the arcs setting and the world window.
  void Finish();

  TKonfiguracja& konfiguracja_;
  TWindowDim& sourceDims_;
  std::unique_ptr<TPrintWindowDimImp> printDims_;
  std::unique_ptr<TPrintRealcanvas> canvas_;
  TRealRect window_{};
};
