/*
 * Shows a modal window for the base line laid over a view: its length, a field for the measured
 * length that sets its scale, and a button that swaps its ends. The line is looked up again from
 * the view's overlay painter for each use, so the form holds only the view pointer, which
 * ShowLength must set before the window opens. OK and the swap act on the line here; picking,
 * entering and deleting merely close the window with their own result for the caller to act on.
 */
#include "view/snap/baselinedlg.h"

#include <cmath>
#include <memory>

#include "foundation/text/numtext.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "view/snap/baseline.h"
#include "view/snap/latchdialog.h"
#include "view/core/tvview.h"

using namespace platform;

namespace {

constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 25;
constexpr int kLeft = 8;
constexpr int kRight = kLeft + kButtonWidth + 10;

// The base-line window of the snapping window: a fresh TBaseLineD for each
// opening.
class TBaseLineDialog final : public TBaseLineDialogI {
public:
  int ShowModalFor(TTvView* View) override {
    std::unique_ptr<TBaseLineD> dialog = MakeForm<TBaseLineD>();
    dialog->ShowLength(View);
    return dialog->ShowModal();
  }
};

}  // namespace

TBaseLineD::TBaseLineD() {
  SetName("BaseLineD");
  SetCaption(kBaseLineDCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  // 108 + 90 + 8 = 206: two button columns with equal outer margins.
  SetClientWidth(kRight + kButtonWidth + kLeft);

  length_ = Create<TLabel>(this, "Length");
  length_->SetBounds(kLeft, 10, 2 * kButtonWidth + 10, 14);
  length_->SetCaption("");

  label1_ = Create<TLabel>(this, "Label1");
  label1_->SetBounds(kLeft, 38, kButtonWidth, 14);
  label1_->SetCaption("Wyrównanie:");
  wyrownanie_ = Create<TEdit>(this, "Wyrownanie");
  wyrownanie_->SetBounds(kRight, 34, kButtonWidth, 21);
  wyrownanie_->SetText("0");
  wyrownanie_->OnKeyPress = [](TComponent&, char32_t& Key) { WyrownanieKeyPress(Key); };
  label1_->SetFocusControl(wyrownanie_);

  int top = 66;
  bitBtn1_ = Create<TBitBtn>(this, "BitBtn1");
  bitBtn1_->SetBounds(kLeft, top, kButtonWidth, kButtonHeight);
  bitBtn1_->SetCaption("OK");
  bitBtn1_->SetDefault(true);
  // No modal result is set on this button, since that would close the window even when OkClick
  // refuses the input.
  bitBtn1_->OnClick = [this](TComponent&) { OkClick(); };
  bitBtn2_ = Create<TBitBtn>(this, "BitBtn2");
  bitBtn2_->SetBounds(kRight, top, kButtonWidth, kButtonHeight);
  bitBtn2_->SetCaption("Anuluj");
  bitBtn2_->SetModalResult(mrCancel);
  bitBtn2_->SetCancel(true);

  top += kButtonHeight + 6;
  bitBtn3_ = Create<TBitBtn>(this, "BitBtn3");
  bitBtn3_->SetBounds(kLeft, top, kButtonWidth, kButtonHeight);
  bitBtn3_->SetCaption("Wskaż");
  bitBtn3_->SetModalResult(kBaseLineDPick);
  bitBtn4_ = Create<TBitBtn>(this, "BitBtn4");
  bitBtn4_->SetBounds(kRight, top, kButtonWidth, kButtonHeight);
  bitBtn4_->SetCaption("Wprowadź");
  bitBtn4_->SetModalResult(kBaseLineDEnter);

  top += kButtonHeight + 6;
  pointSwap_ = Create<TButton>(this, "PointSwap");
  pointSwap_->SetBounds(kLeft, top, kButtonWidth, kButtonHeight);
  pointSwap_->SetCaption("Zamień punkty");
  pointSwap_->OnClick = [this](TComponent&) { PointSwapClick(); };
  delButton_ = Create<TButton>(this, "DelButton");
  delButton_->SetBounds(kRight, top, kButtonWidth, kButtonHeight);
  delButton_->SetCaption("Usuń");
  delButton_->SetModalResult(kBaseLineDDelete);

  SetClientHeight(top + kButtonHeight + 8);
  SetActiveControl(wyrownanie_);
}

// Null without a view, without a painter, or when the painter is of another type, so callers test
// the result.
TBaseLine* TBaseLineD::BaseLine() const {
  return view_ != nullptr ? dynamic_cast<TBaseLine*>(view_->OverlayPainter()) : nullptr;
}

void TBaseLineD::ShowLength(TTvView* View) {
  view_ = View;
  const TBaseLine* line = BaseLine();
  const bool present = line != nullptr;
  if (present) {
    // Two decimals with a full stop, whatever the document's setting.
    length_->SetCaption(" Długość " + RealToStr(line->Distance2D(), 2) + " [m]");
  } else {
    length_->SetCaption("");
  }
  wyrownanie_->SetEnabled(present);
  pointSwap_->SetEnabled(present);
  delButton_->SetEnabled(present);
  // A disabled edit cannot take the focus, so without a line it goes to OK.
  SetActiveControl(present ? static_cast<TWinControl*>(wyrownanie_) : static_cast<TWinControl*>(bitBtn1_));
}

void TBaseLineD::WyrownanieKeyPress(char32_t& Key) {
  // 8 is backspace; a key set to 0 is dropped. This filters single characters, so text such as
  // "1e+" still gets through and OkClick has to parse the whole.
  const bool allowed = Key == 8 || Key == U'+' || Key == U'-' || Key == U'.' || (Key >= U'0' && Key <= U'9') ||
                       Key == U'E' || Key == U'e';
  if (!allowed) Key = 0;
}

void TBaseLineD::OkClick() {
  double measured = 0.0;
  const char* error = nullptr;
  if (!TryStrToReal(wyrownanie_->Text(), measured) || !std::isfinite(measured))
    error = kBaseLineDNotANumber;
  else if (measured < 0.0)
    error = kBaseLineDNegative;
  if (error != nullptr) {
    MessageBox(error, kBaseLineDErrorCaption, MB_OK | MB_ICONERROR);
    wyrownanie_->SetFocus();
    return;
  }
  if (TBaseLine* line = BaseLine()) line->SetMeasuredLength(measured);
  SetModalResult(mrOk);
}

void TBaseLineD::PointSwapClick() {
  TBaseLine* line = BaseLine();
  if (line == nullptr) return;
  // Takes effect at once, so Cancel does not undo it. The length stays the same and its label
  // needs no update, but the "1" and "2" on the map must be redrawn.
  line->Reverse();
  view_->InvalidateOverlay();
}

void InstallBaseLineDialog() {
  // Static because its address is handed over and used after this function returns.
  static TBaseLineDialog dialog;
  SetBaseLineDialog(&dialog);
}
