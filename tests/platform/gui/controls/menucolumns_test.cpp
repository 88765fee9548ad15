// Menus arranged in columns by items that begin a column, and the small
// pictures of menu items: where the items stand, and that mouse and keys
// reach the right item in columns of our own.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/modality.h"
#include "platform/paint/gdiimage.h"

namespace {

using namespace platform;

class MenuColumnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = MakeForm<TForm>();
    form->SetBounds(0, 0, 400, 300);
    form->Show();
    popup = form->Create<TPopupMenu>(nullptr, "Popup");
    a = popup->Items().Add("Pierwsza");
    b = popup->Items().Add("Druga");
    c = popup->Items().Add("Trzecia pozycja");
    for (TMenuItem* item : {a, b, c}) item->OnClick = [this, item](TComponent&) { log += item->Caption() + " "; };
    popup->OnClose = [this](TComponent&) { log += "zamknięte "; };
  }
  void TearDown() override { form.reset(); }

  // The screen point in the middle of item while its menu is shown.
  TGdiPoint Middle(const TMenuItem& item) const {
    const TGdiRect menu = popup->ScreenBounds();
    const TGdiRect r = item.ArrangedBounds();
    return {menu.Left + (r.Left + r.Right) / 2, menu.Top + (r.Top + r.Bottom) / 2};
  }
  static void Click(TGdiPoint p) {
    ScreenMouse(TScreenMouse::Press, p.X, p.Y);
    ScreenMouse(TScreenMouse::Release, p.X, p.Y);
    Application().ProcessMessages();
  }
  static void Key(std::uint8_t vk) {
    KeybdEvent(vk, 0, 0);
    KeybdEvent(vk, 0, KEYEVENTF_KEYUP);
    Application().ProcessMessages();
  }

  std::unique_ptr<TForm> form;
  TPopupMenu* popup = nullptr;
  TMenuItem *a = nullptr, *b = nullptr, *c = nullptr;
  std::string log;
};

