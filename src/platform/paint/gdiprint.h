// Targets of painting that do not keep pixels: a printer (the installed print
// queues, the program's current printer, a print job page by page; without a
// printer it writes a PDF file) and a metafile (drawing recorded in memory
// and played onto any canvas, as the print preview does).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/paint/gdi.h"

namespace platform {

// The resolution of a PDF file printed when there is no printer: a laser
// printer's, and an A0 sheet still fits the preview's 16-bit device range.
inline constexpr int kPdfResolution = 600;

// The edge of the paper that a printout of text lines keeps clear on every
// side, in millimetres: a quarter inch, about what office printers cannot
// reach. A PDF file has no edge of its own, and a queue may not tell its
// edge, yet a page of either ends up on such a printer.
inline constexpr double kTextEdgeMm = 6.35;

struct TPrinterSettings {
  std::string PrinterName;  // an installed printer (a print queue); empty: a PDF file
  // The PDF file every job writes without asking (set by the program or
  // in the printer setup); empty: each job asks for its file.
  std::string OutputFile;
  std::string Title;        // the job's name
  double PaperWidthMm = 210.0;
  double PaperHeightMm = 297.0;
  bool Landscape = false;
  int Resolution = kPdfResolution;  // dots per inch, the canvas's device units
  int Copies = 1;
};

// The installed printers (the print queues the system's print server
// offers), in its order; empty when there is none or no server answers.
std::vector<std::string> InstalledPrinters();
// The system's default printer; empty when there is none.
std::string DefaultPrinterName();
// The settings a printer's queue gives a new job (its default paper,
// orientation and resolution, one copy); for an empty or unknown name the
// PDF file: A4 portrait at kPdfResolution, its file asked at the job's start.
TPrinterSettings PrinterDefaults(const std::string& name);

// A printer and its print job. Between jobs it holds the settings of the
// next one and answers the device's measures; the canvas exists from
// BeginDoc to EndDoc or Abort. The canvas's origin is the corner of the
// printable area, and it measures that area (PageWidth, PageHeight), as a
// printer's page does; PhysicalOffsetX/Y place that corner on the paper. A
// PDF file has no unprintable edge. Units are dots of Resolution; pen width
// 0 or 1 is the device's thinnest line. Raster operations do not reach a
// printer (see TPenMode).
//
// A PDF file is written under a temporary name in its folder and takes its
// own name only when EndDoc has checked it complete, so a failed or aborted
// job leaves neither an empty nor a half file, and an earlier file of that
// name stays as it was. BeginDoc, NewPage and EndDoc answer false on failure
// with LastError set and ErrorText saying why in Polish, naming the file or
// the printer.
//
// GUI thread only (the toolkit's printer and print dialog live there); the
// object owns its job and the job's canvas.
class TPrinter {
 public:
  explicit TPrinter(const TPrinterSettings& settings);
  // An unfinished job is aborted.
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  const TPrinterSettings& Settings() const { return settings_; }
  // The settings of the next job; false (kErrorInvalidParameter) while a job
  // runs. The resolution is kept within 36 to 2400 dots per inch.
  bool SetSettings(const TPrinterSettings& settings);
  // The same printer with its queue's defaults (PrinterDefaults); the title
  // and the PDF file's name stay.
  bool ResetToDefaults();
  // The name shown beside "Drukarka:": the printer's, or "Plik PDF" followed
  // by the file's name when it is known.
  std::string DisplayName() const;

  // Starts the job on the first page. For a PDF file without a name the
  // name is asked first ("Zapisz wydruk jako", the last name asked offered,
  // confirmation before an existing file is replaced); that name is the
  // job's only, so the next job asks again. Cancelling fails with
  // kErrorCancelled. Fails when a job runs already, the printer is not
  // installed or refuses jobs, or the file cannot be created.
  bool BeginDoc();
  // The PDF file of the job running or last run; empty for a printer.
  const std::string& JobFile() const { return jobFile_; }
  bool Printing() const;
  // The job's canvas; only while Printing.
  TCanvas& Canvas();
  // Ends the page and starts the next one.
  bool NewPage();
  int PageNumber() const { return page_; }
  // The job's name (TPrinterSettings::Title).
  const std::string& Title() const;
  // Ends the job; the output is complete (the file written, the job handed
  // to the queue) when it returns true. On false the job is gone: a PDF
  // file's temporary is removed.
  bool EndDoc();
  // Ends the job without finishing it; the PDF file begun is deleted.
  void Abort();
  // Why the last BeginDoc, NewPage or EndDoc failed, in Polish.
  const std::string& ErrorText() const { return errorText_; }

