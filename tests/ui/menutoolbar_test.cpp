// User menus as toolbars: the buttons and drop-down menus built from a menu
// file, their widths for the docking side, and what a click runs on the
// active document window (a recording fake here).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/bmp_image.h"
#include "common/scratch_folder.h"
#include "controls/toolbars/toolbar_fixture.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/modality.h"
#include "platform/gui/app/responder.h"
#include "ui/usermenu.h"

namespace {

// The message a document window runs a posted menu item by.
constexpr std::uint32_t kRunMenuItem = platform::WM_USER + 1;

// A 16 x 16 BMP of 24 bits: a red square on white.
std::string IconBmp() {
  // The red part covers pixels 4 to 11 each way, so the square is 8 x 8 with a white border of 4
  // pixels.
  return BmpBytes(MakeBmpOf(16, 16, [](int x, int y) {
    return x >= 4 && x < 12 && y >= 4 && y < 12 ? 0xFF0000u : 0xFFFFFFu;
  }));
}

// The active document window as the items see it: records every call and
// runs posted items from its own message, as the shell's document window
// does. Like the view, it posts the next item when it is done.
class RecordingTarget : public TUserMenuTarget {
 public:
  // The window's handler captures this, so the target must stay at one address from here until its
  // destructor unregisters the window.
  RecordingTarget() {
    // The lParam of a kRunMenuItem message is the address of a PostedItem released by
    // PostMenuItem. Other messages and a zero lParam return at once, before that address is used.
    wnd_ = platform::RegisterWindow([this](std::uint32_t msg, std::uintptr_t, std::intptr_t lParam) -> std::intptr_t {
      if (msg != kRunMenuItem || lParam == 0) return 0;
      // Ownership comes back from the message first, so the record is freed on leaving, whether
      // its item still lives or not.
      std::unique_ptr<PostedItem> posted(reinterpret_cast<PostedItem*>(lParam));
      // The record leaves pending_ before the item runs. If it stayed there, the destructor would
      // delete it a second time.
      pending_.erase(posted.get());
      // The item pointer is followed only while its life token holds. Execute comes back into this
      // target and may post a further item, which then waits for a message of its own.
      if (!posted->life.expired()) posted->item->Execute(*this);
      return 0;
    });
  }
  // Items still queued for the window are dropped with it: freed here, as
  // nothing will deliver them (handles are never reused).
  ~RecordingTarget() override {
    // The window goes first, so that no message can reach a record after the loop below has freed
    // it.
    platform::UnregisterWindow(wnd_);
    for (PostedItem* posted : pending_) delete posted;
  }

  // Writes a call down as "view" followed by action:path pairs; the line "W L DZIALKI" arrives as
  // action 0 and gives "view 0:*\DZIALKI". The hook runs before anything is recorded, so a test
  // can look at the state before the view acts.
  void RunVisibilityActions(const std::vector<std::unique_ptr<TVItem>>& actions, TAVMenuItemBase* next) override {
    if (BeforeView) BeforeView();
    std::string call = "view";
    for (const auto& a : actions) call += " " + std::to_string(a->Action) + ":" + a->Path;
    Calls.push_back(call);
    // A null next is recorded too, which keeps Nexts[i] in step with Calls[i].
    Nexts.push_back(next);
    if (next != nullptr) PostMenuItem(next);
  }
  // Given and Records grow only here, not in RunVisibilityActions, so their indexes match those of
  // Calls only in a test that runs activity items alone.
  void ExecuteMenuCommand(std::uint32_t given, const TActivityRecord& record, TAVMenuItemBase* next) override {
    Calls.push_back("activity " + record.Warstwa);
    Given.push_back(given);
    Records.push_back(record);
    Nexts.push_back(next);
    if (next != nullptr) PostMenuItem(next);
  }
  // Queues the item instead of running it, so a chain of next items advances through the message
  // queue and not by nested calls. The life token is taken now, while the item is known to exist.
  void PostMenuItem(TAVMenuItemBase* item) override {
    auto posted = std::make_unique<PostedItem>(PostedItem{item, item->LifeToken()});
    // The record is released only once the post has succeeded. If it fails, the unique_ptr frees
    // the record and nothing is added to pending_.
    if (platform::PostMessage(wnd_, kRunMenuItem, 0, reinterpret_cast<std::intptr_t>(posted.get())))
      pending_.insert(posted.release());  // the message owns it now
  }

  // Optional hook for a test; an empty one is skipped.
  std::function<void()> BeforeView;
  std::vector<std::string> Calls;
  std::vector<TAVMenuItemBase*> Nexts;
  std::vector<std::uint32_t> Given;
  std::vector<TActivityRecord> Records;

