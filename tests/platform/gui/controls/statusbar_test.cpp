// The status bar's panels as the main frame uses them: fixed widths with the
// last one possibly taking the rest, widths changed later, the alignment of
// a panel's text, and a panel drawn by the program whose drawer runs again
// only when the panel is invalidated or resized.
#include <cstdint>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"
#include "platform/paint/gdi.h"

namespace {

using namespace platform;

constexpr TColor kGreen = 0x008000;
constexpr TColor kRed = 0x0000FF;

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = MakeForm<TForm>();
    form->SetBounds(0, 0, 500, 300);
    bar = form->Create<TStatusBar>(form.get(), "StatusBar");
  }
  std::unique_ptr<TForm> form;
  TStatusBar* bar = nullptr;
};

TEST_F(StatusBarTest, PanelsStandSideBySideAndOnlyAMinusOneLastTakesTheRest) {
  bar->AddPanel(300);
  bar->AddPanel(100);
  bar->AddPanel(25);
  const int width = bar->Width();
  ASSERT_GT(width, 440);
  EXPECT_EQ(bar->PanelBounds(0).Left, 0);
  EXPECT_EQ(bar->PanelBounds(0).Width(), 300);
  EXPECT_EQ(bar->PanelBounds(1).Left, 302);
  EXPECT_EQ(bar->PanelBounds(2).Left, 404);
  // A fixed last panel keeps its width however wide the bar is.
  EXPECT_EQ(bar->PanelBounds(2).Width(), 25);

  // A changed width moves the panels after it.
  bar->SetPanelWidth(1, 48);
  EXPECT_EQ(bar->PanelWidth(1), 48);
  EXPECT_EQ(bar->PanelBounds(1).Width(), 48);
  EXPECT_EQ(bar->PanelBounds(2).Left, 352);

  // -1 on the last panel: to the bar's right edge, also after a resize.
  bar->SetPanelWidth(2, -1);
  EXPECT_EQ(bar->PanelBounds(2).Right, width);
  form->SetBounds(0, 0, 600, 300);
  EXPECT_EQ(bar->PanelBounds(2).Right, bar->Width());
  EXPECT_GT(bar->Width(), width);

  // -1 before the last panel counts as nothing.
  bar->SetPanelWidth(0, -1);
  EXPECT_EQ(bar->PanelBounds(0).Width(), 0);
  EXPECT_EQ(bar->PanelBounds(1).Left, 2);

  EXPECT_THROW(bar->SetPanelWidth(3, 10), std::out_of_range);
  EXPECT_THROW(bar->PanelBounds(-1), std::out_of_range);
  EXPECT_THROW(bar->SetPanelAlignment(3, TAlignment::Center), std::out_of_range);
  EXPECT_THROW(bar->InvalidatePanel(3), std::out_of_range);
}

TEST_F(StatusBarTest, AlignmentIsKeptPerPanel) {
  bar->AddPanel(100, "X");
  bar->AddPanel(100, "Y");
  EXPECT_EQ(bar->PanelAlignment(0), TAlignment::LeftJustify);
  bar->SetPanelAlignment(1, TAlignment::RightJustify);
  EXPECT_EQ(bar->PanelAlignment(1), TAlignment::RightJustify);
  EXPECT_EQ(bar->PanelAlignment(0), TAlignment::LeftJustify);
  EXPECT_EQ(bar->PanelText(1), "Y");
}

// A status lamp as the frame draws it: background for state 0, an ellipse
// inset by 2 pixels, green for 1 and red for 2.
struct Lamp {
  int state = 0;
  TGdiRect lastRect;
  void Draw(TCanvas& canvas, const TGdiRect& rect) {
    lastRect = rect;
    if (state == 0) return;
    canvas.SetPen(TPen{});
    canvas.SetBrush(TBrush{state == 1 ? kGreen : kRed});
    canvas.Ellipse(TGdiRect{rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2});
  }
};