  // Dots per inch across and down.
  int DpiX() const;
  int DpiY() const;
  // The printable area in dots (the paper, turned when Landscape, less the
  // edges the printer cannot reach).
  int PageWidth() const;
  int PageHeight() const;
  // The printable area's top left corner from the paper's, in dots.
  int PhysicalOffsetX() const;
  int PhysicalOffsetY() const;
  // The whole paper in dots.
  int PaperWidth() const;
  int PaperHeight() const;
  // Where a printout of text lines lays out its page, in the canvas's dots
  // (origin the printable area's corner): the printable area less whatever
  // of the paper's edge of kTextEdgeMm it still covers. A printer that
  // cannot reach that edge gives its whole printable area.
  TGdiRect TextArea() const;

 private:
  struct Impl;
  bool Fail(std::uint32_t code, std::string text);
  std::unique_ptr<Impl> impl_;
  TPrinterSettings settings_;
  std::string jobFile_;    // the PDF file of the current or last job
  std::string askedFile_;  // the name last asked, offered next time
  std::string errorText_;
  int page_ = 0;
};

// The program's printer: the current choice of printer and paper that every
// print takes, made on first use with the system's default printer (a PDF
// file when there is none). GUI thread only.
TPrinter& Printer();

// A recording of drawing calls with a frame size. Recording starts anew with
// BeginRecording and ends with EndRecording; Play draws the recording onto a
// canvas, raster operations included, pixel for pixel as the drawing itself
// would (glyphs of turned text may land a pixel apart). One thread at a time.
//
// The recording has the resolution of a reference device (dots per
// millimetre each way; 10 without one): the recording canvas reports it as
// its dots per inch, and the physical size follows the frame at it unless
// set. Fonts are sized in device pixels, so what is recorded and played does
// not depend on the reference.
class TMetafile {
 public:
  // The frame in device pixels; negative sizes are taken as 0.
  TMetafile(int width, int height);
  ~TMetafile();
  TMetafile(const TMetafile&) = delete;
  TMetafile& operator=(const TMetafile&) = delete;

  // The frame in device pixels; 0 when nothing can be shown.
  int Width() const { return width_; }
  int Height() const { return height_; }
  // A new frame (negative taken as 0) and the physical size that follows it
  // at the reference resolution; false (kErrorInvalidParameter) while
  // recording.
  bool SetSize(int width, int height);

  // The physical size in hundredths of a millimetre.
  int PhysicalWidth() const { return physicalWidth_; }
  int PhysicalHeight() const { return physicalHeight_; }
  // Overrides the physical size until the next SetSize; negative taken as 0.
  void SetPhysicalSize(int width, int height);

  // The reference device's dots per millimetre across and down.
  double ReferenceDotsPerMmX() const { return dotsPerMmX_; }
  double ReferenceDotsPerMmY() const { return dotsPerMmY_; }
  // A new reference resolution; the physical size follows the frame at it.
  // False (kErrorInvalidParameter) for a value not finite or not above 0, or
  // while recording.
  bool SetReferenceResolution(double dotsPerMmX, double dotsPerMmY);

  // The recording canvas (its size is the frame, at least one pixel each
  // way; its dots per inch the reference's); earlier content is dropped.
  TCanvas& BeginRecording();
  void EndRecording();
  bool Recording() const;
  bool Empty() const;

  // Plays the recording with its origin at (x, y) of dest; false (with
  // LastError) while recording, for an empty frame or when dest cannot be
  // drawn on.
  bool Play(TCanvas& dest, int x, int y) const;
  // Plays it scaled so that its frame fills r.
  bool PlayStretched(TCanvas& dest, const TGdiRect& r) const;

 private:
  void FollowFrame();

  struct Impl;
  std::unique_ptr<Impl> impl_;
  int width_ = 0;
  int height_ = 0;
  int physicalWidth_ = 0;
  int physicalHeight_ = 0;
  double dotsPerMmX_ = 10.0;
  double dotsPerMmY_ = 10.0;
};

}  // namespace platform
