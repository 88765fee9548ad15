// The correction window of a true-colour raster offscreen: the tables of
// brightness, contrast and gamma, previews that start again from the
// opening block, Cancel bringing that block back (active flag included),
// OK keeping the change on top of the tables the raster had, the bars
// moving together, and the window's keys.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/accelerators.h"
#include "common/form_focus.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/trackbar.h"
#include "rasters/common/tiledkind.h"
#include "rasters/tiled/monoraster.h"
#include "rasters/tiled/rasterreader.h"
#include "rasters/tiled/truecolorraster.h"
#include "rasters/windows/effectswnd.h"

namespace effectswnd_test {
namespace {

using namespace platform;
using TTable = std::array<std::uint8_t, 256>;

TTable Identity() {
  TTable t{};
  for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  return t;
}

TTable Through(std::int32_t Mode, std::int32_t Position, TTable Table = Identity()) {
  ApplyEffect(Table, Mode, Position);
  return Table;
}

TEST(EffectTables, StartPositionsLeaveTheTableAsItIs) {
  EXPECT_EQ(Through(kEffectBrightness, 0), Identity());
  EXPECT_EQ(Through(kEffectContrast, 10), Identity());
  EXPECT_EQ(Through(kEffectGamma, 10), Identity());
  // On tables the raster had already: each entry, not its index, changes.
  TTable flat{};
  flat.fill(100);
  EXPECT_EQ(Through(kEffectContrast, 10, flat), flat);
  EXPECT_EQ(Through(kEffectBrightness, 10, flat)[0], 110);
  EXPECT_EQ(Through(kEffectBrightness, 10, flat)[255], 110);
}

TEST(EffectTables, EntriesAtTheEnds) {
  struct {
    std::int32_t Mode, Position;
    int In, Out;
  } cases[] = {
      {kEffectBrightness, 255, 0, 255},   {kEffectBrightness, -255, 255, 0}, {kEffectBrightness, 30, 240, 255},
      {kEffectBrightness, -30, 10, 0},    {kEffectContrast, 20, 64, 0},      {kEffectContrast, 20, 192, 255},
      {kEffectContrast, 20, 128, 128},    {kEffectContrast, 1, 0, 115},      {kEffectContrast, 1, 255, 141},
      {kEffectContrast, 5, 129, 128},     // 128.5: halves to the even neighbour
      {kEffectGamma, 20, 64, 128},        {kEffectGamma, 20, 0, 0},          {kEffectGamma, 20, 255, 255},
      {kEffectGamma, 1, 239, 133},        {kEffectGamma, 1, 255, 255},
      // Outside the range: the nearest end (no division by zero).
      {kEffectGamma, 0, 239, 133},        {kEffectContrast, 99, 64, 0},      {kEffectBrightness, 999, 0, 255},
      // No such mode: unchanged.
      {7, 20, 64, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " position " << c.Position << " entry " << c.In);
    EXPECT_EQ(Through(c.Mode, c.Position)[static_cast<std::size_t>(c.In)], c.Out);
  }
  // Whole tables: +255 all white, -255 all black, contrast 1 within
  // 115..141, gamma 1 at most 133 below 240.
  for (const int v : Through(kEffectBrightness, 255)) EXPECT_EQ(v, 255);
  for (const int v : Through(kEffectBrightness, -255)) EXPECT_EQ(v, 0);
  for (const int v : Through(kEffectContrast, 1)) {
    EXPECT_GE(v, 115);
    EXPECT_LE(v, 141);
  }
  const TTable gamma1 = Through(kEffectGamma, 1);
  for (std::size_t i = 0; i < 240; ++i) EXPECT_LE(gamma1[i], 133) << i;
}

struct EffectsWindow : ::testing::Test {
  EffectsWindow() {
    SetRasterRedrawQueue([this](TNewRaster& R) { queued.push_back(&R); });
    SetRasterRedrawStop([this](TNewRaster&) { ++stops; });
  }
  ~EffectsWindow() override {
    SetRasterRedrawQueue(nullptr);
    SetRasterRedrawStop(nullptr);
  }
  TScriptedResponder responder{[](const std::string& f) { ADD_FAILURE() << f; }};
  TRasterReader reader;
  std::unique_ptr<TTrueColorRaster> raster =
      std::make_unique<TTrueColorRaster>("a.tvn", 0u, SmallHeader(24, 32, 32, 16, true), reader);
  std::vector<TNewRaster*> queued;
  int stops = 0;
};

TEST_F(EffectsWindow, EachModeShowsItsOwnBars) {
  struct {
    std::int32_t Mode;
    const char* Caption;
    int Min, Max, Start;
    std::vector<std::string> Scale;
  } cases[] = {
      {0, "Ustawienia jasności", -255, 255, 0, {"mała", "0", "duża"}},
      {1, "Ustawienia kontrastu", 1, 20, 10, {"mały", "0", "duży"}},
      {2, "Ustawienia korekcji gamma", 1, 20, 10, {"0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption);
    auto w = MakeForm<TEffectsWnd>(*raster, c.Mode);
    EXPECT_EQ(w->Caption(), c.Caption);
    EXPECT_TRUE(w->ChangeRGB->Checked());
    EXPECT_EQ(w->ChangeRGB->Caption(), "Zmieniaj &jednocześnie wszystkie składowe");
    EXPECT_FALSE(w->Pages->Visible());
    EXPECT_EQ(w->Page1->Caption(), "Jasność");
    EXPECT_EQ(w->Page2->Caption(), "Kontrast");
    EXPECT_EQ(w->Page3->Caption(), "Gamma");
    TPanel* panels[] = {w->Panel1, w->Panel2, w->Panel3};
    for (int m = 0; m < 3; ++m) EXPECT_EQ(panels[m]->Parent() == w->TopPanel, m == c.Mode) << m;
    std::vector<std::string> labels, scale;
    for (int i = 0; i < panels[c.Mode]->ControlCount(); ++i) {
      auto* label = dynamic_cast<TLabel*>(panels[c.Mode]->Controls(i));
      if (label == nullptr) continue;
      (label->FocusControl() != nullptr ? labels : scale).push_back(label->Caption());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"&Czerwony:", "&Zielony:", "&Niebieski:"}));
    EXPECT_EQ(scale, c.Scale);
    for (TTrackBar* bar : w->ModeBars()) {
      EXPECT_EQ(bar->Min(), c.Min);
      EXPECT_EQ(bar->Max(), c.Max);
      EXPECT_EQ(bar->Position(), c.Start);
    }
    EXPECT_EQ(w->ApplyBtn->Caption(), "&Podgląd");
    EXPECT_EQ(w->CancelBtn->Caption(), "Anuluj");
    EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
    const std::string n = std::to_string(c.Mode + 1);
    EXPECT_EQ(Focused(*w), "Bar" + n + "R");
    EXPECT_EQ(TabThrough(*w, 6), (std::vector<std::string>{"Bar" + n + "G", "Bar" + n + "B", "OkBtn", "CancelBtn",
                                                           "ApplyBtn", "ChangeRGB"}));
  }
}

// Checked, one bar moves the other two; unchecked, each goes its own way;
// checking again moves nothing until a bar moves.
TEST_F(EffectsWindow, TheBarsMoveTogetherWhileAllComponentsChange) {
  auto w = MakeForm<TEffectsWnd>(*raster, kEffectContrast);
  auto positions = [&] {
    std::vector<int> p;
    for (TTrackBar* bar : w->ModeBars()) p.push_back(bar->Position());
    return p;
  };
  w->Bar2G->UserMove(15);
  EXPECT_EQ(positions(), (std::vector<int>{15, 15, 15}));
  w->ChangeRGB->Click();
  EXPECT_FALSE(w->ChangeRGB->Checked());
  w->Bar2R->UserMove(3);
  w->Bar2B->UserMove(18);
  EXPECT_EQ(positions(), (std::vector<int>{3, 15, 18}));
  w->ChangeRGB->Click();
  EXPECT_EQ(positions(), (std::vector<int>{3, 15, 18}));
  w->Bar2B->UserMove(7);
  EXPECT_EQ(positions(), (std::vector<int>{7, 7, 7}));
  // The other modes' bars stay where they were.
  EXPECT_EQ(w->Bar1R->Position(), 0);
  EXPECT_EQ(w->Bar3G->Position(), 10);
}

// Previews start from the opening block each time; Cancel (the button or
// Escape) brings back the block of the opening, inactive with identity
// tables here, and the raster is redrawn after every change.
TEST_F(EffectsWindow, PreviewsDoNotAccumulateAndCancelRestoresTheInactiveBlock) {
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Anuluj");
    raster->Corrections = {};  // inactive, zero tables
    queued.clear();
    stops = 0;
    std::vector<int> previews;
    responder.AnswerForm(
        [&](TForm& f) {
          auto& w = dynamic_cast<TEffectsWnd&>(f);
          w.Bar1R->UserMove(50);
          w.ApplyBtn->Click();
          w.ApplyBtn->Click();
          previews.push_back(raster->Corrections.Red[0]);
          previews.push_back(raster->Corrections.Active);
          w.ChangeRGB->Click();
          w.Bar1B->UserMove(-20);
          w.ApplyBtn->Click();
          previews.push_back(raster->Corrections.Red[10]);
          previews.push_back(raster->Corrections.Blue[10]);
          if (escape)
            w.DialogKey(VK_ESCAPE);
          else
            w.CancelBtn->Click();
        },
        "Ustawienia jasności");
    EXPECT_FALSE(RunEffectsWnd(*raster, kEffectBrightness));
    EXPECT_EQ(previews, (std::vector<int>{50, 1, 60, 0}));
    EXPECT_EQ(raster->Corrections.Active, 0);
    EXPECT_EQ(raster->Corrections.Red, Identity());
    EXPECT_EQ(raster->Corrections.Green, Identity());
    EXPECT_EQ(raster->Corrections.Blue, Identity());
    EXPECT_EQ(raster->Corrections.Length, tvn::kCorrectionBlockSize);
    EXPECT_EQ(queued.size(), 4u) << "three previews and the restore";
    EXPECT_EQ(stops, 4) << "the redraw stopped before every change";
  }
}

// OK (the button or Enter) applies the bars on top of the tables the raster
// had; the answer is true and the corrections are on.
TEST_F(EffectsWindow, OkKeepsTheChangeOnTopOfTheTablesTheRasterHad) {
  for (const bool enter : {false, true}) {
    SCOPED_TRACE(enter ? "Enter" : "OK");
    raster->Corrections.Active = 1;
    raster->Corrections.Red.fill(64);
    raster->Corrections.Green = Identity();
    raster->Corrections.Blue.fill(192);
    responder.AnswerForm(
        [&](TForm& f) {
          auto& w = dynamic_cast<TEffectsWnd&>(f);
          w.Bar2R->UserMove(20);
          if (enter)
            w.DialogKey(VK_RETURN);
          else
            w.OkBtn->Click();
        },
        "Ustawienia kontrastu");
    EXPECT_TRUE(RunEffectsWnd(*raster, kEffectContrast));
    EXPECT_EQ(raster->Corrections.Active, 1);
    TTable red{}, blue{};
    red.fill(0);
    blue.fill(255);
    EXPECT_EQ(raster->Corrections.Red, red);
    EXPECT_EQ(raster->Corrections.Blue, blue);
    EXPECT_EQ(raster->Corrections.Green, Through(kEffectContrast, 20));
  }
  // Cancel after OK's kind of change brings back an active block as it was.
  const tvn::TColorCorrectionBlock before = raster->Corrections;
  responder.AnswerForm(
      [&](TForm& f) {
        auto& w = dynamic_cast<TEffectsWnd&>(f);
        w.Bar3R->UserMove(1);
        w.ApplyBtn->Click();
        w.CancelBtn->Click();
      },
      "Ustawienia korekcji gamma");
  EXPECT_FALSE(RunEffectsWnd(*raster, kEffectGamma));
  EXPECT_EQ(raster->Corrections, before);
}

// Another kind of raster or another kind of correction: no window, false,
// nothing changed.
TEST_F(EffectsWindow, NoWindowForOtherRastersOrKinds) {
  TMonoRaster mono("m.tvn", 0u, SmallHeader(1), reader);
  EXPECT_FALSE(RunEffectsWnd(mono, kEffectBrightness));
  const tvn::TColorCorrectionBlock before = raster->Corrections;
  EXPECT_FALSE(RunEffectsWnd(*raster, 3));
  EXPECT_FALSE(RunEffectsWnd(*raster, -1));
  EXPECT_EQ(raster->Corrections, before);
  EXPECT_TRUE(responder.Shown().empty());
}

}  // namespace
}  // namespace effectswnd_test