 private:
  // A run of an item waiting in the queue.
  struct PostedItem {
    TAVMenuItemBase* item;
    // A weak pointer does not keep the item alive, it only tells later whether the item is gone.
    std::weak_ptr<const void> life;
  };
  platform::HWND wnd_ = 0;
  // The records whose messages have not been handled yet. They are held by raw pointer because the
  // messages own them, and the destructor needs the list to free what was never delivered.
  std::set<PostedItem*> pending_;
};

// Adds to the toolbar form a scratch folder for menu files and the lookups shared by the tests
// below.
class MenuToolbar : public ToolbarForm {
 protected:
  // Writes the UTF-8 text as code page 1250 with CR LF line ends and reads
  // it into a menu; the icon "ikona.bmp" lies beside it.
  template <class Menu>
  std::unique_ptr<Menu> Load(const std::string& text) {
    // Each LF gets a CR before it, so "1\n" is written as "1\r\n". The text must not contain CR
    // already, or it would be doubled.
    std::string crlf;
    for (char c : text) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    folder.Put("ikona.bmp", IconBmp());
    auto menu = std::make_unique<Menu>();
    // The icon is already in the folder at this point, so a menu naming "ikona.bmp" finds it,
    // while "brak.bmp" stays missing.
    menu->LoadFromFile(folder.Put("menu.mnu", platform::Utf8ToCp1250(crlf)), false);
    // A load error fails the test without stopping it, as an ASSERT cannot be used in a function
    // that returns a value. The caller still gets the menu.
    EXPECT_EQ(menu->ErrorCode, 0) << MenuErrorText(*menu);
    return menu;
  }

  // Returns the first popup of that name, or null after reporting a failure. The pointer belongs
  // to the menu and ends with it.
  TAVMenuPopup* Popup(TAVMenu& menu, const std::string& name) {
    for (const auto& p : menu.Popups)
      if (p->Name == name) return p.get();
    ADD_FAILURE() << "no popup " << name;
    return nullptr;
  }

  // Takes the toolbar's buttons in its own order and leaves out controls of other kinds. The list
  // is a snapshot, so it has to be fetched again after a build adds buttons.
  std::vector<TToolbarButton*> Buttons(TToolbar& bar) {
    std::vector<TToolbarButton*> out;
    for (platform::TControl* c : bar.OrderList())
      if (auto* b = dynamic_cast<TToolbarButton*>(c)) out.push_back(b);
    return out;
  }

  ScratchFolder folder;
};

// What one main popup gives on the toolbar.
struct BuildCase {
  const char* name;
  const char* popups;  // the popups part of a visibility menu file
  // The buttons: caption, arrow, the captions of the drop-down's items
  // ("" when the button drops nothing down) and whether it has a glyph.
  struct Button {
    const char* caption;
    bool arrow;
    std::vector<std::string> dropdown;
    bool glyph;
  };
  std::vector<Button> buttons;
};

TEST_F(MenuToolbar, BuildsOneButtonPerMainPopupWithItems) {
  const BuildCase cases[] = {
      {"one ordinary item", "****\nWidok\n**\nPokaż_działki\nW L DZIALKI\n", {{"Pokaż działki", false, {}, false}}},
      {"two items", "****\nWidok\n**\nPokaż\nW L DZIALKI\n**\nUkryj\nN L DZIALKI\n",
       {{"Widok", true, {"Pokaż", "Ukryj"}, false}}},
      {"one item opening a submenu",
       "****\nWarstwy,podmenu\n**\nDziałki\nW L DZIALKI\n****\nWidok\n**\nWięcej,,Warstwy\n",
       {{"Widok", true, {"Więcej"}, false}}},
      {"popup without items and submenu popups give no button",
       "****\nPusty\n****\nPod,podmenu\n**\nA\nW L A\n****\nInny\n**\nB\nW L B\n", {{"B", false, {}, false}}},
      {"column break", "****\nKolumny\n**\nA\nW L A\n**\n|\n**\nB\nW L B\n**\nC\nW L C\n",
       {{"Kolumny", true, {"A", "B", "C"}, false}}},
      {"a last column break has no effect", "****\nKolumny\n**\nA\nW L A\n**\nB\nW L B\n**\n|\n",
       {{"Kolumny", true, {"A", "B"}, false}}},
      {"separator", "****\nZ kreską\n**\nA\nW L A\n**\n-\n**\nB\nW L B\n",
       {{"Z kreską", true, {"A", "-", "B"}, false}}},
      {"popup with an icon", "****\nIkony,,ikona.bmp\n**\nA\nW L A\n", {{"A", false, {}, true}}},
      {"popup with a missing icon", "****\nIkony,,brak.bmp\n**\nA\nW L A\n", {{"A", false, {}, false}}},
  };
  // The loop goes by reference because the bar's number comes from the address: &c - cases is 0
  // for the first case, giving "Bar0", then "Bar1" and so on.
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto menu = Load<TVMenu>(std::string("1\n") + c.popups);
    TToolbar* bar = MakeBar(std::string("Bar") + std::to_string(&c - cases), nullptr, "");
    menu->BuildToolbar(*bar, 96);
    const std::vector<TToolbarButton*> buttons = Buttons(*bar);
    // The counts have to agree before the loop indexes c.buttons by the button's position.
    ASSERT_EQ(buttons.size(), c.buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      const BuildCase::Button& want = c.buttons[i];
      TToolbarButton* b = buttons[i];
      // A popup with one ordinary item puts that item's caption on the button, otherwise the
      // popup's own name stands there. Underscores in the file show as blanks, so "Pokaż_działki"
      // becomes "Pokaż działki".
      EXPECT_EQ(b->Caption(), want.caption);
      EXPECT_EQ(b->Hint(), want.caption);
      EXPECT_EQ(b->DropdownArrow(), want.arrow);
      EXPECT_EQ(b->Glyph() != nullptr, want.glyph);
      EXPECT_EQ(b->Margin(), 2);
      EXPECT_EQ(b->Height(), 24);
      // An empty list means that the button runs its item directly, so it must have a click
      // handler and no menu.
      if (want.dropdown.empty()) {
        EXPECT_EQ(b->DropdownMenu(), nullptr);
        EXPECT_TRUE(static_cast<bool>(b->OnClick));
        continue;
      }
      ASSERT_NE(b->DropdownMenu(), nullptr);
      platform::TMenuItem& items = b->DropdownMenu()->Items();
      std::vector<std::string> captions;
      for (int k = 0; k < items.Count(); ++k) captions.push_back(items.Items(k)->Caption());
      EXPECT_EQ(captions, want.dropdown);
    }
    // Every main popup with items is linked to its button, and only those.
    for (const auto& p : menu->Popups)
      EXPECT_EQ(p->Button != nullptr, !p->IsSubmenu && !p->Items.empty()) << p->Name;
  }
}

