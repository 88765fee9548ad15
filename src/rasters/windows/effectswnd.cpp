/*
 * Builds a dialog that remaps a raster's red, green and blue values through three 256-entry
 * tables. The constructor fills inactive tables with the identity, keeps a copy in saved_, builds
 * bars for all three modes and moves only the chosen mode's panel into view. Preview and closing
 * share one path: the raster's redraw is stopped, saved_ is copied back, ApplyEffect reworks each
 * table where wanted, and a redraw is queued. RunEffectsWnd checks the raster and the kind before
 * any window is made.
 */
#include "rasters/windows/effectswnd.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "controls/dialogbuttons.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/trackbar.h"
#include "rasters/tiled/truecolorraster.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace effectswnd {

constexpr int kWidth = 330;
constexpr int kLabelWidth = 72;
// The bars take what the labels leave: they start at 8 + 72 = 80 and are 330 - 80 - 8 = 242 wide.
constexpr int kBarLeft = 8 + kLabelWidth;
constexpr int kBarWidth = kWidth - kBarLeft - 8;
constexpr int kRowHeight = 36;
constexpr int kPanelTop = 32;
constexpr int kPanelHeight = 3 * kRowHeight + 24;

struct TModeLook {
  const char* Caption;
  const char* Page;
  int Min, Max, Start;
  const char* Low;
  const char* Middle;
  const char* High;
};

// Indexed by the kEffect numbers, so the rows must stay in that order. Start is the neutral
// position: 0 adds nothing, and 10 gives a contrast factor and a gamma exponent of 1. A null text
// means no scale label.
constexpr TModeLook kModes[3] = {
    {"Ustawienia jasności", "Jasność", -255, 255, 0, "mała", "0", "duża"},
    {"Ustawienia kontrastu", "Kontrast", 1, 20, 10, "mały", "0", "duży"},
    {"Ustawienia korekcji gamma", "Gamma", 1, 20, 10, nullptr, "0", nullptr},
};

std::uint8_t Limited(double Value) {
  const double r = std::nearbyint(Value);  // halves to the even neighbour
  // The limit comes before the cast, because converting a double outside the target's range is
  // undefined.
  return static_cast<std::uint8_t>(std::clamp(r, 0.0, 255.0));
}

}  // namespace effectswnd

void ApplyEffect(std::array<std::uint8_t, 256>& Table, std::int32_t Mode, std::int32_t Position) {
  using namespace effectswnd;
  // Mode indexes kModes below, so an unknown one has to leave here.
  if (Mode < kEffectBrightness || Mode > kEffectGamma) return;
  const TModeLook& look = kModes[Mode];
  // For gamma this also keeps p at 1 or more, so 10.0 / p never divides by zero.
  const int p = std::clamp(Position, look.Min, look.Max);
  for (std::uint8_t& t : Table) {
    switch (Mode) {
      // The sum is an int, so it cannot wrap before the limit: 200 + 100 gives 300, then 255.
      case kEffectBrightness: t = static_cast<std::uint8_t>(std::clamp(t + p, 0, 255)); break;
      // 128 is the fixed point. At position 20 the factor is 2, so 100 becomes 2 * -28 + 128 = 72.
      case kEffectContrast: t = Limited(p * 0.1 * (t - 128) + 128); break;
      // The ends 0 and 255 stay put and the middle moves. At position 20 the exponent is 0.5 and
      // 64 becomes 128; at 5 it is 2 and 64 becomes 16.
      default: t = Limited(std::pow(t / 255.0, 10.0 / p) * 255); break;
    }
  }
}

