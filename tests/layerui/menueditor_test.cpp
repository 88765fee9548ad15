/*
 * The tests write a menu file, or name one that does not exist, open the editor on it and fire its
 * events directly, without a modal loop. An action is then checked in up to three places: the
 * model behind Menu(), the controls and tabs, and the bytes on disk. Popup finds a model entry by
 * name, OpenWindow turns it into an open submenu window and hands back its list, and ClickRow
 * selects in that list, which may open a further window. Lists and popups are held by reference,
 * so they may be used only while their window or model entry lives. Message boxes are answered by
 * a responder that must be scripted before the click that raises them.
 */
#include "layerui/menueditor.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fail.h"
#include "common/layer_view.h"
#include "common/scratch_folder.h"
#include "controls/ownerdrawlist.h"
#include "controls/toolbars/toolbar.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/errors.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/toolwindow.h"
#include "platform/paint/gdiimage.h"

// The menu editor over scratch menu files, driven through its controls and
// the submenu windows' lists: what it shows for a missing file, what OK and
// Cancel leave on disk, the submenu windows' stack (Escape, the
// application's deactivation), deleting and moving buttons and items, the
// look of separator rows and the "Menu" tab's values.

namespace {

using namespace platform;

// A submenu "Sub" linked by the last item of "Główne"; "Drugi" has one item.
const char kMenu[] =
    "1\r\n"
    "Margines=3\r\n"
    "Rozmiar H=-1\r\n"
    "Rozmiar V=-1\r\n"
    "****\r\n"
    "Sub,podmenu,\r\n"
    "**\r\n"
    "Wewnętrzna,,,\r\n"
    "W * KAT\\WARSTWA\r\n"
    "****\r\n"
    "Główne,,\r\n"
    "**\r\n"
    "Jeden,,,\r\n"
    "W * KAT\\A\r\n"
    "**\r\n"
    "-,,,\r\n"
    "**\r\n"
    "|,,,\r\n"
    "**\r\n"
    "Dalej,,Sub,\r\n"
    "****\r\n"
    "Drugi,,\r\n"
    "**\r\n"
    "Tylko,,,\r\n"
    "N L KAT\\B\r\n";

// googletest builds a fresh fixture object for each test, so no test sees the files or the
// environment of another. The editor is a local of the test body and is gone before TearDown runs.
class MenuEditorTest : public ::testing::Test {
 protected:
  // The editor's pick lists made the libraries, which follow the settings
  // that the environment frees after the test.
  void TearDown() override {
    // TearDown runs while the members are still alive. Releasing from a member's destructor could
    // come after the environment has gone.
    ReleaseSymbolManager();
    ReleaseLineManager();
  }

  // The file need not exist. The third argument ends up as the caption of the editor's toolbar.
  std::unique_ptr<TAVMenuEditor> Open(const std::string& file) {
    return MakeForm<TAVMenuEditor>(nullptr, file, "Próbne", true);
  }
  // The file goes to disk in code page 1250, while the tests compare names with UTF-8 literals.
  // "Główne" therefore matches only if loading converts it.
  std::string Fixture() { return folder.Put("menu.mnu", Utf8ToCp1250(kMenu)); }