// Items keeps an entry for each "|", so the indexes are A 0, break 1, B 2, C 3 and the last break
// 4. The break shows up as a flag on the menu item that follows it.
TEST_F(MenuToolbar, ColumnBreakStartsASecondColumn) {
  auto menu = Load<TVMenu>("1\n****\nKolumny\n**\nA\nW L A\n**\n|\n**\nB\nW L B\n**\nC\nW L C\n**\n|\n");
  TToolbar* bar = MakeBar("Bar", nullptr, "");
  menu->BuildToolbar(*bar, 96);
  TAVMenuPopup* popup = Popup(*menu, "Kolumny");
  ASSERT_NE(popup, nullptr);
  platform::TMenuItem* a = popup->Items[0]->MenuItem;
  platform::TMenuItem* b = popup->Items[2]->MenuItem;
  platform::TMenuItem* c = popup->Items[3]->MenuItem;
  // Stops here if an item was not built, as the checks below call methods on all three.
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(popup->Items[1]->MenuItem, nullptr);  // "|" is no item
  EXPECT_FALSE(a->Break());
  EXPECT_TRUE(b->Break());
  EXPECT_FALSE(c->Break());
  const platform::TGdiRect ra = a->ArrangedBounds(), rb = b->ArrangedBounds(), rc = c->ArrangedBounds();
  EXPECT_GT(ra.Height(), 0);
  EXPECT_LE(ra.Right, rb.Left) << "B stands right of A";
  EXPECT_EQ(rb.Top, ra.Top) << "B begins the second column at the top";
  EXPECT_EQ(rc.Left, rb.Left) << "C stands under B";
  EXPECT_GE(rc.Top, rb.Bottom);
}

