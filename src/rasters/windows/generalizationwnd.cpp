/*
 * Asks for a whole number from 1 to 15 on a track bar. The constructor lays out the fixed-size
 * window, and AskGeneralizationDegree presets the bar, shows the window and copies the position
 * back.
 */
#include "rasters/windows/generalizationwnd.h"

#include <string>

#include "controls/dialogbuttons.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/trackbar.h"

using namespace platform;

TGeneralizationWnd::TGeneralizationWnd() {
  SetCaption(kGeneralizationCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(300);
  SetClientHeight(132);

  LevelLabel = Create<TLabel>(this, "LevelLabel");
  LevelLabel->SetBounds(8, 8, 284, 16);
  LevelLabel->SetCaption("Poziom &kwantowania:");
  Level = Create<TTrackBar>(this, "Level");
  Level->SetBounds(8, 28, 284, 32);
  Level->SetRange(1, 15);
  Level->SetFrequency(3);
  Level->SetPosition(5);
  LevelLabel->SetFocusControl(Level);
  // The values under the ticks: the bar's slot runs between its ends less
  // half a thumb on each side.
  constexpr int kSlotLeft = 8 + 12, kSlotWidth = 284 - 24;
  // Each label is centred on its value's place in the slot, from 20 to 280: value 4 gives 20 + 3 *
  // 260 / 14 = 75, so its left edge is 65. Multiplying before dividing keeps the integer result
  // close.
  for (const int value : {1, 4, 7, 10, 13, 15}) {
    auto* tick = Create<TLabel>(this, "Tick" + std::to_string(value));
    tick->SetBounds(kSlotLeft + (value - 1) * kSlotWidth / 14 - 10, 62, 20, 16);
    tick->SetAlignment(TAlignment::Center);
    tick->SetCaption(std::to_string(value));
  }

  OkBtn = MakeOkButton(*this, 8, 96, 88);
  CancelBtn = MakeCancelButton(*this, 106, 96, 88);
  HelpBtn = MakeHelpButton(*this, 204, 96, 88);
  SetActiveControl(Level);
}

bool AskGeneralizationDegree(std::int32_t& Degree) {
  auto window = MakeForm<TGeneralizationWnd>();
  if (Degree >= 1 && Degree <= 15) window->Level->SetPosition(Degree);
  // Degree is written only past this point, so any other close leaves the caller's value alone.
  if (window->ShowModal() != mrOk) return false;
  Degree = window->Level->Position();
  return true;
}
