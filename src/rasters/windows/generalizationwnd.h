// The window "Generalizacja" of an old raster's generalization: the
// quantization level ("Poziom kwantowania:"), how many of the 16 pixels of a
// 4 x 4 block must be ink for the reduced pixel to be ink, on a track bar
// from 1 to 15 (5 at first) with the values 1, 4, 7, 10, 13 and 15 written
// under its ticks; OK, "Anuluj" and "Pomoc".
//
// GUI thread only. Whoever makes the window owns it (MakeForm); it owns its
// controls.
#pragma once

#include <cstdint>

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TButton;
class TLabel;
class TTrackBar;
}  // namespace platform

inline constexpr char kGeneralizationCaption[] = "Generalizacja";

class TGeneralizationWnd : public platform::TForm {
public:
  TGeneralizationWnd();

  platform::TLabel* LevelLabel = nullptr;    // "Poziom kwantowania:"
  platform::TTrackBar* Level = nullptr;      // 1 to 15
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;
};

// Shows the window with the track bar at Degree (1 to 15; anything else
// leaves it at 5); on OK Degree is the chosen level and the answer true.
bool AskGeneralizationDegree(std::int32_t& Degree);