TEST_F(MenuToolbar, DropdownItemsGetTheIconAtTheCheckMarkSize) {
  auto menu = Load<TVMenu>(
      "1\n****\nPod,podmenu\n**\nGłęboko,ikona.bmp\nW L A\n****\nIkony\n**\nZ ikoną,ikona.bmp\nW L A\n"
      "**\nBez ikony\nW L B\n**\nPodmenu,ikona.bmp,Pod\n");
  TToolbar* bar = MakeBar("Bar", nullptr, "");
  menu->BuildToolbar(*bar, 96);
  TAVMenuPopup* popup = Popup(*menu, "Ikony");
  ASSERT_NE(popup, nullptr);
  const platform::TGdiPoint check = platform::MenuCheckMarkSize();
  // Items 0 and 2 name the icon, one an ordinary item and the other opening a submenu; item 1 has
  // none.
  for (int i : {0, 2}) {
    const platform::TBitmap* picture = popup->Items[static_cast<size_t>(i)]->MenuItem->Bitmap();
    ASSERT_NE(picture, nullptr) << i;
    EXPECT_EQ(picture->Width(), check.X);
    EXPECT_EQ(picture->Height(), check.Y);
  }
  EXPECT_EQ(popup->Items[1]->MenuItem->Bitmap(), nullptr);
  // The submenu's own item is built under the item that opens it, icon too.
  platform::TMenuItem* opener = popup->Items[2]->MenuItem;
  ASSERT_EQ(opener->Count(), 1);
  EXPECT_EQ(opener->Items(0)->Caption(), "Głęboko");
  EXPECT_NE(opener->Items(0)->Bitmap(), nullptr);
  // One menu copy per icon, made once.
  EXPECT_EQ(menu->OutBitmaps.size(), 1u);
  // Two calls give the same pointer, so the menu-sized copy is kept and not made anew each time.
  // Three items share this one icon file.
  EXPECT_EQ(menu->OutBitmaps[0]->GetMenuBitmap(), menu->OutBitmaps[0]->GetMenuBitmap());
}

TEST_F(MenuToolbar, ButtonHeightFollowsThePixelsPerInch) {
  // The height is not a plain proportion of 24: that would give 30 at 120 and 36 at 144 pixels per
  // inch, where 31 and 37 are expected.
  for (const auto& [ppi, height] : {std::pair{96, 24}, std::pair{120, 31}, std::pair{144, 37}}) {
    auto menu = Load<TVMenu>("1\n****\nWidok\n**\nPokaż\nW L A\n");
    TToolbar* bar = MakeBar("Bar" + std::to_string(ppi), nullptr, "");
    menu->BuildToolbar(*bar, ppi);
    ASSERT_EQ(Buttons(*bar).size(), 1u);
    EXPECT_EQ(Buttons(*bar)[0]->Height(), height) << ppi;
  }
}

// The width a button needs for its caption, as the toolbar measures it.
int Needed(TToolbarButton& b, int margin) {
  // Adds up the glyph, spacing, caption, a margin on both sides and 9 pixels for an arrow. The
  // margin is passed in because a button may hold -1 for a centred glyph, which would make the sum
  // 2 too small.
  return (b.Glyph() != nullptr ? b.Glyph()->Width() : 0) + b.Spacing() + b.CaptionWidth() + 2 * margin +
         (b.DropdownArrow() ? 9 : 0);
}

// "Rozmiar H" gives the width of 40 while the bar floats, and "Rozmiar V" at -1 leaves the width
// free at a vertical dock. The bar goes from floating to the left dock and back.
TEST_F(MenuToolbar, SetWidthCutsTheCaptionAndAFreeSideRestoresIt) {
  const std::string full = "Warstwy ewidencyjne";
  auto menu = Load<TVMenu>("1\nRozmiar H=40\nRozmiar V=-1\n****\nWidok\n**\n" + full + "\nW L A\n");
  TDock* left = MakeDock("Left", TDockPosition::dpLeft);
  TToolbar* bar = MakeBar("Bar", nullptr, "");
  menu->BuildToolbar(*bar, 96);
  TToolbarButton* b = Buttons(*bar).at(0);
  // The build may already have cut the caption. Needed measures what the button shows now, so the
  // full text is put back first.
  b->SetCaption(full);
  ASSERT_GT(Needed(*b, 2), 40) << "the caption must need more than the set width";

  // Works from the menu's own text and not from what the button shows, which is why a cut caption
  // can grow back later.
  menu->UpdateButtonCaptions(*bar);
  EXPECT_EQ(b->Width(), 40);
  const std::string cut = b->Caption();
  EXPECT_LT(cut.size(), full.size());
  EXPECT_EQ(full.compare(0, cut.size(), cut), 0) << "the caption is cut at its end: " << cut;
  EXPECT_LE(Needed(*b, 2), 40);
  // One more byte is one more letter here, as the text is plain ASCII. With it the caption must no
  // longer fit in 40, which proves that the cut was the smallest possible.
  b->SetCaption(full.substr(0, cut.size() + 1));
  EXPECT_GT(Needed(*b, 2), 40) << "no more was cut than needed";
  // Puts the cut caption back, so that the docking starts from a shortened button.
  b->SetCaption(cut);

  // Docked at the left with "Rozmiar V" -1: the full caption, as wide as it
  // needs.
  bar->OnRecreated = [&](platform::TComponent&) { menu->UpdateButtonCaptions(*bar); };
  bar->SetDockedTo(left);
  menu->UpdateButtonCaptions(*bar);
  EXPECT_EQ(b->Caption(), full);
  EXPECT_EQ(b->Width(), Needed(*b, 2));

  // Floating again: cut again.
  bar->SetDockedTo(nullptr);
  menu->UpdateButtonCaptions(*bar);
  EXPECT_EQ(b->Width(), 40);
  EXPECT_EQ(b->Caption(), cut);
}

