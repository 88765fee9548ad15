// The printout of the point numbers reserved for one survey job: the page
// header (page number), the title, the job's KERG lines and the numbers in
// columns, filled row by row from left to right, page after page. The layout
// is the main form's reservation print settings (TResPrnConfig, read and
// written with the main settings under "Konfiguracja wydruku dla rezerwacji
// punktów").
//
// The printout draws on a TResPrintTarget: the program's printer (through
// PrintReservationJob, with the printing window and its "Przerwij") or, in
// the tests, pages of images with a printer's measures.
//
// GUI thread only (the printer, the printing window and the reservation
// store live there). Nothing here owns the store, the settings or the
// printer it is given.
#pragma once

#include <string>

#include "shell/config/config.h"

namespace platform {
class TCanvas;
class TPrinter;
}  // namespace platform

class TReservationStore;
struct TResJobRecord;

// The printer's job name while a job's numbers print.
inline constexpr const char* kResPrintJobTitle = "Wydruk rezerwacji punktów";

// What a page target offers the printout: one page at a time, measured in
// its own dots. The page's area for text starts at AreaLeft, AreaTop of the
// canvas (a printer keeps the clear edge of text pages there) and measures
// PageWidth by PageHeight.
class TResPrintTarget {
 public:
  virtual ~TResPrintTarget() = default;
  virtual platform::TCanvas& Canvas() = 0;
  // Ends the page and begins the next; false on failure (ErrorText says why).
  virtual bool NewPage() = 0;
  virtual int PageNumber() const = 0;
  // Runs the pending window messages (a click on "Przerwij" among them).
  virtual void ProcessMessages() {}
  // The document has been aborted: its canvas is gone.
  virtual bool Aborted() const = 0;
  // A new page number is to be shown (the printing window).
  virtual void PageBegun() {}
  virtual int DpiX() const = 0;
  virtual int DpiY() const = 0;
  // The area for text in dots, and the edge of the paper left of it.
  virtual int PageWidth() const = 0;
  virtual int PageHeight() const = 0;
  virtual int PhysicalOffsetX() const = 0;
  // The area's corner on the canvas; the base: the canvas's origin.
  virtual int AreaLeft() const { return 0; }
  virtual int AreaTop() const { return 0; }
  virtual std::string ErrorText() const = 0;
};

enum class TResPrintOutcome {
  Printed,   // the document was completed (possibly with the header only)
  Aborted,   // "Przerwij": the document was dropped
  Failed,    // a printer or store error: the document was dropped, Error says why
};

struct TResPrintResult {
  TResPrintOutcome Outcome = TResPrintOutcome::Printed;
  std::string Error;  // Polish, for Failed
  int Pages = 0;      // pages begun
};

// Draws the job's page(s) on Target, which must hold an open document
// (steps from the left margin to the last number; the caller begins and
// ends the document). Takes the job points' read lock of Store for the
// reading of the numbers and releases it on every path. A column count
// below 1 in Settings becomes 1 there.
TResPrintResult PrintReservationPages(TReservationStore& Store, const TResJobRecord& Job,
                                      TResPrnConfig& Settings, TResPrintTarget& Target);

// The whole printout on Printer: the job named "Wydruk rezerwacji punktów"
// (the printer's own job name is put back afterwards), the printing window
// with "Przerwij" shown while the pages are drawn, then the document sent
// to the printer; on an abort or a failure the document is dropped (a PDF
// file is not left behind). A failure is also shown to the user ("Błąd",
// stop icon) before the result returns; an abort or a start cancelled in
// the PDF file dialog is not.
TResPrintResult PrintReservationJob(TReservationStore& Store, const TResJobRecord& Job,
                                    TResPrnConfig& Settings, platform::TPrinter& Printer);
