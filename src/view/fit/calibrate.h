// The digitizer's calibration window: a fit-point window of kind 1 whose
// points are map points (X, Y) and whose indicated positions are tablet
// positions, kept in the point's PointedX and PointedY in units of 1/128 of
// a tablet unit. The main form feeds it the tablet's readings while it is
// open: a press of button 1 stores the reading in the selected row
// (AssignReading), a move shows the position (ShowPosition). " OK " is
// enabled while an affine fit from the tablet to the map exists; Compute
// then gives the transformation.
//
// GUI thread only. The window does not own its point list (its creator
// does); it owns its controls.
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/geometry/realgeom.h"
#include "platform/gui/controls/controls_std.h"
#include "view/fit/pointsfit.h"

class TCalibrateDigitizer : public TPointsFitWndBase {
 public:
  static constexpr int kHelpContext = 419;
  static constexpr const char* kCaption = "Kalibracja digitizera";

  TCalibrateDigitizer(platform::TComponent* Owner, TPointFitList& Points);

  // The point of the selected row takes the reading in 1/128 units (each
  // coordinate to the nearest integer, halves to the even one) and is
  // marked as pointed; the table is shown anew and the next row selected
  // (after the last row, row 1). A reading whose scaled value does not fit
  // a 32-bit integer (or is no number) is not stored.
  void AssignReading(const TRealPoint& P);
  // The current tablet position beside "X:" and "Y:", formatted as the
  // cursor settings format coordinates.
  void ShowPosition(const TRealPoint& P);
  // The tablet-to-map fit of the active points into a..f of Rec (s
  // untouched); false, Rec unchanged, when it cannot be made.
  bool Compute(TAffineMatrix& Rec);

  // Tablet units x 128 rounded to the nearest integer, halves to the even
  // one; none when the value is no number or out of the 32-bit range.
  static std::optional<std::int32_t> ScaledReading(double Value);

  platform::TPanel* Panel2 = nullptr;
  platform::TLabel* WspXLabel = nullptr;
  platform::TLabel* WspX = nullptr;
  platform::TLabel* WspYLabel = nullptr;
  platform::TLabel* WspY = nullptr;

 protected:
  double Evaluate() override;
  void EnableAccept(bool Enabled) override;
  void DoShow() override;
};