// The text ends with a whole UTF-8 character.
bool WholeCharacters(const std::string& s) {
  // Steps from lead byte to lead byte without reading the bytes between. An empty string counts as
  // whole.
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The top bits of a lead byte tell the length: 0xC5, the first byte of "Ż", shifted right by 5
    // is 6, so the letter takes 2 bytes. A continuation byte in this place gives 0.
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0) return false;
    i += len;
  }
  // A letter cut in half makes i overshoot: "Ż" cut after its first byte moves i to 2 while the
  // size is 1.
  return i == s.size();
}

// The Polish letters take two bytes each in the caption, so a cut by single bytes could end inside
// one. No UpdateButtonCaptions call is needed, as BuildToolbar already fits the width.
TEST_F(MenuToolbar, CutCaptionLosesWholePolishLetters) {
  auto menu = Load<TVMenu>("1\nRozmiar H=30\n****\nWidok\n**\nŻółć_ąęśćńźż\nW L A\n");
  TToolbar* bar = MakeBar("Bar", nullptr, "");
  menu->BuildToolbar(*bar, 96);
  const std::string cut = Buttons(*bar).at(0)->Caption();
  EXPECT_EQ(Buttons(*bar).at(0)->Width(), 30);
  EXPECT_TRUE(WholeCharacters(cut)) << cut;
}

TEST_F(MenuToolbar, FreeWidthIsAtLeastTheHeightAndABlankCaptionGivesASquare) {
  auto menu = Load<TVMenu>(
      "1\nMargines=3\n****\nKrótki\n**\nA\nW L A\n****\nPusty,,ikona.bmp\n**\n___\nW L B\n"
      "****\nDługi\n**\nPokaż_wszystkie_warstwy\nW * *\n");
  // The menu sets no "Rozmiar", so the widths are free. The build below is for 120 pixels per
  // inch, where a button is 31 high.
  TToolbar* bar = MakeBar("Bar", MakeDock("Top", TDockPosition::dpTop), "");
  menu->BuildToolbar(*bar, 120);
  const std::vector<TToolbarButton*> b = Buttons(*bar);
  ASSERT_EQ(b.size(), 3u);
  // "A" needs less than the height: as wide as high.
  EXPECT_LT(Needed(*b[0], 3), 31);
  EXPECT_EQ(b[0]->Width(), 31);
  EXPECT_EQ(b[0]->Margin(), 3);
  // A caption of blanks: square, the glyph centred.
  EXPECT_EQ(b[1]->Caption(), "");
  EXPECT_NE(b[1]->Glyph(), nullptr);
  EXPECT_EQ(b[1]->Width(), b[1]->Height());
  EXPECT_EQ(b[1]->Margin(), -1);
  // A long caption: the width it needs.
  EXPECT_EQ(b[2]->Width(), Needed(*b[2], 3));
  EXPECT_GT(b[2]->Width(), 31);
}

TEST_F(MenuToolbar, SetButtonsEnabledTouchesOnlyTheMenusButtons) {
  auto menu = Load<TVMenu>("1\n****\nPusty\n****\nWidok\n**\nA\nW L A\n**\nB\nW L B\n****\nJeden\n**\nC\nW L C\n");
  TToolbar* bar = MakeBar("Bar", nullptr, "x");  // one button of someone else
  TToolbarButton* foreign = Buttons(*bar).at(0);
  menu->BuildToolbar(*bar, 96);
  // The foreign button stands first, followed by those of "Widok" and "Jeden"; "Pusty" has no
  // items and adds none.
  ASSERT_EQ(Buttons(*bar).size(), 3u);
  menu->SetButtonsEnabled(false);
  EXPECT_TRUE(foreign->Enabled());
  EXPECT_FALSE(Buttons(*bar)[1]->Enabled());
  EXPECT_FALSE(Buttons(*bar)[2]->Enabled());
  menu->SetButtonsEnabled(true);
  EXPECT_TRUE(Buttons(*bar)[1]->Enabled());
  EXPECT_TRUE(Buttons(*bar)[2]->Enabled());
}