TEST_F(MenuColumnsTest, BreakStartsANewColumnAndTakingItAwayJoinsThem) {
  struct Case {
    const char* name;
    bool breakA, breakB;
    bool twoColumns;
  } cases[] = {
      {"no break: one column", false, false, false},
      {"break on the first item: no effect", true, false, false},
      {"break on the second item: two columns", false, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    a->SetBreak(k.breakA);
    b->SetBreak(k.breakB);
    const TGdiRect ra = a->ArrangedBounds(), rb = b->ArrangedBounds(), rc = c->ArrangedBounds();
    ASSERT_GT(ra.Height(), 0);
    ASSERT_GT(rc.Width(), 0);
    if (k.twoColumns) {
      EXPECT_LE(ra.Right, rb.Left);
      EXPECT_EQ(ra.Top, rb.Top);
      EXPECT_EQ(rc.Left, rb.Left);
      EXPECT_GE(rc.Top, rb.Bottom);
      EXPECT_EQ(rb.Width(), rc.Width()) << "a column is as wide as its widest item";
    } else {
      EXPECT_EQ(ra.Left, rb.Left);
      EXPECT_EQ(rb.Left, rc.Left);
      EXPECT_GE(rb.Top, ra.Bottom);
    }
  }
  // A hidden item takes no place; a break on the first item shown counts
  // for nothing.
  b->SetBreak(true);
  a->SetVisible(false);
  EXPECT_EQ(a->ArrangedBounds(), TGdiRect{});
  EXPECT_EQ(b->ArrangedBounds().Left, c->ArrangedBounds().Left);
  a->SetVisible(true);
  EXPECT_LE(a->ArrangedBounds().Right, b->ArrangedBounds().Left);
}

TEST_F(MenuColumnsTest, ClickInASecondColumnRunsThatItemAfterTheMenuClosed) {
  b->SetBreak(true);
  popup->Popup(10, 10);
  ASSERT_TRUE(popup->Showing());
  Click(Middle(*c));
  EXPECT_FALSE(popup->Showing());
  EXPECT_EQ(log, "zamknięte Trzecia pozycja ");
  // Added after the break, a new item lands in the second column and is
  // reached as well.
  TMenuItem* d = popup->Items().Add("Czwarta");
  d->OnClick = [this](TComponent&) { log += "Czwarta "; };
  log.clear();
  popup->Popup(10, 10);
  EXPECT_EQ(d->ArrangedBounds().Left, b->ArrangedBounds().Left);
  Click(Middle(*d));
  EXPECT_EQ(log, "zamknięte Czwarta ");
}

TEST_F(MenuColumnsTest, ArrowKeysMoveThroughTheColumnsAndEnterChooses) {
  b->SetBreak(true);
  // A separator between B and C is skipped.
  TMenuItem* line = popup->InsertComponent(std::make_unique<TMenuItem>());
  line->SetCaption("-");
  popup->Items().Insert(2, line);
  c->SetEnabled(false);
  TMenuItem* d = popup->Items().Add("Czwarta");
  d->OnClick = [this](TComponent&) { log += "Czwarta "; };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> keys;
    const char* log;
  } cases[] = {
      {"down chooses the first", {VK_DOWN, VK_RETURN}, "zamknięte Pierwsza "},
      {"right goes to the next column", {VK_DOWN, VK_RIGHT, VK_RETURN}, "zamknięte Druga "},
      {"down skips the line and the disabled item", {VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, "zamknięte Czwarta "},
      {"left comes back", {VK_DOWN, VK_RIGHT, VK_LEFT, VK_RETURN}, "zamknięte Pierwsza "},
      {"up wraps to the last", {VK_UP, VK_RETURN}, "zamknięte Czwarta "},
      {"escape chooses nothing", {VK_DOWN, VK_ESCAPE}, "zamknięte "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    log.clear();
    popup->Popup(10, 10);
    Application().ProcessMessages();
    ASSERT_TRUE(popup->Showing());
    for (std::uint8_t vk : k.keys) Key(vk);
    EXPECT_FALSE(popup->Showing());
    EXPECT_EQ(log, k.log);
    if (popup->Showing()) Key(VK_ESCAPE);
  }
}

TEST_F(MenuColumnsTest, SubmenuInAColumnOpensAndItsChoiceClosesEveryMenu) {
  b->SetBreak(true);
  TMenuItem* deep = c->Add("Głębiej");
  deep->OnClick = [this](TComponent&) { log += "Głębiej "; };
  popup->Popup(10, 10);
  ASSERT_TRUE(popup->Showing());
  Click(Middle(*c));  // opens the submenu, runs nothing
  EXPECT_TRUE(popup->Showing());
  EXPECT_EQ(log, "");
  const TGdiRect sub = deep->ArrangedBounds();
  ASSERT_GT(sub.Height(), 0);
  // The submenu opens with its corner at the top right of its item.
  const TGdiRect menu = popup->ScreenBounds(), item = c->ArrangedBounds();
  Click({menu.Left + item.Right + (sub.Left + sub.Right) / 2, menu.Top + item.Top + (sub.Top + sub.Bottom) / 2});
  EXPECT_FALSE(popup->Showing());
  EXPECT_EQ(log, "zamknięte Głębiej ");
}

TEST_F(MenuColumnsTest, PictureIsKeptAsACopyOfTheCheckMarkSize) {
  const TGdiPoint size = MenuCheckMarkSize();
  EXPECT_GT(size.X, 4);
  EXPECT_GT(size.Y, 4);
  EXPECT_EQ(MenuCheckMarkSize(), size) << "taken once";
  auto picture = std::make_unique<TBitmap>(size.X, size.Y, clWhite);
  picture->Canvas().SetPixel(1, 1, 0x0000FF);
  a->SetBitmap(picture.get());
  picture.reset();  // the item keeps its own copy
  ASSERT_NE(a->Bitmap(), nullptr);
  EXPECT_EQ(a->Bitmap()->Width(), size.X);
  EXPECT_EQ(a->Bitmap()->Pixel(1, 1), 0x0000FFu);
  EXPECT_EQ(a->Bitmap()->Pixel(0, 0), clWhite);
  // In columns too the item with a picture is laid out and reached.
  b->SetBreak(true);
  popup->Popup(10, 10);
  Click(Middle(*a));
  EXPECT_EQ(log, "zamknięte Pierwsza ");
  a->SetBitmap(nullptr);
  EXPECT_EQ(a->Bitmap(), nullptr);
}

}  // namespace