TEffectsWnd::TEffectsWnd(TTrueColorRaster& Raster, std::int32_t Mode)
    : raster_(Raster), mode_(Mode >= kEffectBrightness && Mode <= kEffectGamma ? Mode : kEffectBrightness) {
  using namespace effectswnd;
  SetName("EffectsWnd");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetCaption(kModes[mode_].Caption);
  SetClientWidth(kWidth);

  // Inactive tables start from the identity; they stay inactive until OK or
  // a preview.
  tvn::TColorCorrectionBlock& block = raster_.Corrections;
  if (block.Active == 0) {
    for (int i = 0; i < 256; ++i) {
      block.Red[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
      block.Green[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
      block.Blue[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
  }
  // Copied after the identity fill, so ApplyTables always has usable entries to start from, while
  // the saved Active flag is still the raster's own.
  saved_ = block;

  TopPanel = Create<TPanel>(this, "TopPanel");
  TopPanel->SetBevelOuter(TBevelCut::None);
  TopPanel->SetCaption("");
  TopPanel->SetBounds(0, 0, kWidth, kPanelTop + kPanelHeight);
  ChangeRGB = Create<TCheckBox>(TopPanel, "ChangeRGB");
  ChangeRGB->SetCaption("Zmieniaj &jednocześnie wszystkie składowe");
  ChangeRGB->SetBounds(8, 8, kWidth - 16, 20);
  ChangeRGB->SetChecked(true);

  // One panel of three bars a mode, on the pages of a page control that is
  // never shown; the window's own mode's panel goes up into the top panel.
  Pages = Create<TPageControl>(this, "Pages");
  Pages->SetVisible(false);
  Pages->SetBounds(0, kPanelTop + kPanelHeight, kWidth, kPanelHeight + 30);
  // Addresses of the members, so that one loop can create the controls and store them; m is both
  // the array index and the mode number.
  TTabSheet** pages[3] = {&Page1, &Page2, &Page3};
  TPanel** panels[3] = {&Panel1, &Panel2, &Panel3};
  TTrackBar** bars[3][3] = {{&Bar1R, &Bar1G, &Bar1B}, {&Bar2R, &Bar2G, &Bar2B}, {&Bar3R, &Bar3G, &Bar3B}};
  static constexpr const char* kLabels[3] = {"&Czerwony:", "&Zielony:", "&Niebieski:"};
  static constexpr const char* kSuffix[3] = {"R", "G", "B"};
  for (int m = 0; m < 3; ++m) {
    const TModeLook& look = kModes[m];
    const std::string n = std::to_string(m + 1);
    TTabSheet* page = Create<TTabSheet>(Pages, "Page" + n);
    page->SetCaption(look.Page);
    *pages[m] = page;
    TPanel* panel = Create<TPanel>(page, "Panel" + n);
    panel->SetBevelOuter(TBevelCut::None);
    panel->SetCaption("");
    panel->SetBounds(0, 0, kWidth, kPanelHeight);
    *panels[m] = panel;
    for (int c = 0; c < 3; ++c) {
      auto* label = Create<TLabel>(panel, "Label" + n + kSuffix[c]);
      label->SetCaption(kLabels[c]);
      label->SetBounds(8, 4 + c * kRowHeight + 8, kLabelWidth, 16);
      auto* bar = Create<TTrackBar>(panel, "Bar" + n + kSuffix[c]);
      bar->SetBounds(kBarLeft, 4 + c * kRowHeight, kBarWidth, 32);
      bar->SetRange(look.Min, look.Max);
      // The brightness range of 510 makes ten steps of 51, and the fifth lands on 0.
      bar->SetFrequency(m == kEffectBrightness ? 51 : 1);
      bar->SetPosition(look.Start);
      // Attached after the range and start position are set, so that setup cannot reach BarChange
      // while some of the bar members are still null.
      bar->OnChange = [this, bar](TComponent&) { BarChange(*bar); };
      // Only the shown bars answer their letters.
      if (m == mode_) label->SetFocusControl(bar);
      *bars[m][c] = bar;
    }
    // The scale under the bars: its low end, the middle, its high end.
    const int scaleTop = 4 + 3 * kRowHeight;
    const char* texts[3] = {look.Low, look.Middle, look.High};
    static constexpr const char* kScaleNames[3] = {"Low", "Middle", "High"};
    static constexpr TAlignment kAlign[3] = {TAlignment::LeftJustify, TAlignment::Center, TAlignment::RightJustify};
    for (int s = 0; s < 3; ++s) {
      if (texts[s] == nullptr) continue;
      auto* scale = Create<TLabel>(panel, std::string("Scale") + n + kScaleNames[s]);
      scale->SetCaption(texts[s]);
      scale->SetAlignment(kAlign[s]);
      // The three 60-wide labels start at 80, 171 and 262; the last ends at 322, the right edge of
      // the bars.
      scale->SetBounds(kBarLeft + s * (kBarWidth - 60) / 2, scaleTop, 60, 16);
    }
  }
  TPanel* own = *panels[mode_];
  own->SetParent(TopPanel);
  // The position now counts from TopPanel, so the panel goes below the check box.
  own->SetBounds(0, kPanelTop, kWidth, kPanelHeight);

  const int buttons = kPanelTop + kPanelHeight + 8;
  OkBtn = MakeOkButton(*this, 8, buttons, 100);
  CancelBtn = MakeCancelButton(*this, 115, buttons, 100);
  ApplyBtn = Create<TButton>(this, "ApplyBtn");
  ApplyBtn->SetCaption("&Podgląd");
  ApplyBtn->SetBounds(222, buttons, 100, 25);
  ApplyBtn->OnClick = [this](TComponent&) { ApplyTables(); };
  SetClientHeight(buttons + 25 + 8);

  OnClose = [this](TComponent&, TCloseAction&) { FormClose(); };
  SetActiveControl(ModeBars()[0]);
}

std::array<TTrackBar*, 3> TEffectsWnd::ModeBars() const {
  switch (mode_) {
    case kEffectContrast: return {Bar2R, Bar2G, Bar2B};
    case kEffectGamma: return {Bar3R, Bar3G, Bar3B};
    default: return {Bar1R, Bar1G, Bar1B};
  }
}

// The bars of a mode share one range, so a position is copied without scaling. Checking ChangeRGB
// again does not align bars that were moved apart; the next move does.
void TEffectsWnd::BarChange(TTrackBar& Bar) {
  if (!ChangeRGB->Checked()) return;
  for (TTrackBar* other : ModeBars())
    if (other != &Bar) other->SetPosition(Bar.Position());
}

void TEffectsWnd::ApplyTables() {
  // The drawing reads the tables: its redraw stops first.
  raster_.BeginChange();
  tvn::TColorCorrectionBlock& block = raster_.Corrections;
  // With brightness at 50, two previews still add 50, not 100. A correction that was active at
  // opening stays underneath the new one.
  block = saved_;
  // Must follow the copy, which brings back the saved flag, possibly 0.
  block.Active = 1;
  const auto bars = ModeBars();
  ApplyEffect(block.Red, mode_, bars[0]->Position());
  ApplyEffect(block.Green, mode_, bars[1]->Position());
  ApplyEffect(block.Blue, mode_, bars[2]->Position());
  QueueRedraw();
}

void TEffectsWnd::RestoreTables() {
  raster_.BeginChange();
  raster_.Corrections = saved_;
  QueueRedraw();
}

// OK applies the tables again even after a preview, since the bars may have moved since then.
void TEffectsWnd::FormClose() {
  if (ModalResult() == mrOk)
    ApplyTables();
  else
    RestoreTables();
}

void TEffectsWnd::QueueRedraw() { QueueRasterRedraw(raster_); }

bool RunEffectsWnd(TNewRaster& Raster, std::int32_t Kind) {
  auto* raster = dynamic_cast<TTrueColorRaster*>(&Raster);
  if (raster == nullptr || Kind < kEffectBrightness || Kind > kEffectGamma) return false;
  auto window = MakeForm<TEffectsWnd>(*raster, Kind);
  // The tables are written by FormClose, not here; this only reports how the window closed.
  return window->ShowModal() == mrOk;
}
