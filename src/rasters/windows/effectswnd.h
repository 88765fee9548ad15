// The correction window of a true-colour raster: brightness ("Ustawienia
// jasności"), contrast ("Ustawienia kontrastu") or gamma ("Ustawienia
// korekcji gamma") of the red, green and blue components, one track bar
// each, "Zmieniaj jednocześnie wszystkie składowe" moving the three bars
// together; "Podgląd" shows the change on the map, OK keeps it and
// "Anuluj" (or closing the window) brings back the correction block the
// raster had when the window opened, its active flag included. Every
// application starts again from that block, so previews never accumulate;
// the raster's stored pixels are never touched.
//
// GUI thread only. Whoever makes the window owns it (MakeForm); it owns its
// controls. The raster is the caller's and must outlive the window. Every
// change of the raster's block first stops the view's redraw
// (TNewRaster::BeginChange), since the drawing thread reads the tables.
#pragma once

#include <array>
#include <cstdint>

#include "platform/gui/forms/forms.h"
#include "rasters/formats/tvnformat.h"

namespace platform {
class TButton;
class TCheckBox;
class TLabel;
class TPageControl;
class TPanel;
class TTabSheet;
class TTrackBar;
}  // namespace platform

class TNewRaster;
class TTrueColorRaster;

// The kinds of correction, as the window's Mode and the raster window's
// buttons number them.
inline constexpr std::int32_t kEffectBrightness = 0;
inline constexpr std::int32_t kEffectContrast = 1;
inline constexpr std::int32_t kEffectGamma = 2;

// One component's table through a correction of Mode at Position, entry by
// entry: brightness t + d (d -255..255), contrast round(k / 10 (t - 128) +
// 128), gamma round((t / 255)^(10 / k) 255) (k 1..20; rounding halves to
// the even neighbour), each limited to 0..255. A position outside the
// mode's range is taken at the nearest end; an unknown mode leaves the
// table unchanged. Any thread.
void ApplyEffect(std::array<std::uint8_t, 256>& Table, std::int32_t Mode, std::int32_t Position);

class TEffectsWnd : public platform::TForm {
public:
  // Over Raster for Mode (kEffectBrightness, kEffectContrast or
  // kEffectGamma; another value counts as brightness). Inactive tables are
  // filled with the identity first (they stay inactive); the block is then
  // kept for Cancel.
  TEffectsWnd(TTrueColorRaster& Raster, std::int32_t Mode);

  std::int32_t Mode() const { return mode_; }
  // The block the raster had when the window opened (identity tables in
  // place of inactive ones).
  const tvn::TColorCorrectionBlock& SavedBlock() const { return saved_; }

  // The opening block again, corrections active, each table through its
  // bar; then the raster's redraw is queued. "Podgląd" and OK.
  void ApplyTables();
  // The opening block again and the raster's redraw queued. Every close
  // but OK.
  void RestoreTables();

  platform::TPanel* TopPanel = nullptr;
  platform::TCheckBox* ChangeRGB = nullptr;  // "Zmieniaj jednocześnie wszystkie składowe"
  platform::TPageControl* Pages = nullptr;   // hidden; holds the panels of the other modes
  platform::TTabSheet* Page1 = nullptr;      // "Jasność"
  platform::TTabSheet* Page2 = nullptr;      // "Kontrast"
  platform::TTabSheet* Page3 = nullptr;      // "Gamma"
  platform::TPanel* Panel1 = nullptr;
  platform::TPanel* Panel2 = nullptr;
  platform::TPanel* Panel3 = nullptr;
  platform::TTrackBar* Bar1R = nullptr;  // brightness -255..255, 0 at first
  platform::TTrackBar* Bar1G = nullptr;
  platform::TTrackBar* Bar1B = nullptr;
  platform::TTrackBar* Bar2R = nullptr;  // contrast 1..20, 10 at first
  platform::TTrackBar* Bar2G = nullptr;
  platform::TTrackBar* Bar2B = nullptr;
  platform::TTrackBar* Bar3R = nullptr;  // gamma 1..20, 10 at first
  platform::TTrackBar* Bar3G = nullptr;
  platform::TTrackBar* Bar3B = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TButton* ApplyBtn = nullptr;  // "Podgląd"

  // The bars of the window's mode: red, green, blue.
  std::array<platform::TTrackBar*, 3> ModeBars() const;

private:
  // A moved bar moves the other two of its mode while ChangeRGB is checked.
  void BarChange(platform::TTrackBar& Bar);
  void FormClose();
  void QueueRedraw();

  TTrueColorRaster& raster_;
  std::int32_t mode_;
  tvn::TColorCorrectionBlock saved_;
};

// The raster's correction window of Kind (0 brightness, 1 contrast, 2
// gamma), shown modally; true when it closed with OK (the raster's block
// then holds the tables, corrections active). False, with nothing changed,
// for a raster of another kind or another Kind.
bool RunEffectsWnd(TNewRaster& Raster, std::int32_t Kind);