TEST_F(MenuToolbar, ClicksRunTheItemOnTheActiveDocumentWindow) {
  auto menu = Load<TVMenu>("1\n****\nJeden\n**\nPokaż\nW L DZIALKI\n****\nDwa\n**\nA\nN L A\n**\nB\nC T B\n");
  TToolbar* bar = MakeBar("Bar", nullptr, "");
  menu->BuildToolbar(*bar, 96);
  RecordingTarget target;
  TUserMenuTarget* active = nullptr;
  // The target is asked for at the click and not stored when the toolbar is built, so changing the
  // variable is enough to switch the document window.
  menu->ActiveTarget = [&] { return active; };

  // No document window: nothing runs.
  Buttons(*bar)[0]->Click();
  EXPECT_TRUE(target.Calls.empty());

  active = &target;
  Buttons(*bar)[0]->Click();
  // The first click went through a button without a menu, this one goes through an item of a
  // drop-down. Both end in the same target.
  Popup(*menu, "Dwa")->Items[1]->MenuItem->Click();
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(target.Calls, (std::vector<std::string>{"view 0:*\\DZIALKI", "view 5:*\\B"}));
}

// The whole road: the button drops its menu down, the user clicks an item
// of the second column, the menu closes and the item runs on the target.
TEST_F(MenuToolbar, ItemChosenInTheDropdownsSecondColumnRuns) {
  auto menu = Load<TVMenu>("1\n****\nKolumny\n**\nA\nW L A\n**\n|\n**\nB\nN L B\n**\nC\nK L C\n");
  TToolbar* bar = MakeBar("Bar", MakeDock("Top", TDockPosition::dpTop), "");
  menu->BuildToolbar(*bar, 96);
  RecordingTarget target;
  menu->ActiveTarget = [&] { return &target; };
  form->Show();
  TToolbarButton* button = Buttons(*bar).at(0);
  platform::TPopupMenu* dropdown = button->DropdownMenu();
  ASSERT_NE(dropdown, nullptr);
  platform::TMenuItem* c = Popup(*menu, "Kolumny")->Items[3]->MenuItem;

  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMenuByLoop();
  bool shown = false;
  // Queued before the button is pressed, so that the call is already waiting when the menu opens.
  // It notes whether the menu shows and then presses the mouse on C.
  platform::QueueCall([&] {
    shown = dropdown->Showing();
    // The item's bounds count from the menu's corner, so the menu's screen position is added: with
    // the menu at 100 and the item from 60 to 120, x is 100 + 90 = 190.
    const platform::TGdiRect where = dropdown->ScreenBounds(), r = c->ArrangedBounds();
    const int x = where.Left + (r.Left + r.Right) / 2, y = where.Top + (r.Top + r.Bottom) / 2;
    platform::ScreenMouse(platform::TScreenMouse::Press, x, y);
    // The release is queued from inside this call, so it comes after the press. It copies x and y
    // because this call has returned by the time it runs.
    platform::QueueCall([x, y] { platform::ScreenMouse(platform::TScreenMouse::Release, x, y); });
  });
  const platform::TGdiPoint corner = platform::ClientToScreen(*button, button->Width() / 2, button->Height() / 2);
  platform::ScreenMouse(platform::TScreenMouse::Press, corner.X, corner.Y);
  platform::ScreenMouse(platform::TScreenMouse::Release, corner.X, corner.Y);
  platform::Application().ProcessMessages();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(dropdown->Showing());
  EXPECT_EQ(target.Calls, std::vector<std::string>{"view 2:*\\C"});
}

// The fourth field of an item's line names the next item, so "Druga" leads on to "Pierwsza".
TEST_F(MenuToolbar, ActivityItemHandsItsFlagsRecordAndNextItem) {
  auto menu = Load<TAMenu>(
      "2\n****\nRysuj\n**\nPierwsza\nTYP=2\nWARSTWA=opisy\n"
      "**\nDruga,,,Pierwsza\nTYP=1\nWARSTWA=drogi\nPODWARSTWA=1\nKATALOG=Sytuacja\nWSTAW=T\nGENERATOR=krawężnik\n"
      "TEKST=ţdrzewo\nODSTEP=2.5\n");
  TAVMenuPopup* popup = Popup(*menu, "Rysuj");
  ASSERT_NE(popup, nullptr);
  RecordingTarget target;
  popup->Items[1]->Execute(target);
  // The layer name reaches the target in capitals, "drogi" as "DROGI", and so does the symbol name
  // below. The catalogue and the generator keep their case.
  ASSERT_EQ(target.Calls, std::vector<std::string>{"activity DROGI"});
  const std::uint32_t given = target.Given[0];
  // All three bits of the mask must be set, so a single missing one fails the check.
  EXPECT_EQ(given & 0xE000u, 0xE000u) << "WSTAW, SYMBOL and GENERATOR given";
  EXPECT_EQ(given & ActivityBit(apTekst), 0u) << "a symbol name is no text";
  EXPECT_EQ(target.Records[0].Podwarstwa, 1);
  EXPECT_EQ(target.Records[0].Katalog, "Sytuacja");
  EXPECT_EQ(target.Records[0].Symbol, "DRZEWO");
  EXPECT_EQ(target.Records[0].Generator, "krawężnik");
  EXPECT_TRUE(target.Records[0].Wstaw);
  EXPECT_FLOAT_EQ(target.Records[0].Odstep, 2.5f);
  // "Pierwsza" was posted as well, but this test does not pump the queue; the target's destructor
  // frees the waiting record.
  EXPECT_EQ(target.Nexts[0], popup->Items[0].get());
}

