// An MDI frame and its children as the main frame uses them: the window list
// at the end of a menu of the frame, the side-by-side arrangement, all
// children minimised, maximised children, the area left to the children, the
// active child's menu merged into the frame's by group index, and the
// screen's active-form change.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/messages.h"

namespace {

using namespace platform;

// A frame, made the main form and shown, with the menus "&Baza" (group 1,
// holding the window list after its own item) and "&Pomoc" (group 250).
class MdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = MakeForm<TForm>();
    frame->SetFormStyle(TFormStyle::MDIForm);
    frame->SetBounds(0, 0, 900, 700);
    menu = frame->Create<TMainMenu>(nullptr, "MainMenu");
    baza = menu->Items().Add("&Baza");
    baza->SetGroupIndex(1);
    baza->Add("&Otwórz bazę");
    pomoc = menu->Items().Add("&Pomoc");
    pomoc->SetGroupIndex(250);
    frame->SetMenu(menu);
    frame->SetWindowMenu(baza);
    Application().SetMainForm(frame.get());
    frame->Show();
    Application().ProcessMessages();
  }
  void TearDown() override {
    children.clear();
    Application().SetMainForm(nullptr);
    frame.reset();
  }
  TForm* Child(const std::string& caption) {
    auto child = MakeForm<TForm>();
    child->SetFormStyle(TFormStyle::MDIChild);
    child->SetCaption(caption);
    child->SetBounds(0, 0, 300, 200);
    child->Show();
    Application().ProcessMessages();
    children.push_back(std::move(child));
    return children.back().get();
  }
  // The captions of the window list, a star before the checked one.
  std::vector<std::string> WindowList() const {
    std::vector<std::string> list;
    for (TMenuItem* item : frame->WindowListItems())
      list.push_back((item->Checked() ? "*" : "") + item->Caption());
    return list;
  }
  std::vector<std::string> Bar() const {
    std::vector<std::string> captions;
    for (TMenuItem* item : menu->ShownItems()) captions.push_back(item->Caption());
    return captions;
  }
  std::unique_ptr<TForm> frame;
  TMainMenu* menu = nullptr;
  TMenuItem* baza = nullptr;
  TMenuItem* pomoc = nullptr;
  std::vector<std::unique_ptr<TForm>> children;
};

using Strings = std::vector<std::string>;

// The list follows the children: made, activated from the list, renamed,
// freed; the menu's own item stays first, and without children no
// separator is left behind.
TEST_F(MdiTest, WindowListFollowsTheChildren) {
  EXPECT_EQ(baza->Count(), 1);
  EXPECT_TRUE(WindowList().empty());
  TForm* first = Child("Mapa 1");
  TForm* second = Child("Mapa 2");
  EXPECT_EQ(WindowList(), (Strings{"-", "&1 Mapa 1", "*&2 Mapa 2"}));
  EXPECT_EQ(baza->Items(0)->Caption(), "&Otwórz bazę");
  EXPECT_EQ(baza->Count(), 4);

  // Choosing an item activates its child once the choice has returned.
  baza->Items(2)->Click();
  PumpPostedMessages();
  Application().ProcessMessages();
  EXPECT_EQ(frame->ActiveMDIChild(), first);
  EXPECT_EQ(WindowList(), (Strings{"-", "*&1 Mapa 1", "&2 Mapa 2"}));

  second->SetCaption("Działki");
  EXPECT_EQ(WindowList(), (Strings{"-", "*&1 Mapa 1", "&2 Działki"}));

  children.erase(children.begin());  // Mapa 1 freed
  Application().ProcessMessages();
  EXPECT_EQ(WindowList(), (Strings{"-", "*&1 Działki"}));
  children.clear();
  Application().ProcessMessages();
  EXPECT_TRUE(WindowList().empty());
  EXPECT_EQ(baza->Count(), 1);
}

// A minimised child chosen from the list comes back restored and active.
TEST_F(MdiTest, WindowListRestoresAMinimisedChild) {
  TForm* first = Child("Mapa 1");
  Child("Mapa 2");
  first->SetWindowState(TWindowState::Minimized);
  Application().ProcessMessages();
  baza->Items(2)->Click();
  PumpPostedMessages();
  Application().ProcessMessages();
  EXPECT_EQ(first->WindowState(), TWindowState::Normal);
  EXPECT_EQ(frame->ActiveMDIChild(), first);
}

// The window menu freed before the frame: the frame forgets it and its list.
TEST_F(MdiTest, FreedWindowMenuIsForgotten) {
  Child("Mapa 1");
  menu->Items().Delete(0);  // "&Baza" with the list
  EXPECT_EQ(frame->WindowMenu(), nullptr);
  EXPECT_TRUE(frame->WindowListItems().empty());
  Child("Mapa 2");  // rebuilding the list would reach freed items
  EXPECT_EQ(Bar(), (Strings{"&Pomoc"}));
}

