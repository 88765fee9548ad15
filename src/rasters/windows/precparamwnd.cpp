/*
 * Builds a small dialog with two integer fields and validates them as it closes. The constructor
 * creates the controls and hooks OnClose to FormClose, which parses both texts into locals and
 * stores them in PointsV and PointsH only when both pass. A refusal stops the close through
 * Action, so the two results change together or not at all.
 */
#include "rasters/windows/precparamwnd.h"

#include "foundation/text/numtext.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

TPrecParamWnd::TPrecParamWnd(TComponent* Owner) {
  (void)Owner;
  SetCaption(kPrecParamCaption);
  SetHelpContext(kHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(290);

  // Label is filled through a reference because the lambda already returns the edit. The label
  // passes focus to that edit, so the & letter in its caption leads there.
  auto number = [this](const char* Name, const char* Caption, int Top, TLabel*& Label) {
    auto* edit = Create<TEdit>(this, Name);
    edit->SetBounds(200, Top, 82, 22);
    Label = Create<TLabel>(this, (std::string(Name) + "Label").c_str());
    Label->SetBounds(8, Top + 3, 190, 16);
    Label->SetCaption(Caption);
    Label->SetFocusControl(edit);
    return edit;
  };
  V = number("V", "Ilość punktów w po&ziomie:", 8, VLabel);
  H = number("H", "Ilość punktów w p&ionie:", 38, HLabel);

  OkBtn = Create<TBitBtn>(this, "OkBtn");
  OkBtn->SetKind(TBitBtnKind::OK);
  OkBtn->SetBounds(8, 72, 86, 27);
  CancelBtn = Create<TBitBtn>(this, "CancelBtn");
  CancelBtn->SetKind(TBitBtnKind::Cancel);
  CancelBtn->SetBounds(102, 72, 86, 27);
  HelpBtn = Create<TBitBtn>(this, "HelpBtn");
  HelpBtn->SetKind(TBitBtnKind::Help);
  HelpBtn->SetCaption("&Pomoc");
  HelpBtn->SetBounds(196, 72, 86, 27);
  SetClientHeight(108);

  OnClose = [this](TComponent&, TCloseAction& Action) { FormClose(Action); };
  SetActiveControl(V);
}

void TPrecParamWnd::FormClose(TCloseAction& Action) {
  // Closing without OK skips the checks, so bad text cannot keep the window open; PointsV and
  // PointsH stay as they were.
  if (ModalResult() != mrOk) return;
  std::int32_t v = 0, h = 0;
  // Both convert before either is checked; the edit at fault takes the
  // focus.
  const char* refusal = nullptr;
  TEdit* fault = nullptr;
  if (!TryStrToInt(V->Text(), v)) {
    refusal = kPrecParamBadForm;
    fault = V;
  } else if (!TryStrToInt(H->Text(), h)) {
    refusal = kPrecParamBadForm;
    fault = H;
  } else if (v < kMinPoints || h < kMinPoints) {
    refusal = kPrecParamTooFew;
    // With v = 2 and h = 1 the focus goes to V; with v = 5 and h = 2 it goes to H.
    fault = v < kMinPoints ? V : H;
  }
  if (refusal != nullptr) {
    MessageBox(refusal, "", MB_OK | MB_ICONERROR);
    fault->SelectAll();
    SetActiveControl(fault);
    Action = TCloseAction::None;
    return;
  }
  PointsV = v;
  PointsH = h;
}
