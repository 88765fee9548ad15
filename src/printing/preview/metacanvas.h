// The recording canvases of the print preview: the whole printout, map and
// sheet frame, drawn by the same print run as a printer page but recorded
// into one picture (platform::TMetafile) as large as the area with its
// margins, so that the preview shows what the printer will get. The page
// grid is not cut here: the recording is a single page.
//
// TMetafileWindowDim and TSkrMetafileWindowDim are the window dimensions of
// the recording (the second for a turned source view, converting as the
// turned printer page does). TMetafileRealCanvas records at 10 pixels a
// millimetre; TPreviewRealCanvas records at the resolution of a reference
// printer, so that every pen width, text and clip is the printer's.
//
// Threads: the print run's thread (the GUI thread) only. A recording canvas
// owns its metafile (until DetachMetafile hands it over) and the recording
// canvas of the metafile; the window dimensions and the configuration are not
// owned and must outlive the canvas.
#pragma once

#include <memory>

#include "foundation/geometry/realgeom.h"
#include "printing/run/printcanvas.h"
#include "printing/run/printdims.h"

class TKonfiguracja;

namespace platform {
class TCanvas;
class TMetafile;
}  // namespace platform

// The window dimensions of a recording. The world window given to Recalc is
// kept: every page set-up starts from it.
class TMetafileWindowDim : public TPrintWindowDimImp {
public:
  using TPrintWindowDimImp::TPrintWindowDimImp;

  // As the base, and the window is kept.
  bool Recalc(const TRealRect& R) override;
  // A margin of 0 becomes 0.2 mm (the preview shows a hair of paper around
  // the area), then as the base.
  void SetMargins(double Top, double Left, double Bottom, double Right) override;
  // The map of the whole recording: the area below the top margin and right
  // of the left one, whatever "Od góry" says; the page offset is not used.
  // The clip (the area grown by a pixel, inside the margins) is selected
  // into Dc when given.
  void BeginMapPage(const TPageOffset& Page, platform::TCanvas* Dc) override;
  // The frame in millimetres from the anchor's point of the area; the clip
  // is the whole recording.
  void BeginFramePage(const TPageOffset& Page, int Anchor, platform::TCanvas* Dc) override;

  // The window kept by the last Recalc.
  const TRealRect& SavedWindow() const { return FSaved; }
private:
  TRealRect FSaved{};
};

// The recording of a turned source view.
class TSkrMetafileWindowDim : public TMetafileWindowDim {
public:
  using TMetafileWindowDim::TMetafileWindowDim;

  TRealPoint DeviceToWorldPt(const TPoint& D) const override;
  TPoint WorldToDevicePt(const TRealPoint& P) const override;
};

// The print canvas that records into a metafile. Between documents it
// draws on its scratch bitmap; from BeginDocument to EndDocument (or
// AbortDocument, or DetachMetafile) on the metafile's recording canvas.
class TMetafileRealCanvas : public TPrintRealcanvas {
public:
  // An empty metafile without reference device (10 dots a millimetre), the
  // scale divisor from Konfiguracja, then SetupDevice.
  TMetafileRealCanvas(TMetafileWindowDim& Dims, TKonfiguracja& Konfiguracja);
  // A recording still open is dropped; the metafile is freed.
  ~TMetafileRealCanvas() override;

  // Divisor mode on; 10 pixels a millimetre each way.
  void SetupDevice() override;
  // The metafile becomes the area with its margins (its physical size in
  // hundredths of a millimetre of paper) and the recording begins; the
  // dimensions' client size is that extent.
  void BeginDocument() override;
  // Draws what is buffered and ends the recording. Raises EDrawError
  // "Metafile width or height =0" when the recording has no width or no
  // height (nothing of it could be shown).
  void EndDocument() override;
  // Drops what is buffered and ends the recording; what was recorded stays
  // in the metafile.
  void AbortDocument() override;
  // The recording is a single page: nothing.
  void NewPage() override;

  // Ends a recording still open, hands the metafile to the caller and
  // takes a new empty one with the same reference.
  std::unique_ptr<platform::TMetafile> DetachMetafile();
  platform::TMetafile& Metafile() const { return *metafile_; }
  bool Recording() const;

protected:
  // A metafile with the reference device's resolution (dots a millimetre
  // across and down); the preview canvas's.
  TMetafileRealCanvas(TMetafileWindowDim& Dims, TKonfiguracja& Konfiguracja, double RefDotsPerMmX,
                      double RefDotsPerMmY);
  TMetafileWindowDim& MetaDims() const { return metaDims_; }
  // The metafile takes Width x Height, the dimensions' client size follows,
  // and the recording canvas becomes the canvas drawn on.
  void StartRecording(std::int64_t Width, std::int64_t Height);

private:
  // Back to the scratch bitmap, the recording ended.
  void StopRecording();

  TMetafileWindowDim& metaDims_;
  std::unique_ptr<platform::TMetafile> metafile_;
};

// The recording canvas of the preview: the reference device (the printer)
// gives the resolution, so the recording has the printer's pixels.
class TPreviewRealCanvas : public TMetafileRealCanvas {
public:
  // Reference: the printer's resolution (its dots per inch; the page size is
  // not used). Then as the base, and SetupDevice.
  TPreviewRealCanvas(TMetafileWindowDim& Dims, const TPrinterGeometry& Reference,
                     TKonfiguracja& Konfiguracja);

  // Divisor mode on; the reference's pixels a millimetre, vertical first.
  void SetupDevice() override;
  // Raises EBeginDocError "Zaduży obszar" when the area with its margins
  // lies outside the 16-bit coordinates (-32768 ... 32767) a printer's
  // recording keeps; else the recording begins at that extent.
  void BeginDocument() override;

  const TPrinterGeometry& Reference() const { return reference_; }

private:
  TPrinterGeometry reference_;
};
