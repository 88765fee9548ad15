/*
 * Asks for a parcel number in two windows, one for searching and one for editing, and lets neither
 * accept a text that fails the base's number format. The edit window also puts the number to an
 * optional land-code check and hands the result back through the caller's string, which it changes
 * on a fully accepted "OK".
 */
#include "cadastre/windows/lotwnd.h"

#include <utility>

#include "cadastre/windows/pointwnd.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/services/lotsservice.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

namespace lotwnd {
namespace {

constexpr unsigned kLotStopBox = MB_OK | MB_ICONERROR;

}  // namespace
}  // namespace lotwnd


// --- TLotNameWnd ----------------------------------------------------------------

TLotNameWnd::TLotNameWnd(const TNumberFormat& Format) : format_(Format) {
  // Checked at every closing, a cancelled one too.
  BuildNumberSearch(
      *this, kCaption, "Podaj &numer działki:", "Lot", LotLabel, Lot, OkBtn, CancelBtn,
      [this](const std::string& Text) {
        // The formatted key is thrown away; just the yes or no of the format test counts here.
        std::string key;
        return FormatNumberField(Text, format_, key);
      },
      kBadFormat, true);
}

// --- TEditLot -------------------------------------------------------------------

TEditLot::TEditLot(std::string& NumberBuffer, TLotsService& Service, TLandCodeCheck CheckLandCode,
                   bool OperatActive)
    : buffer_(NumberBuffer), service_(Service), checkLandCode_(std::move(CheckLandCode)) {
  SetCaption(kCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(260);
  SetClientHeight(122);
  NumberLabel = Create<TLabel>(this, "NumberLabel");
  NumberLabel->SetBounds(8, 10, 244, 16);
  NumberLabel->SetCaption("&Numer działki:");
  Number = Create<TEdit>(this, "Number");
  Number->SetBounds(8, 28, 244, 22);
  NumberLabel->SetFocusControl(Number);
  Operat = Create<TCheckBox>(this, "Operat");
  Operat->SetBounds(8, 58, 244, 20);
  Operat->SetCaption("Przypisz aktywny &operat");
  OkBtn = Create<TButton>(this, "OkBtn");
  OkBtn->SetBounds(46, 88, 75, 25);
  OkBtn->SetCaption("OK");
  OkBtn->SetDefault(true);
  OkBtn->SetModalResult(mrOk);
  CancelBtn = Create<TButton>(this, "CancelBtn");
  CancelBtn->SetBounds(139, 88, 75, 25);
  CancelBtn->SetCaption("Anuluj");
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);

  // Starts with what the caller's buffer holds, so a caller that reopens the window after a
  // refusal shows the last accepted entry again.
  Number->SetText(buffer_);
  Operat->SetEnabled(OperatActive);
  // "Anuluj" closes without any check, so a half-typed number cannot hold the user in the window.
  // On "OK" a failed Check keeps it open.
  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    if (ModalResult() == mrOk && !Check()) CanClose = false;
  };
  SetActiveControl(Number);
}

// Tests the format first, then the land code; each refusal shows its message and puts the focus
// back on the number.
bool TEditLot::Check() {
  const std::string text = Number->Text();
  std::string key;
  if (text.empty() || !FormatNumberField(text, service_.Base.LotFormat, key)) {
    MessageBox(kBadFormat, kErrorBoxCaption, lotwnd::kLotStopBox);
    Number->SetFocus();
    return false;
  }
  // The caller's buffer takes the number only once it has passed every
  // check, so that a refusal followed by "Anuluj" leaves it as it was.
  std::string number = TruncateCp1250(text, LotNumberLength);
  // Tests the shortened number, the same text the caller will get. Without a check installed this
  // step is passed over.
  if (checkLandCode_ && !checkLandCode_(number)) {
    MessageBox(kBadDenominator, kErrorBoxCaption, lotwnd::kLotStopBox);
    Number->SetFocus();
    return false;
  }
  // The one place where the caller's string changes.
  buffer_ = number;
  return true;
}
