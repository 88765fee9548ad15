/*
 * Builds the modal window that asks for the limit angle and runs it for the small-angle check.
 * MakeSmallAngleWnd hands out a runner whose Execute makes a fresh form, fills in the caller's
 * text and gives the typed text back only after OK. The form's close query lets it go with a
 * finite number or once the cancel button has set cancelled_.
 */
#include "parcels/maintenance/smallanglewnd.h"

#include <cmath>
#include <memory>
#include <string>

#include "cadastre/view/ntvview.h"
#include "controls/dialogbuttons.h"
#include "foundation/text/numtext.h"
#include "parcels/maintenance/maintcmds.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

TSmallAngleWnd::TSmallAngleWnd(bool Degrees) {
  SetCaption(kCaption);
  SetHelpContext(kHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(400);
  SetClientHeight(92);

  AngleLabel = Create<TLabel>(this, "AngleLabel");
  AngleLabel->SetBounds(12, 18, 96, 16);
  AngleLabel->SetCaption("&Graniczny kąt:");
  Angle = Create<TEdit>(this, "Angle");
  Angle->SetBounds(112, 14, 100, 21);
  Angle->SetText(kDefaultAngle);
  AngleLabel->SetFocusControl(Angle);
  MUnit = Create<TLabel>(this, "MUnit");
  MUnit->SetBounds(220, 18, 80, 16);
  MUnit->SetCaption(Degrees ? kDegrees : kGrads);

  OkBtn = MakeOkButton(*this, 56, 56);
  BitBtn2 = MakeCancelButton(*this, 156, 56, 88, "BitBtn2");
  BitBtn2->OnClick = [this](TComponent&) { BitBtn2Click(); };
  HelpBtn = MakeHelpButton(*this, 256, 56);

  // Also the close box: an angle that is no number never leaves the window.
  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    double value = 0;
    // Returning leaves CanClose as it came. cancelled_ is tested first, so a bad text cannot hold
    // up "Anuluj"; a text that parses to infinity or NaN is refused like any other bad one.
    if (cancelled_ || (TryStrToReal(Angle->Text(), value) && std::isfinite(value))) return;
    CanClose = false;
    MessageBox(kBadAngle, "", MB_OK);
    Angle->SetFocus();
  };
  SetActiveControl(Angle);
}

bool TSmallAngleWndRun::Execute(const std::string& UnitLabel, std::string& LimitText) {
  // Only the exact text kGrads selects grads; any other label, an empty one included, shows
  // degrees.
  auto window = MakeForm<TSmallAngleWnd>(UnitLabel != TSmallAngleWnd::kGrads);
  window->Angle->SetText(LimitText);
  if (window->ShowModal() != mrOk) return false;
  LimitText = window->Angle->Text();
  return true;
}

std::unique_ptr<TLotsDB::TSmallAngleWndI> MakeSmallAngleWnd() { return std::make_unique<TSmallAngleWndRun>(); }