// The items stand in the file in reverse, so the chain runs from index 2 through 1 to 0.
TEST_F(MenuToolbar, NextItemRunsOnlyWhenTheQueueIsPumped) {
  auto menu = Load<TVMenu>(
      "1\n****\nŁańcuch\n**\nTrzecia\nW L C\n**\nDruga,,,Trzecia\nN L B\n**\nPierwsza,,,Druga\nK L A\n");
  TAVMenuPopup* popup = Popup(*menu, "Łańcuch");
  ASSERT_NE(popup, nullptr);
  RecordingTarget target;
  // Clears messages left in the queue, so that the pumps below deal with this chain alone.
  platform::PumpPostedMessages();
  popup->Items[2]->Execute(target);
  EXPECT_EQ(target.Calls, std::vector<std::string>{"view 2:*\\A"});
  EXPECT_EQ(target.Nexts[0], popup->Items[1].get());
  // The item run by this pump posts the next one, which has to wait for another pump.
  platform::PumpPostedMessages();
  EXPECT_EQ(target.Calls.size(), 2u) << "one item a message";
  platform::PumpPostedMessages();
  EXPECT_EQ(target.Calls, (std::vector<std::string>{"view 2:*\\A", "view 1:*\\B", "view 0:*\\C"}));
  EXPECT_EQ(target.Nexts[2], nullptr);
}

// The menus are reloaded (the shell frees the old ones) while a next item
// waits in the queue: the posted run finds its item gone and runs nothing.
TEST_F(MenuToolbar, NextItemOfAFreedMenuRunsNothing) {
  auto menu = Load<TVMenu>("1\n****\nŁańcuch\n**\nDruga\nW L B\n**\nPierwsza,,,Druga\nK L A\n");
  RecordingTarget target;
  platform::PumpPostedMessages();
  // A weak pointer, so the test itself does not keep the item alive past the reset below.
  std::weak_ptr<const void> life = menu->Popups[0]->Items[0]->LifeToken();
  // Runs "Pierwsza" at once and leaves "Druga", item 0, waiting in the queue.
  menu->Popups[0]->Items[1]->Execute(target);
  ASSERT_EQ(target.Calls.size(), 1u);
  EXPECT_FALSE(life.expired());
  menu.reset();
  EXPECT_TRUE(life.expired());
  // The message still arrives and its record is freed, but the expired token stops the run, so the
  // count of calls stays at 1.
  platform::PumpPostedMessages();
  EXPECT_EQ(target.Calls.size(), 1u);
}

// A form with an edit that has the keyboard focus, for the typed keys.
class KeysForm : public MenuToolbar {
 protected:
  // The form is shown before the edit takes the focus, and the messages are processed so that both
  // have settled before a test types.
  void SetUp() override {
    MenuToolbar::SetUp();
    edit = form->Create<platform::TEdit>(form.get(), "Edit");
    edit->SetBounds(8, 8, 200, 24);
    form->Show();
    edit->SetFocus();
    platform::Application().ProcessMessages();
  }
  platform::TEdit* edit = nullptr;
};

TEST_F(KeysForm, VisibilityItemTypesItsKeysFirstThenHandsOverEveryAction) {
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  // The two "M" lines hold keys to type. The plus in "+c" stands for Shift, which is why the edit
  // ends up with "abC".
  auto menu = Load<TVMenu>("1\n****\nKlawisze\n**\nPotem\nW L B\n**\nUkryj,,,Potem\nN L DZIALKI\nM ab\nM +c\n");
  TAVMenuPopup* popup = Popup(*menu, "Klawisze");
  ASSERT_NE(popup, nullptr);
  RecordingTarget target;
  std::string typedBeforeView;
  // Gives the typed keys up to five rounds of messages to reach the edit, then notes the text.
  // This happens inside the view call and before it is recorded, so keys typed after the view
  // would be missed.
  target.BeforeView = [&] {
    for (int i = 0; i < 5; ++i) platform::Application().ProcessMessages();
    if (typedBeforeView.empty()) typedBeforeView = edit->Text();
  };
  popup->Items[1]->Execute(target);
  EXPECT_EQ(typedBeforeView, "abC") << "the keys are typed, in order, before the view acts";
  ASSERT_EQ(target.Calls.size(), 1u);
  // The key actions are handed over with the others, as action 7 and in file order, although they
  // have already been typed.
  EXPECT_EQ(target.Calls[0], "view 1:*\\DZIALKI 7:ab 7:+c");
  EXPECT_EQ(target.Nexts[0], popup->Items[0].get());
  EXPECT_TRUE(responder.Shown().empty());
}

