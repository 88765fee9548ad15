/*
 * Builds the two generalization dialogs and runs them modally. The base constructor lays out the
 * track bar, its scale and the buttons; the derived one puts its own controls at ExtraTop and
 * calls Grow to move the buttons below them. The Run functions copy the caller's values into the
 * controls, show the window and copy the choices back only after OK. GenerTypeClick keeps the
 * dependent controls in step with the chosen type, both when the window opens and on each click.
 */
#include "rasters/windows/colorgeneralizationwnd.h"

#include <string>

#include "controls/dialogbuttons.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/trackbar.h"
#include "rasters/tiled/rasterforms.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace colorgeneralizationwnd {

constexpr int kWidth = 400;
constexpr int kBarLeft = 8, kBarWidth = kWidth - 16;
// These limits serve the track bar, the placing of the scale marks and the check of the starting
// position, so they have to change together with kScale.
constexpr int kMin = 25, kMax = 100, kStart = 50;

// The scale under the bar: the coefficient of the position, without
// trailing zeros.
struct TScaleMark {
  int Position;
  const char* Text;
};
constexpr TScaleMark kScale[] = {{25, "0.25"}, {30, "0.3"}, {40, "0.4"}, {50, "0.5"}, {60, "0.6"},
                                 {70, "0.7"},  {80, "0.8"}, {90, "0.9"}, {100, "1"}};

}  // namespace colorgeneralizationwnd

TNewGeneralizationWnd::TNewGeneralizationWnd() {
  using namespace colorgeneralizationwnd;
  SetCaption(kNewGeneralizationCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(kWidth);
  SetClientHeight(ExtraTop + 41);

  TrackLabel = Create<TLabel>(this, "TrackLabel");
  TrackLabel->SetBounds(8, 8, kBarWidth, 16);
  TrackLabel->SetCaption("Współczynnik &kwantowania:");
  TrackBar = Create<TTrackBar>(this, "TrackBar");
  TrackBar->SetBounds(kBarLeft, 28, kBarWidth, 32);
  TrackBar->SetRange(kMin, kMax);
  TrackBar->SetFrequency(5);
  TrackBar->SetPosition(kStart);
  TrackLabel->SetFocusControl(TrackBar);
  // The marks under the ticks: the bar's slot runs between its ends less
  // half a thumb on each side.
  constexpr int kSlotLeft = kBarLeft + 12, kSlotWidth = kBarWidth - 24;
  for (const TScaleMark& mark : kScale) {
    auto* label = Create<TLabel>(this, std::string("Scale") + std::to_string(mark.Position));
    // Maps a position to the centre of a 24-pixel label. The slot starts at 20 and is 360 wide, so
    // position 50 gives 20 + 25 * 360 / 75 - 12 = 128, a label centred on 140. Multiplying first
    // matters: 360 / 75 alone would be cut to 4.
    label->SetBounds(kSlotLeft + (mark.Position - kMin) * kSlotWidth / (kMax - kMin) - 12, 62, 24, 16);
    label->SetAlignment(TAlignment::Center);
    label->SetCaption(mark.Text);
  }
  auto* dark = Create<TLabel>(this, "DarkEnd");
  dark->SetBounds(8, 80, 120, 16);
  dark->SetCaption("zaczerniony");
  auto* clear = Create<TLabel>(this, "ClearEnd");
  clear->SetBounds(kWidth - 128, 80, 120, 16);
  clear->SetAlignment(TAlignment::RightJustify);
  clear->SetCaption("przezroczysty");

  OkBtn = MakeOkButton(*this, kWidth - 296, ExtraTop + 8, 88);
  CancelBtn = MakeCancelButton(*this, kWidth - 200, ExtraTop + 8, 88);
  HelpBtn = MakeHelpButton(*this, kWidth - 104, ExtraTop + 8, 88);
  SetActiveControl(TrackBar);
}

// Adds to the present height and button positions, so repeated calls add up. The call with 74
// takes the height from 141 to 215 and the buttons from 108 to 182.
void TNewGeneralizationWnd::Grow(int Extra) {
  SetClientHeight(ClientHeight() + Extra);
  for (TControl* button : {static_cast<TControl*>(OkBtn), static_cast<TControl*>(CancelBtn),
                           static_cast<TControl*>(HelpBtn)})
    button->SetTop(button->Top() + Extra);
}

// The base constructor has already run, so the track bar and buttons exist here. The click handler
// is attached after the first SetItemIndex, when it can no longer run before PreferDark is
// created.
TColorGeneralizationWnd::TColorGeneralizationWnd() {
  GenerType = Create<TRadioGroup>(this, "GenerType");
  GenerType->SetBounds(8, ExtraTop, 180, 66);
  GenerType->SetCaption("&Sposób generalizacji");
  GenerType->Items().Add("&losowa");
  GenerType->Items().Add("k&wantowana");
  GenerType->SetItemIndex(1);
  GenerType->OnClick = [this](TComponent&) { GenerTypeClick(); };
  PreferDark = Create<TCheckBox>(this, "PreferDark");
  PreferDark->SetBounds(200, ExtraTop + 14, 192, 20);
  PreferDark->SetCaption("Preferuj &ciemne kolory");
  PreferDark->SetChecked(true);
  FindTransparent = Create<TCheckBox>(this, "FindTransparent");
  FindTransparent->SetBounds(200, ExtraTop + 40, 192, 20);
  FindTransparent->SetCaption("&Ustal przezroczysty kolor");
  // The group box is 66 high, and 8 more pixels keep the gap above the buttons.
  Grow(74);
}

void TColorGeneralizationWnd::GenerTypeClick() {
  const bool quantized = GenerType->ItemIndex() == 1;
  TrackBar->SetEnabled(quantized);
  PreferDark->SetEnabled(quantized);
  // The tick is not remembered: going to the random type and back enables the box again but leaves
  // it unchecked.
  if (!quantized) PreferDark->SetChecked(false);
}

bool RunNewGeneralizationWnd(std::int32_t& Position) {
  auto window = MakeForm<TNewGeneralizationWnd>();
  // A position out of range is ignored and the constructor's 50 stays.
  if (Position >= colorgeneralizationwnd::kMin && Position <= colorgeneralizationwnd::kMax)
    window->TrackBar->SetPosition(Position);
  if (window->ShowModal() != mrOk) return false;
  Position = window->TrackBar->Position();
  return true;
}

bool RunColorGeneralizationWnd(TColorGeneralizationState& State) {
  auto window = MakeForm<TColorGeneralizationWnd>();
  window->TrackBar->SetPosition(State.Position);
  window->PreferDark->SetChecked(State.PreferDark);
  window->FindTransparent->SetEnabled(State.FindTransparentEnabled);
  window->FindTransparent->SetChecked(State.FindTransparentEnabled && State.FindTransparent);
  window->GenerType->SetItemIndex(State.GenerType == 0 ? 0 : 1);
  // Called directly so that the enabled states match the type from State. It has to follow the
  // setting of PreferDark: with type 0 and PreferDark true, the box opens unchecked and OK stores
  // false.
  window->GenerTypeClick();
  if (window->ShowModal() != mrOk) return false;
  // Anything but index 0 counts as quantized, the same reading as when the window was filled.
  State.GenerType = window->GenerType->ItemIndex() == 0 ? 0 : 1;
  State.Position = window->TrackBar->Position();
  State.PreferDark = window->PreferDark->Checked();
  State.FindTransparent = window->FindTransparent->Enabled() && window->FindTransparent->Checked();
  return true;
}