  // Returns the first popup of that name, submenu or main. An unknown name throws, which fails the
  // test instead of following a null pointer. The reference dies with the popup when its button is
  // deleted.
  static TAVMenuPopup& Popup(TAVMenuEditor& editor, const std::string& name) {
    for (const auto& popup : editor.Menu().Popups)
      if (popup->Name == name) return *popup;
    throw std::runtime_error("no popup " + name);
  }
  // Opens the window of a main popup as a click of its test button does.
  static TOwnerDrawList& OpenWindow(TAVMenuEditor& editor, const std::string& name) {
    // The popup must have a toolbar button, so "Sub" cannot be opened this way. The new window is
    // taken from the end of the stack.
    editor.ToolbarButtonClick(*Popup(editor, name).Button);
    return *editor.SubMenuWindows().back()->List;
  }
  // A click of a row of a window's list.
  static void ClickRow(TOwnerDrawList& list, int row) {
    // Press and release fall on the same point, inside the row, so the list sees a click and not
    // the start of a drag.
    const TGdiRect r = list.ItemRect(row);
    list.MouseDownAt(TMouseButton::Left, r.Left + 5, r.Top + 2);
    list.MouseUpAt(TMouseButton::Left, r.Left + 5, r.Top + 2);
  }
  // Gives the names in model order. They are copies, so the result stays valid after popups are
  // moved or deleted.
  static std::vector<std::string> PopupNames(TAVMenuEditor& editor) {
    std::vector<std::string> names;
    for (const auto& popup : editor.Menu().Popups) names.push_back(popup->Name);
    return names;
  }

