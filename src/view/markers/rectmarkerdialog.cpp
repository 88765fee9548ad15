/*
 * Builds a fixed-size modal dialog in a single constructor, placing the grid at a given left edge
 * and the buttons relative to it. No click handlers are installed here: OK and "Anuluj" carry
 * their answers as modal results.
 */
#include "view/markers/rectmarkerdialog.h"

#include "platform/gui/controls/colorgrid.h"
#include "platform/gui/controls/controls_std.h"

using namespace platform;

TRectMarkerDialog::TRectMarkerDialog(int GridLeft, int HelpContext) {
  // Moves the button column and the right edge along with the grid. With GridLeft 8 the shift is
  // 0, the buttons stand at 128 and the width is 212; with 108 they become 228 and 312, so the gap
  // of 8 beside the grid stays.
  const int shift = GridLeft - kLeft;
  SetCaption("Wygląd markera");
  SetHelpContext(HelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(212 + shift);
  SetClientHeight(160);

  Label1 = Create<TLabel>(this, "Label1");
  Label1->SetBounds(GridLeft, 8, 100, 16);
  Label1->SetCaption("Kolor");
  Kolor = Create<TColorGrid>(this, "Kolor");
  Kolor->SetBounds(GridLeft, 28, 112, 112);
  Kolor->SetForegroundIndex(kInitialIndex);
  Label1->SetFocusControl(Kolor);

  OKBtn = Create<TButton>(this, "OKBtn");
  OKBtn->SetBounds(128 + shift, 28, 75, 25);
  OKBtn->SetCaption("OK");
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);
  CancelBtn = Create<TButton>(this, "CancelBtn");
  CancelBtn->SetBounds(128 + shift, 62, 75, 25);
  CancelBtn->SetCaption("Anuluj");
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  HelpBtn = Create<TBitBtn>(this, "HelpBtn");
  HelpBtn->SetKind(TBitBtnKind::Help);
  HelpBtn->SetCaption("&Pomoc");
  HelpBtn->SetBounds(128 + shift, 96, 75, 25);
  SetActiveControl(Kolor);
}
