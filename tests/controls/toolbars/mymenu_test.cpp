// The floating button panel: its layout by tags and margins, where it opens
// beside the pressed button (at the screen's edges and by the button's
// toolbar), and how it closes: a click in it, another window activated,
// Escape.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/wait_until.h"
#include "controls/toolbars/mymenu.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dragframe.h"
#include "toolbar_fixture.h"

namespace mymenu_test {
namespace {

using platform::TGdiPoint;
using platform::TSpeedButton;

class MyMenu : public ToolbarForm {
 protected:
  void SetUp() override {
    ToolbarForm::SetUp();
    menu = form->Create<TMyMenu>(form.get(), "Menu");
    menu->SetBounds(0, 0, 100, 40);
    button = form->Create<TSpeedButton>(form.get(), "Pressed");
    button->SetBounds(150, 120, 23, 22);
  }
  void TearDown() override {
    // The panel's window and the queued closes go before the form.
    menu->CloseMenu();
    Settle();
    ToolbarForm::TearDown();
  }

  TSpeedButton* AddButton(const std::string& name, std::intptr_t tag, int width, int height = 22) {
    auto* b = form->Create<TSpeedButton>(menu, name);
    b->SetTag(tag);
    b->SetBounds(0, 0, width, height);
    return b;
  }
  // Lets the queued calls and the windowing system's events run.
  static void Settle() {
    for (int i = 0; i < 5; ++i) platform::Application().ProcessMessages();
  }
  static bool SettleUntil(const std::function<bool()>& done) {
    return WaitUntil([&] {
      platform::Application().ProcessMessages();
      return done();
    }, std::chrono::seconds(3));
  }
  void ExpectClosed() {
    EXPECT_EQ(menu->HostForm(), nullptr);
    EXPECT_FALSE(menu->Visible());
    EXPECT_EQ(menu->Parent(), form.get());
  }

  TMyMenu* menu = nullptr;
  TSpeedButton* button = nullptr;
};

TEST_F(MyMenu, StartsHiddenWithItsDefaults) {
  EXPECT_FALSE(menu->Visible());
  EXPECT_EQ(menu->OdstepZ(), 0);
  EXPECT_EQ(menu->OdstepW(), 0);
  EXPECT_EQ(menu->Uklad(), 0);
  EXPECT_TRUE(menu->Automatycznie());
  menu->ShowAt(nullptr);
  EXPECT_EQ(menu->HostForm(), nullptr);
}

// Tags 3, 1, 2 go in the order 1, 2, 3; the margin stands on every side and
// the spacing only between controls: 4 + 20 + 2 + 30 + 4 = 60 across a row.
TEST_F(MyMenu, ArrangesByTagWithMarginAndSpacing) {
  menu->SetOdstepZ(4);
  menu->SetOdstepW(2);
  auto* third = AddButton("Third", 3, 10, 16);
  auto* first = AddButton("First", 1, 20, 22);
  auto* second = AddButton("Second", 2, 30, 18);

  struct {
    std::uint8_t Uklad;
    std::vector<int> Lefts, Tops;  // first, second, third
    int ClientWidth, ClientHeight;
  } cases[] = {
      {0, {4, 26, 58}, {4, 4, 4}, 4 + 20 + 2 + 30 + 2 + 10 + 4, 4 + 22 + 4},
      {1, {4, 4, 4}, {4, 28, 48}, 4 + 30 + 4, 4 + 22 + 2 + 18 + 2 + 16 + 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.Uklad});
    menu->SetUklad(c.Uklad);
    menu->ShowAt(button);
    ASSERT_NE(menu->HostForm(), nullptr);
    EXPECT_EQ((std::vector<int>{first->Left(), second->Left(), third->Left()}), c.Lefts);
    EXPECT_EQ((std::vector<int>{first->Top(), second->Top(), third->Top()}), c.Tops);
    EXPECT_EQ(menu->HostForm()->ClientWidth(), c.ClientWidth);
    EXPECT_EQ(menu->HostForm()->ClientHeight(), c.ClientHeight);
    EXPECT_EQ(menu->Parent(), menu->HostForm());
    EXPECT_TRUE(menu->Visible());
    EXPECT_EQ(menu->Width(), c.ClientWidth);
    menu->CloseMenu();
    ExpectClosed();
  }