  // Members are destroyed in reverse order, so the environment, declared first, outlives the
  // scratch folder.
  LayerViewEnvironment env;
  ScratchFolder folder;
};

// The path is never created beforehand, so the margin of 2 and the sizes of -1 are the editor's
// own defaults. The result is read back through a separate TVMenu, which also proves that the
// loader accepts what was written.
TEST_F(MenuEditorTest, MissingFileStartsEmptyAndOkWritesACompleteFile) {
  const std::string file = folder / "nowe.mnu";
  auto editor = Open(file);
  EXPECT_EQ(editor->Caption(), "Edycja menu: " + file);
  EXPECT_EQ(editor->Toolbar->Caption(), "Próbne");
  EXPECT_EQ(editor->Toolbar->ControlCount(), 0);
  EXPECT_EQ(editor->Margin->Text(), "2");
  // A size of -1 shows as an unticked box with its edit disabled, for both directions alike.
  for (auto [edit, box] : {std::pair{editor->HorizontalSize, editor->ApplyHorizontalSize},
                           std::pair{editor->VerticalSize, editor->ApplyVerticalSize}}) {
    EXPECT_EQ(edit->Text(), "-1");
    EXPECT_FALSE(edit->Enabled());
    EXPECT_FALSE(box->Checked());
  }
  // Only the "Menu" tab while no window is open.
  EXPECT_EQ(editor->PageControl->ActivePage(), editor->MenuSheet);
  EXPECT_FALSE(editor->SubMenuSheet->TabVisible());

  // A new button with one item, named on the definition page.
  editor->AddBtn->Click();
  ASSERT_EQ(editor->Toolbar->ControlCount(), 1);
  TOwnerDrawList& list = OpenWindow(*editor, "Nowy");
  editor->AddItem->Click();
  EXPECT_EQ(list.ItemIndex(), 0);
  EXPECT_EQ(editor->PageControl->ActivePage(), editor->VActionSheet);
  // Typing the name changes the list row at once, and OK saves it without a click on Apply.
  editor->Pages().VItemName->SetText("Pierwsza");
  EXPECT_EQ(list.Text(0), "Pierwsza");

  editor->OKBtn->Click();
  EXPECT_EQ(editor->ModalResult(), mrOk);
  TVMenu back;
  back.LoadFromFile(file, false);
  EXPECT_EQ(back.ErrorCode, meNone) << MenuErrorText(back);
  EXPECT_EQ(back.Margin, 2);
  EXPECT_EQ(back.SizeH, -1);
  EXPECT_EQ(back.SizeV, -1);
  ASSERT_EQ(back.Popups.size(), 1u);
  EXPECT_EQ(back.Popups[0]->Name, "Nowy");
  ASSERT_EQ(back.Popups[0]->Items.size(), 1u);
  EXPECT_EQ(back.Popups[0]->Items[0]->Name, "Pierwsza");
}

TEST_F(MenuEditorTest, CancelLeavesTheFileByteForByte) {
  const std::string file = Fixture();
  const std::string before = ScratchFolder::Get(file);
  auto editor = Open(file);
  ASSERT_EQ(PopupNames(*editor), (std::vector<std::string>{"Sub", "Główne", "Drugi"}));
  editor->AddBtn->Click();
  OpenWindow(*editor, "Drugi");
  // The button to delete is the one whose window is open, here "Drugi" and not the button just
  // added.
  editor->DeleteBtn->Click();
  editor->Margin->SetText("9");
  editor->ApplyBtn->Click();
  editor->CancelBtn->Click();
  EXPECT_EQ(editor->ModalResult(), mrCancel);
  // The editor is destroyed before the comparison, so a write made while closing would be noticed
  // too.
  editor.reset();
  EXPECT_EQ(ScratchFolder::Get(file), before);
}

TEST_F(MenuEditorTest, EscapeInTheOnlyWindowClosesItAndTheTabsFallBackToMenu) {
  auto editor = Open(Fixture());
  TOwnerDrawList& list = OpenWindow(*editor, "Główne");
  ASSERT_EQ(editor->SubMenuWindows().size(), 1u);
  EXPECT_TRUE(editor->SubMenuWindows()[0]->Visible());
  EXPECT_EQ(editor->BtnName->Text(), "Główne");
  EXPECT_TRUE(editor->SubMenuSheet->TabVisible());
  EXPECT_EQ(editor->PageControl->ActivePage(), editor->SubMenuSheet);
  // A selected row shows the definition page; Escape closes the window.
  ClickRow(list, 0);
  EXPECT_EQ(editor->PageControl->ActivePage(), editor->VActionSheet);
  // The key is handled by a list inside the window being closed, so the window has to outlive the
  // handler. The list must not be used after the messages have been processed.
  list.SendKey(VK_ESCAPE);
  EXPECT_TRUE(editor->SubMenuWindows().empty());
  EXPECT_EQ(editor->ActiveSubMenuList(), nullptr);
  EXPECT_EQ(editor->PageControl->ActivePage(), editor->MenuSheet);
  EXPECT_FALSE(editor->SubMenuSheet->TabVisible());
  EXPECT_FALSE(editor->VActionSheet->TabVisible());
  // The window is freed once the events have run; the editor lives on.
  Application().ProcessMessages();
  EXPECT_EQ(editor->ModalResult(), mrNone);
}

TEST_F(MenuEditorTest, SubmenuWindowsStackAndTheApplicationsDeactivationClosesThemAll) {
  auto editor = Open(Fixture());
  TOwnerDrawList& list = OpenWindow(*editor, "Główne");
  ClickRow(list, 3);  // "Dalej" opens "Sub"
  ASSERT_EQ(editor->SubMenuWindows().size(), 2u);
  // Addresses are compared: the second window shows the model's own popup, not a copy of it.
  EXPECT_EQ(editor->SubMenuWindows()[1]->Popup, &Popup(*editor, "Sub"));
  EXPECT_EQ(editor->SubMenuWindows()[1]->List->Text(0), "Wewnętrzna");
  // Clicking another row of the first window closes the second.
  ClickRow(list, 0);
  EXPECT_EQ(editor->SubMenuWindows().size(), 1u);
  ClickRow(list, 3);
  ASSERT_EQ(editor->SubMenuWindows().size(), 2u);
  // Simulate is a static call, so it is paired with EndSimulation to keep the pretended state out
  // of later steps and tests.
  TActivationWatch::Simulate(false);
  TActivationWatch::EndSimulation();
  EXPECT_TRUE(editor->SubMenuWindows().empty());
  EXPECT_EQ(editor->PageControl->ActivePage(), editor->MenuSheet);
  // With no window open a deactivation does nothing.
  TActivationWatch::Simulate(false);
  TActivationWatch::EndSimulation();
  EXPECT_EQ(editor->ModalResult(), mrNone);
}

TEST_F(MenuEditorTest, DeletingAWindowsLastItemLeavesTheWindowOneRowHigh) {
  auto editor = Open(Fixture());
  TOwnerDrawList& list = OpenWindow(*editor, "Drugi");
  TSubMenuWindow& window = *editor->SubMenuWindows()[0];
  ClickRow(list, 0);
  editor->DeleteItem->Click();
  ASSERT_EQ(editor->SubMenuWindows().size(), 1u);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(Popup(*editor, "Drugi").Items.empty());
  // An empty list is sized as if it held one row: one row height plus 4, not 4 alone.
  EXPECT_EQ(window.Height(), list.ItemHeight() + 4);
  // The definition page must let go of the deleted item, or later edits there would go through a
  // dangling pointer.
  EXPECT_EQ(editor->Pages().CurrentVItem, nullptr);
  // Nothing selected: a second delete does nothing.
  editor->DeleteItem->Click();
  EXPECT_EQ(editor->SubMenuWindows().size(), 1u);
}

TEST_F(MenuEditorTest, DeletingAnItemOfTheWindowBeforeWhenTheLastHasNoSelection) {
  auto editor = Open(Fixture());
  TOwnerDrawList& list = OpenWindow(*editor, "Główne");
  ClickRow(list, 3);
  ASSERT_EQ(editor->SubMenuWindows().size(), 2u);
  // The last window, "Sub", has no selected row, so the delete falls to the window before it,
  // where row 3 is selected. Four items become three.
  editor->DeleteItem->Click();
  // "Dalej" went, with the window of its submenu.
  EXPECT_EQ(editor->SubMenuWindows().size(), 1u);
  ASSERT_EQ(Popup(*editor, "Główne").Items.size(), 3u);
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(MenuEditorTest, DeletingAButtonKeepsItsSubmenusUntilTheSaveDropsThem) {
  const std::string file = Fixture();
  auto editor = Open(file);
  OpenWindow(*editor, "Główne");
  editor->DeleteBtn->Click();
  EXPECT_TRUE(editor->SubMenuWindows().empty());
  EXPECT_EQ(PopupNames(*editor), (std::vector<std::string>{"Sub", "Drugi"}));
  EXPECT_EQ(editor->Toolbar->ControlCount(), 1);
  editor->OKBtn->Click();
  ASSERT_EQ(editor->ModalResult(), mrOk);
  const std::string written = ScratchFolder::Get(file);
  // Both searched words are plain ASCII, so their bytes are the same in code page 1250 and in the
  // test's UTF-8.
  EXPECT_EQ(written.find("Sub"), std::string::npos) << written;
  EXPECT_EQ(written.find("podmenu"), std::string::npos) << written;
  TVMenu back;
  back.LoadFromFile(file, false);
  EXPECT_EQ(back.ErrorCode, meNone) << MenuErrorText(back);
  ASSERT_EQ(back.Popups.size(), 1u);
  EXPECT_EQ(back.Popups[0]->Name, "Drugi");
}

TEST_F(MenuEditorTest, DropsOntoThemselvesAreRefusedAndMovesKeepSubmenusFirst) {
  auto editor = Open(Fixture());
  TToolbarButton& main = *Popup(*editor, "Główne").Button;
  TToolbarButton& second = *Popup(*editor, "Drugi").Button;
  bool accept = true;
  // The flag starts true here and false before the next call, so each result shows that the
  // handler itself set it.
  main.OnButtonDragOver(main, main, accept);
  EXPECT_FALSE(accept);
  main.OnButtonDragOver(main, second, accept);
  EXPECT_TRUE(accept);
  // The dragged button takes the place of its target: Sub, Główne, Drugi becomes Sub, Drugi,
  // Główne. The submenu has no button, yet it keeps its first place in the model.
  main.OnButtonDragDrop(main, second);
  EXPECT_EQ(PopupNames(*editor), (std::vector<std::string>{"Sub", "Drugi", "Główne"}));
  EXPECT_LT(editor->Toolbar->GetOrderIndex(second), editor->Toolbar->GetOrderIndex(main));

  // An item dropped on its own row changes nothing; a drag from another
  // list is refused.
  TOwnerDrawList& list = OpenWindow(*editor, "Główne");
  ClickRow(list, 0);
  const TGdiRect own = list.ItemRect(0);
  list.OnDragOver(list, list, own.Left + 3, own.Top + 3, accept);
  EXPECT_TRUE(accept);
  list.OnDragDrop(list, list, own.Left + 3, own.Top + 3);
  EXPECT_EQ(Popup(*editor, "Główne").Items[0]->Name, "Jeden");
  EXPECT_EQ(list.Text(0), "Jeden");
  TOwnerDrawList other;
  list.OnDragOver(list, other, own.Left + 3, own.Top + 3, accept);
  EXPECT_FALSE(accept);
  // Onto another row: the item moves there and stays selected.
  const TGdiRect third = list.ItemRect(2);
  // "Jeden" goes from row 0 to index 2, where "|" stood. Inserting it in front of "|" would have
  // left it at index 1.
  list.OnDragDrop(list, list, third.Left + 3, third.Top + 3);
  EXPECT_EQ(Popup(*editor, "Główne").Items[2]->Name, "Jeden");
  EXPECT_EQ(list.Text(2), "Jeden");
  EXPECT_EQ(list.ItemIndex(), 2);
}

TEST_F(MenuEditorTest, ASeparatorIsDrawnAsALineAndAColumnBreakAsText) {
  auto editor = Open(Fixture());
  TOwnerDrawList& list = OpenWindow(*editor, "Główne");
  ASSERT_EQ(list.Text(1), "-");
  ASSERT_EQ(list.Text(2), "|");
  const int width = 120;
  const int height = list.ItemHeight();
  auto draw = [&](int row) {
    auto bitmap = std::make_unique<TBitmap>(width, height);
    editor->SubMenuDrawItem(list, bitmap->Canvas(), row, TGdiRect{0, 0, width, height}, false);
    return bitmap;
  };
  // Anything but the background (the top right pixel of every row drawn).
  auto dark = [&](TBitmap& b, int x, int y) { return b.Canvas().GetPixel(x, y) != b.Canvas().GetPixel(width - 1, 0); };
  auto line = draw(1);
  const int middle = height / 2;
  int darkInMiddle = 0;
  int darkElsewhere = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (dark(*line, x, y)) (y == middle ? darkInMiddle : darkElsewhere)++;
  // The line must be exactly one pixel thick and span all 120 pixels, with nothing drawn above or
  // below it.
  EXPECT_EQ(darkInMiddle, width);
  EXPECT_EQ(darkElsewhere, 0);
  // "|": a short upright stroke in the text part, no line across.
  auto text = draw(2);
  int darkRows = 0;
  for (int y = 0; y < height; ++y) {
    bool any = false;
    for (int x = 0; x < width; ++x) any = any || dark(*text, x, y);
    darkRows += any ? 1 : 0;
  }
  // The size of a glyph depends on the font, so limits are used instead of exact counts. A line
  // across would give 120 dark pixels in the middle row, an upright stroke fewer than 4.
  EXPECT_GE(darkRows, 5);
  int darkOnMiddle = 0;
  for (int x = 0; x < width; ++x) darkOnMiddle += dark(*text, x, middle) ? 1 : 0;
  EXPECT_LT(darkOnMiddle, 4);
}

TEST_F(MenuEditorTest, ApplyTurnsUntickedOrNonPositiveWidthsIntoMinusOne) {
  auto editor = Open(Fixture());
  struct Case {
    bool ticked;
    const char* value;
    std::int32_t expected;
  };
  // Unticked wins over a valid 40, while ticked 0 and -5 are not positive, so these three give -1.
  // Only ticked 40 is kept. One editor serves all cases, so the last also shows that -1 can be
  // replaced again.
  for (const Case& c : {Case{false, "40", -1}, Case{true, "0", -1}, Case{true, "-5", -1}, Case{true, "40", 40}}) {
    SCOPED_TRACE(std::string(c.value) + (c.ticked ? " ticked" : " unticked"));
    editor->ApplyHorizontalSize->SetChecked(c.ticked);
    editor->ApplyVerticalSize->SetChecked(c.ticked);
    EXPECT_EQ(editor->HorizontalSize->Enabled(), c.ticked);
    EXPECT_EQ(editor->VerticalSize->Enabled(), c.ticked);
    editor->HorizontalSize->SetText(c.value);
    editor->VerticalSize->SetText(c.value);
    editor->Margin->SetText("5");
    editor->ApplyBtn->Click();
    EXPECT_EQ(editor->Menu().SizeH, c.expected);
    EXPECT_EQ(editor->Menu().SizeV, c.expected);
    EXPECT_EQ(editor->Menu().Margin, 5);
    // Apply passes the margin on to the toolbar buttons as well as the model. The file's own value
    // was 3.
    EXPECT_EQ(Popup(*editor, "Drugi").Button->Margin(), 5);
  }
}

TEST_F(MenuEditorTest, AValueThatIsNoIntegerIsRefusedOnOkWithoutTouchingTheFile) {
  const std::string file = Fixture();
  const std::string before = ScratchFolder::Get(file);
  auto editor = Open(file);
  OpenWindow(*editor, "Główne");
  editor->Margin->SetText("-");
  TScriptedResponder responder(Fail);
  // The answer is queued before the click, because the message box is raised inside it.
  responder.AnswerMessageBox(IDOK);
  editor->OKBtn->Click();
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_NE(responder.Shown()[0].text.find("nie jest liczbą całkowitą"), std::string::npos);
  EXPECT_EQ(editor->ModalResult(), mrNone);
  EXPECT_EQ(ScratchFolder::Get(file), before);
  // The model is untouched too: the submenu stays, its window open.
  EXPECT_EQ(PopupNames(*editor), (std::vector<std::string>{"Sub", "Główne", "Drugi"}));
}

TEST_F(MenuEditorTest, AFileThatCannotBeWrittenIsSaidAndTheWindowStays) {
  // The folder "brak" is never made, so creating the file fails on OK, although opening the editor
  // on that path works.
  const std::string file = folder / "brak/m.mnu";
  auto editor = Open(file);
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  editor->OKBtn->Click();
  ASSERT_EQ(responder.Shown().size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test and
  // the path after it is not compared.
  EXPECT_EQ(responder.Shown()[0].text.rfind("Nie można utworzyć pliku: ", 0), 0u);
  EXPECT_EQ(editor->ModalResult(), mrNone);
}

TEST_F(MenuEditorTest, NewSubmenusStandFirstAndTheKeysOfTheEditor) {
  auto editor = Open(Fixture());
  OpenWindow(*editor, "Drugi");
  editor->AddSubMenu->Click();
  ASSERT_EQ(editor->SubMenuWindows().size(), 2u);
  TAVMenuPopup& added = *editor->Menu().Popups.front();
  EXPECT_TRUE(added.IsSubmenu);
  // The new submenu is linked by an item appended to the popup of the open window, and the link is
  // a pointer to the popup.
  EXPECT_EQ(Popup(*editor, "Drugi").Items.back()->Submenu, &added);
  // Escape closes the new submenu's window, then the button's.
  editor->SubMenuWindows()[1]->List->SendKey(VK_ESCAPE);
  EXPECT_EQ(editor->SubMenuWindows().size(), 1u);
  // Help asks for the editor's topic.
  int context = 0;
  SetHelpHandler([&](const std::string&, int c) { context = c; });
  editor->HelpBtn->Click();
  // The handler holds a reference to a local variable, so it is removed before the test returns.
  SetHelpHandler({});
  EXPECT_EQ(context, 7321);
}

}  // namespace