// The area left to the children: the client area less the aligned controls.
TEST_F(MdiTest, ChildrenGetWhatTheAlignedControlsLeave) {
  auto* top = frame->Create<TPanel>(frame.get(), "Top");
  top->SetHeight(30);
  top->SetAlign(TAlign::Top);
  auto* status = frame->Create<TStatusBar>(frame.get(), "Status");
  Application().ProcessMessages();
  const TGdiRect area = frame->MDIClientRect();
  EXPECT_EQ(area.Left, 0);
  EXPECT_EQ(area.Top, 30);
  EXPECT_EQ(area.Right, frame->ClientWidth());
  EXPECT_EQ(area.Bottom, frame->ClientHeight() - status->Height());
  auto plain = MakeForm<TForm>();
  EXPECT_EQ(plain->MDIClientRect().Right, 0);
}

// Three children side by side share a width of 1000 as 333, 333 and 334,
// each the full height, in the order they were made, a maximised one
// restored first; a minimised one keeps out of it. Four are tiled as Tile
// tiles them.
TEST_F(MdiTest, SideBySideSharesTheWidthInColumns) {
  const TGdiRect area = frame->MDIClientRect();
  frame->SetBounds(0, 0, frame->Width() + 1000 - (area.Right - area.Left), frame->Height());
  Application().ProcessMessages();
  ASSERT_EQ(frame->MDIClientRect().Right - frame->MDIClientRect().Left, 1000);
  TForm* a = Child("A");
  TForm* b = Child("B");
  TForm* c = Child("C");
  TForm* icon = Child("Ikona");
  icon->SetWindowState(TWindowState::Minimized);
  b->SetWindowState(TWindowState::Maximized);
  Application().ProcessMessages();
  frame->TileSideBySide();
  Application().ProcessMessages();
  const int height = frame->MDIClientRect().Bottom - frame->MDIClientRect().Top;
  const struct {
    TForm* child;
    int left, width;
  } expected[] = {{a, 0, 333}, {b, 333, 333}, {c, 666, 334}};
  for (const auto& e : expected) {
    const TGdiRect r = e.child->MDIChildBounds();
    EXPECT_EQ(r.Left, e.left) << e.child->Caption();
    EXPECT_EQ(r.Right - r.Left, e.width) << e.child->Caption();
    EXPECT_EQ(r.Top, 0) << e.child->Caption();
    EXPECT_EQ(r.Bottom - r.Top, height) << e.child->Caption();
  }
  EXPECT_EQ(b->WindowState(), TWindowState::Normal);
  EXPECT_EQ(icon->WindowState(), TWindowState::Minimized);

  icon->SetWindowState(TWindowState::Normal);
  Application().ProcessMessages();
  frame->Tile();
  Application().ProcessMessages();
  std::vector<TGdiRect> tiled;
  for (TForm* child : {a, b, c, icon}) tiled.push_back(child->MDIChildBounds());
  frame->Cascade();
  Application().ProcessMessages();
  frame->TileSideBySide();
  Application().ProcessMessages();
  int i = 0;
  for (TForm* child : {a, b, c, icon}) {
    const TGdiRect r = child->MDIChildBounds();
    const TGdiRect t = tiled[static_cast<std::size_t>(i++)];
    EXPECT_TRUE(r.Left == t.Left && r.Top == t.Top && r.Right == t.Right && r.Bottom == t.Bottom)
        << child->Caption();
  }
}

// Cascading: every child restored to two thirds of the area, each one a
// step lower and further right, the active one staying active; a minimised
// child keeps out of it.
TEST_F(MdiTest, CascadeGivesEveryChildTwoThirdsOfTheArea) {
  TForm* a = Child("A");
  TForm* b = Child("B");
  TForm* icon = Child("Ikona");
  icon->SetWindowState(TWindowState::Minimized);
  b->SetWindowState(TWindowState::Maximized);
  Application().ProcessMessages();
  b->Show();
  Application().ProcessMessages();
  frame->Cascade();
  Application().ProcessMessages();
  const TGdiRect area = frame->MDIClientRect();
  const TGdiRect ra = a->MDIChildBounds();
  const TGdiRect rb = b->MDIChildBounds();
  for (const TGdiRect& r : {ra, rb}) {
    EXPECT_EQ(r.Right - r.Left, (area.Right - area.Left) * 2 / 3);
    EXPECT_EQ(r.Bottom - r.Top, (area.Bottom - area.Top) * 2 / 3);
  }
  EXPECT_EQ(ra.Left, 0);
  EXPECT_EQ(ra.Top, 0);
  EXPECT_GT(rb.Left, ra.Left);
  EXPECT_EQ(rb.Top - ra.Top, rb.Left - ra.Left);
  EXPECT_EQ(b->WindowState(), TWindowState::Normal);
  EXPECT_EQ(icon->WindowState(), TWindowState::Minimized);
  EXPECT_EQ(frame->ActiveMDIChild(), b);
}

