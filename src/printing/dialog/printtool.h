// The print-area tool: the rectangle tool with snapping with which the user
// points the area of the map to print. While he points, the printer's page
// grid at the print scale is drawn over the map, the status line shows how
// many pages across and down the area takes ("s:3x2 " in front of the
// coordinates), and the rectangle can be held to the printout size a sheet
// frame prescribes. Its snapping window adds two buttons: "Parametry
// wydruku" runs the print dialog for the area pointed so far and
// "Załaduj formatkę" loads a sheet frame, both without printing.
//
// The geometry comes from the print window dims of the dialog's print
// canvas: device means printer pixels at the print scale, turned as the
// view is. Pages are counted as the print run prints them: the area with
// the frame's margins (unless the frame is fitted to it) divided by the
// page, rounded up, at least one page.
//
// GUI thread only. The tool owns its print dialog from SetPrintDlg until it
// is freed (the dialog's link back to the tool is not owned) and its
// snapping window as every snapping tool does; the view is not owned.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/geometry/realgeom.h"
#include "printing/dialog/printareadialog.h"
#include "view/snap/latch.h"
#include "view/snap/latchdialog.h"

namespace platform {
class TSpeedButton;
}
class TPrintWindowDimImp;

// The count both ways when the area's size cannot be computed.
inline constexpr std::int64_t kPrintPagesInvalid = 134217727;
// From this many pages across plus down the grid is not drawn, only the
// area's outline.
inline constexpr std::int64_t kPrintGridLimit = 128;

class TPrintWskKrzyz : public TLWskRectNSKrzyz {
public:
  using TLWskRectNSKrzyz::TLWskRectNSKrzyz;
  // A copy without a dialog and without a size limit.
  TPrintWskKrzyz(const TPrintWskKrzyz& Source);
  // Unlinks and frees the dialog.
  ~TPrintWskKrzyz() override;

  // --- TKrzyz ---
  // With the first corner fixed the page grid over the area, else the base.
  void DrawCursor() override;
  // Before the first corner is fixed the far edges of the first page at the
  // pointer, then the base's marker.
  void DrawMarker() override;
  // The point held to the size limit first, then the base.
  std::int32_t Move(const TRealPoint& Point) override;
  // The cross while the size limit holds the rectangle, else no pointer.
  void SetViewCursor() override;
  // The base's text (of the point held to the limit); with the first corner
  // fixed "s:" across "x" down " " in front of it.
  std::string GetStatusText(const TRealPoint& Point) override;
  // The base, then the pointer again.
  std::int32_t Backspace() override;
  std::unique_ptr<TKrzyz> Clone() const override;

  // --- TLatchKrzyz ---
  // The point held to the size limit, the base, then the pointer again.
  bool AddPoint(const TLatchEntry& Entry) override;
  // The print tool's window (TPrintKrzyzDialog).
  std::unique_ptr<TLatchDialog> CreateDialog() override;

  // --- Own operations ---
  // Takes Dialog, links it to this tool and takes the size limit from its
  // frame. Nothing: the tool forgets its dialog without freeing it (the
  // dialog's destructor calls it so). A dialog given while another is held
  // frees the other.
  void SetPrintDlg(std::unique_ptr<TPrintAreaDialogI> Dialog);
  TPrintAreaDialogI* PrintDlg() const { return printDlg_.get(); }
  // The frame's printout size in millimetres (vertical, horizontal); (0, 0)
  // switches the limit off. Without a print canvas the limit stays off.
  void SetSizeLimit(const TRealPoint& SizeMm);
  // The dialog for the area pointed so far, silent and without the frame
  // parameters window; its modal result. On OK the size limit is taken from
  // the frame again. The figures are off meanwhile.
  int EditPrintParams();
  // The dialog's frame loading, silent and without the frame parameters
  // window; its result. On 1 the size limit is taken from the frame again.
  int LoadFrame();

  // The page grid of the current rectangle (1 x 1 before the first corner
  // and with "Obcięcie").
  void CountPages();

  // Pages across and down, as CountPages left them.
  std::int64_t PagesAcross = 1;
  std::int64_t PagesDown = 1;
  // The size limit in printer pixels, horizontal and vertical, while
  // LimitOn.
  double LimitH = 0.0;
  double LimitV = 0.0;
  bool LimitOn = false;

private:
  // The first corner is in and the second follows the pointer.
  bool FirstCornerFixed() const { return Stage >= 2 && PointIndex >= 1; }
  // The print window dims of the dialog's canvas, or null.
  TPrintWindowDimImp* PrintDims() const;
  // P held to the size limit from the first corner (P itself when the
  // limit does not apply).
  TRealPoint Limited(const TRealPoint& P) const;
  // The size limit from the dialog's frame (off without a dialog).
  void TakeSizeLimit();
  // The page grid over the area (Complete) or the far page edges at the
  // pointer; false when there is no page geometry to draw with.
  bool DrawPageGrid(bool Complete);
  // The common part of EditPrintParams and LoadFrame: figures off, the
  // area handed to the dialog, Run with the quiet flags on, then flags off,
  // pointer and figures back (also when Run raises).
  int RunQuietly(int (TPrintAreaDialogI::*Run)());

  std::unique_ptr<TPrintAreaDialogI> printDlg_;
};

// The snapping window of the print-area tool: "Zatrzask" with two flat
// buttons, "Parametry wydruku" (SpeedButton4) and "Załaduj formatkę"
// (SpeedButton5). Each hides the window while its dialog runs, shows it
// again (also when the dialog raises) and ends the window with result 2.
class TPrintKrzyzDialog : public TLatchDialog {
public:
  TPrintKrzyzDialog();

  static constexpr const char* kParamsHint = "Parametry wydruku";
  static constexpr const char* kFrameHint = "Załaduj formatkę";

private:
  // Hides the window, runs Action on the bound print tool, shows the window
  // again, then result 2.
  void RunHidden(int (TPrintWskKrzyz::*Action)());

  platform::TSpeedButton* params_ = nullptr;
  platform::TSpeedButton* frame_ = nullptr;
};
