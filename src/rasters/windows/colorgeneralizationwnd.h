// The generalization windows of the tiled rasters, both "Generalizacja":
// TNewGeneralizationWnd of the two-colour kind, a quantization coefficient
// ("Współczynnik kwantowania:") on a track bar from 25 to 100 (hundredths;
// 50 at first, a tick every 5) between "zaczerniony" (a reduced pixel is ink
// when any of its pixels is) and "przezroczysty" (only when all are); and
// TColorGeneralizationWnd of the 256-colour kind, which adds how the pixels
// are reduced ("Sposób generalizacji": "losowa" picks one, "kwantowana"
// weighs them by the coefficient), "Preferuj ciemne kolory" and "Ustal
// przezroczysty kolor". With "losowa" the track bar and "Preferuj ciemne
// kolory" are off, the latter unchecked.
//
// GUI thread only. Whoever makes a window owns it (MakeForm); it owns its
// controls.
#pragma once

#include <cstdint>

#include "platform/gui/forms/forms.h"

struct TColorGeneralizationState;

namespace platform {
class TBitBtn;
class TButton;
class TCheckBox;
class TLabel;
class TRadioGroup;
class TTrackBar;
}  // namespace platform

inline constexpr char kNewGeneralizationCaption[] = "Generalizacja";

class TNewGeneralizationWnd : public platform::TForm {
public:
  TNewGeneralizationWnd();

  platform::TLabel* TrackLabel = nullptr;  // "Współczynnik kwantowania:"
  platform::TTrackBar* TrackBar = nullptr;  // 25 to 100
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;

protected:
  // The window Extra pixels higher, the buttons at its new bottom; the
  // controls a derived window adds go between the scale and the buttons
  // (from ExtraTop on).
  void Grow(int Extra);
  static constexpr int ExtraTop = 100;
};

class TColorGeneralizationWnd : public TNewGeneralizationWnd {
public:
  TColorGeneralizationWnd();

  platform::TRadioGroup* GenerType = nullptr;     // 0 "losowa", 1 "kwantowana"
  platform::TCheckBox* PreferDark = nullptr;      // "Preferuj ciemne kolory"
  platform::TCheckBox* FindTransparent = nullptr;  // "Ustal przezroczysty kolor"

  // The track bar and PreferDark serve "kwantowana" only; PreferDark
  // disabled is unchecked. Runs on every choice of the type.
  void GenerTypeClick();
};

// TNewGeneralizationWnd with the track bar at Position (25 to 100; anything
// else leaves it at 50); on OK Position is the choice and the answer true.
bool RunNewGeneralizationWnd(std::int32_t& Position);
// TColorGeneralizationWnd started from State (type, position, PreferDark,
// FindTransparent offered only when FindTransparentEnabled); on OK State
// holds what was chosen (FindTransparent false when it was not offered) and
// the answer is true; Cancel leaves State.
bool RunColorGeneralizationWnd(TColorGeneralizationState& State);