TEST_F(MenuToolbar, AutoStartItem) {
  struct Case {
    const char* name;
    const char* popups;
    const char* base;
    // A "#2" at the end is no part of the name; it asks for the second of two items named alike.
    const char* expected;  // the item's name; nullptr: none
  } cases[] = {
      {"the base's own item", "****\nAutoStart\n**\nBaza\nW * *\n**\nPrzyklad\nW L A\n", "Przyklad", "Przyklad"},
      {"any case of A to Z", "****\nautostart\n**\nPRZYKLAD\nW L A\n", "przyklad", "PRZYKLAD"},
      {"Baza when none is named like the base", "****\nAutoSTART\n**\nbaza\nW * *\n**\nInna\nW L A\n",
       "Przyklad", "baza"},
      {"the last of equal names", "****\nAutoStart\n**\nPrzyklad\nW L A\n**\nPrzyklad\nW L B\n", "Przyklad",
       "Przyklad#2"},
      {"no match and no Baza", "****\nAutoStart\n**\nInna\nW L A\n", "Przyklad", nullptr},
      {"the last AutoStart popup decides",
       "****\nAutoStart\n**\nPrzyklad\nW L A\n****\nAutoStart\n**\nInna\nW L B\n", "Przyklad", nullptr},
      {"other popups are not looked at", "****\nStart\n**\nPrzyklad\nW L A\n", "Przyklad", nullptr},
      {"an item opening a submenu is skipped",
       "****\nPrzyklad,podmenu\n**\nX\nW L A\n****\nAutoStart\n**\nPrzyklad,,Przyklad\n", "Przyklad", nullptr},
      {"Polish letters compare exactly", "****\nAutoStart\n**\nŁąka\nW L A\n", "ŁĄKA", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto menu = Load<TVMenu>(std::string("1\n") + c.popups);
    TAVMenuItemBase* item = menu->GetAutoStartItem(c.base);
    if (c.expected == nullptr) {
      EXPECT_EQ(item, nullptr);
      continue;
    }
    ASSERT_NE(item, nullptr);
    std::string want = c.expected;
    const bool second = want.ends_with("#2");
    // Takes off the two characters of the mark, so "Przyklad#2" is compared as "Przyklad".
    if (second) want.resize(want.size() - 2);
    EXPECT_EQ(item->Name, want);
    if (second) {
      // Equal names cannot tell the two items apart, so the pointer is compared with the last item
      // of the last popup.
      EXPECT_EQ(item, menu->Popups.back()->Items.back().get());
    }
  }
  // An activity menu never has one.
  auto activity = Load<TAMenu>("2\n****\nAutoStart\n**\nBaza\nTYP=1\nWARSTWA=A\n");
  // The menu has an "AutoStart" popup with an item "Baza", which a visibility menu would return
  // here.
  EXPECT_EQ(activity->GetAutoStartItem("Baza"), nullptr);
}

// Finds the example menus by going up three levels from this source file, out of tests/ui, so the
// source tree must still be there when the test runs. It has no fixture and sets up its own form.
TEST(ExampleMenus, LoadWithoutErrors) {
  // examples/Menu/ of the checkout this test was built from.
  const std::string folder =
      (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples" / "Menu").string() + "/";
  TVMenu visibility;
  visibility.LoadFromFile(folder + "widocz.mnu", false);
  EXPECT_EQ(visibility.ErrorCode, 0) << MenuErrorText(visibility);
  EXPECT_GE(visibility.Popups.size(), 2u);
  TAMenu activity;
  activity.LoadFromFile(folder + "aktywn.mnu", false);
  EXPECT_EQ(activity.ErrorCode, 0) << MenuErrorText(activity);
  EXPECT_GE(activity.Popups.size(), 2u);
  // Both build toolbars with buttons.
  platform::TActivationWatch::Simulate(true);
  auto form = platform::MakeForm<platform::TForm>();
  // The casts give both menus their common base type, which the braced list needs to have a single
  // element type.
  for (TAVMenu* menu : {static_cast<TAVMenu*>(&visibility), static_cast<TAVMenu*>(&activity)}) {
    auto* bar = form->Create<TToolbar>(nullptr, menu == &visibility ? "VMenuToolbar1" : "AMenuToolbar1");
    bar->SetDockedTo(nullptr);
    menu->BuildToolbar(*bar, 96);
    EXPECT_FALSE(bar->OrderList().empty());
  }
  // The form goes with its toolbars while the simulation is still on and both menus still exist.
  form.reset();
  platform::TActivationWatch::EndSimulation();
}

}  // namespace
