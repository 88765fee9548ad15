/*
 * Builds the number settings dialog in code, from top to bottom, with one running offset that also
 * gives the window its final height. The window only collects choices and applies none of them.
 * TPointTools::NumberSettings reads the boxes after ShowModal returns, while the window still
 * exists, and acts on the modal result.
 */
#include "parcels/tools/modwspwnd.h"

#include "platform/gui/controls/controls_std.h"

using namespace platform;

namespace modwspwnd {

constexpr int kWidth = 420;
constexpr int kMargin = 8;
constexpr int kBoxHeight = 20;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 25;

}  // namespace modwspwnd

TModWspWnd::TModWspWnd(bool WriteOnDiskValue, bool MayWrite, bool AllowJustification) {
  using namespace modwspwnd;
  SetName("ModWspWnd");
  SetCaption(kCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetHelpContext(kHelpContext);
  SetClientWidth(kWidth);

  const int inner = kWidth - 2 * kMargin;
  int top = kMargin;
  // Each call moves top down by 24, so the order of the calls is the order on screen: 8, 32, 56,
  // 80, 104.
  auto box = [&](const char* Name, const char* Caption) {
    auto* b = Create<TCheckBox>(this, Name);
    b->SetCaption(Caption);
    b->SetBounds(kMargin, top, inner, kBoxHeight);
    top += kBoxHeight + 4;
    return b;
  };
  WriteOnDisk = box("WriteOnDisk", "Zapis na dysk");
  ModAll = box("ModAll", "Modyfikować także współrzędne punktów już przesuniętych");
  SelectPoints = box("SelectPoints", "Wybór punktów przez obszar");
  Primary = box("Primary", kPrimaryCaption);
  ModAlign = box("ModAlign", "Modyfikować justyfikacje");
  WriteOnDisk->SetChecked(WriteOnDiskValue);
  // A disabled box can still be ticked, so NumberSettings combines the tick with mayWrite before
  // keeping it.
  WriteOnDisk->SetEnabled(MayWrite);
  ModAlign->SetEnabled(AllowJustification);
  Primary->OnClick = [this](TComponent&) { PrimaryClick(); };
  top += 8;

  Auto = Create<TBitBtn>(this, "Auto");
  Auto->SetCaption(kAutoCaption);
  Auto->SetModalResult(kPlaceResult);
  Auto->SetBounds(kMargin, top, inner, kButtonHeight);
  top += kButtonHeight + 8;

  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetBounds(kWidth - kMargin - 3 * kButtonWidth - 16, top, kButtonWidth, kButtonHeight);
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetKind(TBitBtnKind::Cancel);
  BitBtn2->SetCaption("Anuluj");
  BitBtn2->SetBounds(kWidth - kMargin - 2 * kButtonWidth - 8, top, kButtonWidth, kButtonHeight);
  BitBtn3 = Create<TBitBtn>(this, "BitBtn3");
  BitBtn3->SetKind(TBitBtnKind::Help);
  BitBtn3->SetBounds(kWidth - kMargin - kButtonWidth, top, kButtonWidth, kButtonHeight);
  // With five boxes top is 169 here, which gives a height of 169 + 25 + 8 = 202.
  SetClientHeight(top + kButtonHeight + kMargin);
  SetActiveControl(BitBtn1);
}

// Only the caption changes; the button's result stays kPlaceResult, and the caller learns the mode
// from Primary's tick.
void TModWspWnd::PrimaryClick() { Auto->SetCaption(Primary->Checked() ? Primary->Caption() : kAutoCaption); }