  // The example of two buttons, 20 and 30 wide.
  third->SetParent(form.get());
  menu->SetUklad(0);
  menu->ShowAt(button);
  EXPECT_EQ(menu->HostForm()->ClientWidth(), 60);
  EXPECT_EQ(menu->HostForm()->ClientHeight(), 30);
}

// Without automatic arrangement the window takes the panel's own size and
// the controls stay where they were put.
TEST_F(MyMenu, KeepsItsOwnLayoutWhenNotAutomatic) {
  menu->SetAutomatycznie(false);
  menu->SetOdstepZ(4);
  auto* b = AddButton("Only", 1, 20);
  b->SetBounds(50, 9, 20, 22);
  menu->ShowAt(button);
  ASSERT_NE(menu->HostForm(), nullptr);
  EXPECT_EQ(menu->HostForm()->ClientWidth(), 100);
  EXPECT_EQ(menu->HostForm()->ClientHeight(), 40);
  EXPECT_EQ(b->Left(), 50);
  EXPECT_EQ(b->Top(), 9);
}

// A row opens right of the button, a column below it; where the window
// would leave the screen it opens left of the button or above it.
TEST_F(MyMenu, OpensBesideTheButtonAndTurnsAtTheScreensEdges) {
  AddButton("A", 1, 20);
  AddButton("B", 2, 30);
  const int screenWidth = platform::SystemMetric(platform::TSystemMetric::ScreenWidth);
  const int screenHeight = platform::SystemMetric(platform::TSystemMetric::ScreenHeight);
  // Host window of a row 50 x 22, of a column 30 x 44 (no margins).
  struct {
    const char* Name;
    std::uint8_t Uklad;
    int FormLeft, FormTop;
    int Dx, Dy;  // the window's corner from the button's
  } cases[] = {
      {"row", 0, 100, 100, 23, 0},
      {"column", 1, 100, 100, 0, 22},
      {"row at the right edge", 0, screenWidth - 200, 100, -50, 0},
      {"column at the bottom edge", 1, 100, screenHeight - 160, 0, -44},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    form->SetBounds(c.FormLeft, c.FormTop, 200, 160);
    menu->SetUklad(c.Uklad);
    const TGdiPoint p = platform::ClientToScreen(*button, 0, 0);
    menu->ShowAt(button);
    ASSERT_NE(menu->HostForm(), nullptr);
    EXPECT_EQ(menu->HostForm()->Left(), p.X + c.Dx);
    EXPECT_EQ(menu->HostForm()->Top(), p.Y + c.Dy);
    menu->CloseMenu();
  }
}

// Layout 2 asks the button's toolbar: below the button while the toolbar is
// docked at the top, right of it once the toolbar lies at the left side.
TEST_F(MyMenu, LayoutTwoFollowsTheToolbarsDock) {
  TDock* top = MakeDock("DockTop", TDockPosition::dpTop);
  TDock* left = MakeDock("DockLeft", TDockPosition::dpLeft);
  TToolbar* bar = MakeBar("Bar", top, "xx");
  form->Show();
  Settle();
  AddButton("A", 1, 20);
  AddButton("B", 2, 30);
  menu->SetUklad(2);
  auto* pressed = bar->OrderList()[1];

  TGdiPoint p = platform::ClientToScreen(*pressed, 0, 0);
  menu->ShowAt(pressed);
  ASSERT_NE(menu->HostForm(), nullptr);
  EXPECT_EQ(menu->HostForm()->Left(), p.X);
  EXPECT_EQ(menu->HostForm()->Top(), p.Y + pressed->Height());
  EXPECT_EQ(menu->HostForm()->ClientWidth(), 30);  // a column
  menu->CloseMenu();

  bar->SetDockedTo(left);
  Settle();
  p = platform::ClientToScreen(*pressed, 0, 0);
  menu->ShowAt(pressed);
  ASSERT_NE(menu->HostForm(), nullptr);
  EXPECT_EQ(menu->HostForm()->Left(), p.X + pressed->Width());
  EXPECT_EQ(menu->HostForm()->Top(), p.Y);
  EXPECT_EQ(menu->HostForm()->ClientWidth(), 50);  // a row
}

// A click on one of the panel's buttons runs the button's action (its own
// mouse handler too), then the panel closes and is back on its form; so
// does a click on the panel between its buttons.
TEST_F(MyMenu, AClickRunsTheButtonsActionAndCloses) {
  int clicks = 0;
  int ups = 0;
  auto* a = AddButton("A", 1, 20);
  AddButton("B", 2, 30);
  a->OnClick = [&](platform::TComponent&) {
    ++clicks;
    EXPECT_NE(menu->HostForm(), nullptr) << "the action runs while the panel is shown";
  };
  a->OnMouseUp = [&](platform::TComponent&, platform::TMouseButton, platform::TShiftState, int, int) { ++ups; };
  form->Show();
  menu->ShowAt(button);
  Settle();
  ASSERT_NE(menu->HostForm(), nullptr);
  a->ClickAt(5, 5);
  EXPECT_TRUE(SettleUntil([&] { return menu->HostForm() == nullptr; }));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ups, 1);
  ExpectClosed();

  // The panel opens again and closes again.
  menu->ShowAt(button);
  Settle();
  a->ClickAt(5, 5);
  EXPECT_TRUE(SettleUntil([&] { return menu->HostForm() == nullptr; }));
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(ups, 2);

  // A release on the panel between its controls closes it too.
  menu->SetOdstepZ(4);
  menu->ShowAt(button);
  Settle();
  menu->ClickAt(1, 1);
  EXPECT_TRUE(SettleUntil([&] { return menu->HostForm() == nullptr; }));
  EXPECT_EQ(clicks, 2);
  ExpectClosed();
}

// Another window taking the activation closes the panel, and so does
// Escape; either way it is hidden and back on the form it came from.
TEST_F(MyMenu, DeactivationOrEscapeCloses) {
  AddButton("A", 1, 20);
  form->Show();
  Settle();
  auto other = platform::MakeForm<platform::TForm>();
  other->SetBounds(500, 100, 100, 100);

  menu->ShowAt(button);
  ASSERT_TRUE(SettleUntil([&] { return platform::ActiveForm() == menu->HostForm(); }));
  other->Show();
  EXPECT_TRUE(SettleUntil([&] { return menu->HostForm() == nullptr; }));
  ExpectClosed();

  menu->ShowAt(button);
  Settle();
  ASSERT_NE(menu->HostForm(), nullptr);
  menu->HostForm()->SendKey(platform::VK_ESCAPE);
  EXPECT_TRUE(SettleUntil([&] { return menu->HostForm() == nullptr; }));
  ExpectClosed();
}

}  // namespace
}  // namespace mymenu_test