// Minimising all: every child minimised, hidden ones too when shown later
// not touched. A maximised child fills the children's area, and the next
// child activated opens maximised as well.
TEST_F(MdiTest, MinimisedAndMaximisedChildren) {
  TForm* a = Child("A");
  TForm* b = Child("B");
  frame->MinimizeMDIChildren();
  Application().ProcessMessages();
  EXPECT_EQ(a->WindowState(), TWindowState::Minimized);
  EXPECT_EQ(b->WindowState(), TWindowState::Minimized);

  b->SetWindowState(TWindowState::Maximized);
  Application().ProcessMessages();
  const TGdiRect area = frame->MDIClientRect();
  const TGdiRect r = b->MDIChildBounds();
  EXPECT_EQ(r.Right - r.Left, area.Right - area.Left);
  EXPECT_EQ(r.Bottom - r.Top, area.Bottom - area.Top);
  TForm* c = Child("C");
  EXPECT_EQ(c->WindowState(), TWindowState::Maximized);
}

// The active child's menu stands between the frame's groups 1 and 250 by
// its own groups (30 to 80), and leaves with the child: another child
// without a menu activated, or the child freed. The child shows no bar of
// its own. A child's item of a frame's group takes that item's place.
TEST_F(MdiTest, ActiveChildsMenuIsMergedByGroupIndex) {
  TForm* doc = Child("Mapa");
  auto* docMenu = doc->Create<TMainMenu>(nullptr, "DocMenu");
  int clicks = 0;
  const struct {
    const char* caption;
    int group;
  } items[] = {{"&Rysuj", 80}, {"&Mapa", 30}, {"&Edycja", 50}};
  for (const auto& it : items) {
    TMenuItem* item = docMenu->Items().Add(it.caption);
    item->SetGroupIndex(it.group);
    item->Add("&Polecenie")->OnClick = [&](TComponent&) { ++clicks; };
  }
  const int heightBefore = doc->ClientHeight();
  doc->SetMenu(docMenu);
  EXPECT_EQ(doc->ClientHeight(), heightBefore);
  EXPECT_EQ(Bar(), (Strings{"&Baza", "&Mapa", "&Edycja", "&Rysuj", "&Pomoc"}));
  EXPECT_EQ(menu->Merged(), docMenu);

  TForm* plain = Child("Bez menu");
  EXPECT_EQ(Bar(), (Strings{"&Baza", "&Pomoc"}));
  baza->Items(2)->Click();  // "&1 Mapa" from the window list
  PumpPostedMessages();
  Application().ProcessMessages();
  EXPECT_EQ(frame->ActiveMDIChild(), doc);
  EXPECT_EQ(Bar(), (Strings{"&Baza", "&Mapa", "&Edycja", "&Rysuj", "&Pomoc"}));
  menu->ShownItems()[1]->Items(0)->Click();
  EXPECT_EQ(clicks, 1);

  TMenuItem* help = docMenu->Items().Add("P&omoc mapy");
  help->SetGroupIndex(250);
  frame->Previous();
  frame->Next();
  Application().ProcessMessages();
  ASSERT_EQ(frame->ActiveMDIChild(), doc);
  EXPECT_EQ(Bar(), (Strings{"&Baza", "&Mapa", "&Edycja", "&Rysuj", "P&omoc mapy"}));

  children.erase(children.begin());  // the document freed while merged
  Application().ProcessMessages();
  EXPECT_EQ(menu->Merged(), nullptr);
  EXPECT_EQ(Bar(), (Strings{"&Baza", "&Pomoc"}));
  EXPECT_EQ(frame->ActiveMDIChild(), plain);
}

// The handler hears of every change of the screen's active form: a child
// shown, another activated, the active one freed, the last one freed; and
// nothing once unbound.
TEST_F(MdiTest, ActiveFormChangeIsTold) {
  std::vector<TForm*> told;
  SetActiveFormChangeHandler([&] { told.push_back(ScreenActiveForm()); });
  TForm* a = Child("A");
  TForm* b = Child("B");
  frame->Previous();
  Application().ProcessMessages();
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0], a);
  EXPECT_EQ(told[1], b);
  EXPECT_EQ(told[2], a);
  told.clear();
  children.erase(children.begin());  // A, the active one
  Application().ProcessMessages();
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back(), b);
  told.clear();
  children.clear();
  Application().ProcessMessages();
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back(), ScreenActiveForm());
  EXPECT_NE(told.back(), b);
  SetActiveFormChangeHandler(nullptr);
  told.clear();
  Child("C");
  EXPECT_TRUE(told.empty());
}

}  // namespace