TEST_F(StatusBarTest, DrawnPanelRunsItsDrawerOnlyWhenInvalidatedOrResized) {
  bar->AddPanel(300, "Podpowiedź");
  bar->AddPanel(25);
  Lamp lamp;
  EXPECT_EQ(bar->PanelPixel(1, 5, 5), 0xFFFFFFFFu) << "a text panel has no picture";
  bar->SetPanelDrawer(1, [&](TCanvas& c, const TGdiRect& r) { lamp.Draw(c, r); });
  form->Show();
  Application().ProcessMessages();

  const int before = bar->PanelPaintCount(1);
  ASSERT_GE(before, 1);
  // The drawer gets the panel's inside, within its frame.
  EXPECT_EQ(lamp.lastRect.Left, 0);
  EXPECT_GT(lamp.lastRect.Width(), 0);
  EXPECT_LE(lamp.lastRect.Width(), 25);
  const int cx = lamp.lastRect.Width() / 2;
  const int cy = lamp.lastRect.Height() / 2;
  const TColor background = bar->PanelPixel(1, cx, cy);
  EXPECT_NE(background, kGreen);
  EXPECT_NE(background, kRed);

  // Showing and painting the window again does not run the drawer.
  bar->Repaint();
  form->Hide();
  form->Show();
  Application().ProcessMessages();
  EXPECT_EQ(bar->PanelPixel(1, cx, cy), background);
  EXPECT_EQ(bar->PanelPaintCount(1), before);

  struct Step {
    int state;
    TColor centre;
  };
  for (Step step : {Step{1, kGreen}, Step{2, kRed}, Step{0, background}}) {
    lamp.state = step.state;
    const int count = bar->PanelPaintCount(1);
    bar->InvalidatePanel(1);
    Application().ProcessMessages();
    EXPECT_EQ(bar->PanelPixel(1, cx, cy), step.centre) << "state " << step.state;
    EXPECT_EQ(bar->PanelPaintCount(1), count + 1) << "state " << step.state;
    // The corner stays background: the ellipse is inset.
    EXPECT_EQ(bar->PanelPixel(1, 0, 0), background) << "state " << step.state;
  }

  // Invalidating the whole bar redraws the drawn panel too; a resize of the
  // panel does as well.
  lamp.state = 1;
  int count = bar->PanelPaintCount(1);
  bar->Invalidate();
  EXPECT_EQ(bar->PanelPixel(1, cx, cy), kGreen);
  EXPECT_EQ(bar->PanelPaintCount(1), count + 1);
  count = bar->PanelPaintCount(1);
  bar->SetPanelWidth(1, 40);
  EXPECT_EQ(bar->PanelPixel(1, cx, cy), kGreen);
  EXPECT_EQ(bar->PanelPaintCount(1), count + 1);
  EXPECT_GT(lamp.lastRect.Width(), 25);

  // Without its drawer the panel is a text panel again.
  bar->SetPanelDrawer(1, {});
  EXPECT_EQ(bar->PanelPixel(1, cx, cy), 0xFFFFFFFFu);
}

// The frame shows the long part of a "short|long" hint in its status bar
// (the application's hint while the mouse is over a control).
TEST_F(StatusBarTest, ApplicationHintIsTheLongPartOfAControlsHint) {
  auto* button = form->Create<TButton>(form.get(), "Drukuj");
  struct Case {
    const char* hint;
    const char* shown;
  };
  for (Case c : {Case{"Drukuj wskazany obszar|Drukuj wskazany obszar. Prawy przycisk myszy - rozwinięcie menu",
                      "Drukuj wskazany obszar. Prawy przycisk myszy - rozwinięcie menu"},
                 Case{"Powiększ", "Powiększ"}}) {
    button->SetHint(c.hint);
    button->MouseEnterNow();
    EXPECT_EQ(Application().Hint(), c.shown) << c.hint;
    button->MouseLeaveNow();
    EXPECT_EQ(Application().Hint(), "");
  }
}

}  // namespace
